import assert from 'node:assert/strict';
import {readFileSync} from 'node:fs';
import {test} from 'node:test';
import vm from 'node:vm';

const read = (name) => readFileSync(new URL(`../mapfiles/js/${name}`, import.meta.url), 'utf8');

// Runs a page's settings script and the config step as the page does, with the object the
// program hands over at load (or none).
function load(settingsScript, vpxConfig) {
  const context = {window: {vpxConfig}};
  vm.runInNewContext(read(settingsScript) + '\n' + read('vpx_config.js') + '\nthis.vpx = vpx;', context);
  return context.vpx;
}

test('without the program the Google page keeps its defaults', () => {
  const vpx = load('gmap_settings.js', undefined);
  assert.equal(vpx.GOOGLE_M_VER, '306');
  assert.equal(vpx.GOOGLE_S_VER, '174');
  assert.equal(vpx.bingMapsTilegeneration, '2727');
  assert.equal(vpx.DEFAULT_MAPTYPE_INDEX, 4);
  assert.equal(vpx.DEFAULT_LATITUDE, 23.540307);
  assert.equal(vpx.TILE_PATH, 'C:\\GPSCache\\');
  assert.equal(vpx.TILE_SIZE, 512);
  assert.equal(vpx.defaultIconName, 'MapMarker_AA.png');
  assert.equal(vpx.markerClustererMaxZoom, 14);
  assert.equal(vpx.sourceOverrides.length, 0);
  assert.deepEqual({...vpx.polyOptions}, {strokeColor: '#009ad6', fillColor: '#009ad6', geodesic: false,
    draggable: false, fillOpacity: 0.15, strokeWeight: 3, strokeOpacity: 0.85, clickable: true, editable: true});
});

test('the program\'s settings replace the defaults as data, whatever their text', () => {
  const hostile = 'red"; alert(1); //\nnext line';
  const vpx = load('gmap_settings.js', {
    settings: {
      DEFAULT_ZOOM: 9,
      TILE_PATH: 'D:\\Map Download\\',
      mapsever: 'mts{0}.google.com',
      STYLE_PARAMS_URL: hostile,
      polyOptions: {strokeColor: hostile, strokeOpacity: 0.5},
      labelVisible: false,
    },
    sources: [{ordinal: 43, host: 'm12.shipxy.com', https: false, overlayHost: '127.0.0.1:8089'}],
  });
  assert.equal(vpx.DEFAULT_ZOOM, 9);
  assert.equal(vpx.TILE_PATH, 'D:\\Map Download\\');
  assert.equal(vpx.STYLE_PARAMS_URL, hostile);
  assert.equal(vpx.polyOptions.strokeColor, hostile);
  assert.equal(vpx.polyOptions.strokeOpacity, 0.5);
  // Members the program does not send keep their defaults.
  assert.equal(vpx.polyOptions.fillColor, '#009ad6');
  assert.equal(vpx.labelVisible, false);
  assert.equal(vpx.sourceOverrides[0].overlayHost, '127.0.0.1:8089');
});

test('the Baidu page takes its map type index and versions as data', () => {
  const vpx = load('bmap_settings.js', {settings: {DEFAULT_MAPTYPE_INDEX: 8, normalUDT: '20240101'}});
  assert.equal(vpx.DEFAULT_MAPTYPE_INDEX, 8);
  assert.equal(vpx.normalUDT, '20240101');
  assert.equal(vpx.styleOptions.strokeOpacity, 0.95);
});
