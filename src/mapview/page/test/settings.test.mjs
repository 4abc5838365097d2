import assert from 'node:assert/strict';
import {readFileSync} from 'node:fs';
import {test} from 'node:test';
import vm from 'node:vm';

// The key texts by which the program finds the lines it rewrites, in its order.
const GOOGLE_KEYS = ['vpx.showCopyright', 'vpx.showResolutionMapScale', 'vpx.offlineMode', 'vpx.showCoordGrid',
  'vpx.GOOGLE_M_VER', 'vpx.GOOGLE_H_VER', 'GOOGLE_S_VER', 'bingMapsTilegeneration', 'vpx.DEFAULT_MAPTYPE_INDEX',
  'vpx.DEFAULT_LATITUDE', 'vpx.DEFAULT_LONGITUDE', 'vpx.DEFAULT_ZOOM', 'vpx.languageCode', 'vpx.mapsever',
  'vpx.GOOGLE_HD_VER', 'vpx.STYLE_PARAMS_URL', 'vpx.showAreaLabel', 'vpx.TILE_PATH', 'strokeColor', 'fillColor',
  'fillOpacity', 'strokeWeight', 'strokeOpacity', 'vpx.defaultIconName', 'vpx.markerMinZoom',
  'vpx.markerClustererMaxZoom', 'vpx.labelVisible'];
const BAIDU_KEYS = ['vpx.showCopyright', 'vpx.DEFAULT_LATITUDE', 'vpx.DEFAULT_LONGITUDE', 'vpx.DEFAULT_ZOOM',
  'vpx.DEFAULT_MAPTYPE', 'vpx.showAreaLabel', 'vpx.showResolutionMapScale', 'vpx.scaledDrawingBar', 'strokeColor',
  'fillColor', 'fillOpacity', 'strokeWeight', 'strokeOpacity', 'vpx.normalUDT', 'vpx.normalVer',
  'vpx.satelliteUDT', 'vpx.satelliteVer', 'vpx.satelliteStreetUDT', 'vpx.satelliteStreetVer',
  'vpx.defaultIconName', 'vpx.markerClustererMaxZoom', 'vpx.labelVisible'];

const read = (name) => readFileSync(new URL(`../mapfiles/js/${name}`, import.meta.url), 'utf8');
const firstKey = (line, keys) => keys.find((k) => line.includes(k));

function run(script) {
  const context = {};
  vm.runInNewContext(script + '\nthis.vpx = vpx;', context);
  return context.vpx;
}

// Rewrites the script the way the program does: a line holding a key text is
// replaced by the given text for that key; every other line stays.
function rewrite(script, keys, replacements) {
  return script.split('\n').map((line) => {
    const key = firstKey(line, keys);
    return key === undefined ? line : replacements[key] ?? line;
  }).join('\n');
}

for (const [name, keys] of [['gmap_settings.js', GOOGLE_KEYS], ['bmap_settings.js', BAIDU_KEYS]]) {
  test(`${name} has exactly one line per key text, and lines without any`, () => {
    const lines = read(name).split('\n');
    for (const key of keys) {
      const holders = lines.filter((line) => firstKey(line, keys) === key);
      assert.equal(holders.length, 1, `${key}: ${JSON.stringify(holders)}`);
    }
    assert.ok(lines.filter((line) => line.trim() !== '' && firstKey(line, keys) === undefined).length > 10);
  });
}

test('the Google settings script declares the page state with its initial values', () => {
  const vpx = run(read('gmap_settings.js'));
  assert.equal(vpx.GOOGLE_M_VER, '306');
  assert.equal(vpx.GOOGLE_S_VER, '174');
  assert.equal(vpx.bingMapsTilegeneration, '2727');
  assert.equal(vpx.DEFAULT_MAPTYPE_INDEX, 4);
  assert.equal(vpx.DEFAULT_LATITUDE, 23.540307);
  assert.equal(vpx.TILE_PATH, 'C:\\GPSCache\\');
  assert.equal(vpx.TILE_SIZE, 512);
  assert.equal(vpx.ARCGIS_Community, 30);
  assert.equal(vpx.PhysicalRelief, 42);
  assert.equal(vpx.NAVINFO_HYBRID, 47);
  assert.equal(vpx.defaultIconName, 'MapMarker_AA.png');
  assert.equal(vpx.markerClustererMaxZoom, 14);
  assert.deepEqual({...vpx.polyOptions}, {strokeColor: '#009ad6', fillColor: '#009ad6', geodesic: false,
    draggable: false, fillOpacity: 0.15, strokeWeight: 3, strokeOpacity: 0.85, clickable: true, editable: true});
});

test('the program\'s replacement lines keep the scripts valid', () => {
  const google = rewrite(read('gmap_settings.js'), GOOGLE_KEYS, {
    'vpx.DEFAULT_ZOOM': 'vpx.DEFAULT_ZOOM = 9; ',
    'vpx.TILE_PATH': 'vpx.TILE_PATH = "D:\\\\Map Download\\\\";',
    'vpx.mapsever': 'vpx.mapsever = "http://mts{0}.google.com";',
    'strokeColor': 'strokeColor: "#ff0000",',
    'strokeOpacity': 'strokeOpacity:0.50,',
    'vpx.labelVisible': 'vpx.labelVisible=false;',
  });
  const vpx = run(google);
  assert.equal(vpx.DEFAULT_ZOOM, 9);
  assert.equal(vpx.TILE_PATH, 'D:\\Map Download\\');
  assert.equal(vpx.polyOptions.strokeColor, '#ff0000');
  assert.equal(vpx.polyOptions.strokeOpacity, 0.5);
  assert.equal(vpx.labelVisible, false);
  assert.equal(vpx.GOOGLE_ROAD, 5);

  // "vpx.DEFAULT_MAPTYPE" also matches the index line; a red-alert style writes no semicolon.
  const baidu = run(rewrite(read('bmap_settings.js'), BAIDU_KEYS, {
    'vpx.DEFAULT_MAPTYPE': 'vpx.DEFAULT_MAPTYPE_INDEX = 8',
    'vpx.normalUDT': 'vpx.normalUDT="20240101";',
  }));
  assert.equal(baidu.DEFAULT_MAPTYPE_INDEX, 8);
  assert.equal(baidu.normalUDT, '20240101');
  assert.equal(baidu.styleOptions.strokeOpacity, 0.95);
});
