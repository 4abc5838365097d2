import assert from 'node:assert/strict';
import {readFileSync} from 'node:fs';
import {test} from 'node:test';
import {
  baseTileUrl,
  createMapTypes,
  hasLabelOverlay,
  installCatalogueConstants,
  mapTypeConstants,
  overlayTileUrl,
  trafficTileUrl,
} from '../src/maptypes.js';
import {gridTextLines, mercatorBox, navInfoPath, nightLightsPath, quadkey, tencentPath} from '../src/tilepaths.js';

const vpx = {
  GOOGLE_M_VER: '306', GOOGLE_H_VER: '306', GOOGLE_S_VER: '174', languageCode: 'zh-cn',
  mapsever: 'http://mt{0}.google.cn', bingMapsTilegeneration: '2727', GOOGLE_HD_VER: '', STYLE_PARAMS_URL: '',
};
// The catalogue the build writes from the program's map source table.
const catalogue = JSON.parse(readFileSync(new URL('../generated/catalogue.json', import.meta.url), 'utf8'));
installCatalogueConstants(vpx, catalogue);
const types = createMapTypes(vpx, catalogue);
const byId = Object.fromEntries(types.map((t) => [t.id, t]));
const lowest = (lo) => lo;
const online = {rand: lowest};
const offline = {offline: true, rand: lowest};

test('the 48 map types come from the first 48 rows of the generated catalogue', () => {
  assert.equal(catalogue.sources.length, 63);
  assert.equal(types.length, 48);
  catalogue.sources.forEach((source, i) => assert.equal(source.ordinal, i));
  const constants = mapTypeConstants(catalogue);
  assert.equal(constants.length, 48);
  const rows = [
    [0, 'MAPABC_ROAD', 'MAPABC_ROAD', 'mapabc/roadmap', '', '.png', 3, 18],
    [11, 'GOOGLE_HYBRID_NOLABEL', 'GOOGLE_HYBRID_NOLABEL', 'googlemaps/satellite', 'googlemaps/overlay_nolabel',
      '.jpg', 3, 21],
    [30, 'ARCGIS_COMMUNITY', 'ARCGIS_Community', 'arcgis/Community', '', '.png', 3, 17],
    [37, 'TIANDITU_ROAD', 'TDT_ROAD', 'tianditu/roadmap', 'tianditu/overlay_r', '.png', 3, 18],
    [42, 'physical_relief_map', 'PhysicalRelief', 'topomapper/physical_relief_map', '', '.jpg', 1, 11],
    [45, 'EARTH_NIGHT', 'EARTH_NIGHT', 'googlemaps/earthnight', 'googlemaps/EarthNight_overlay', '.jpg', 3, 18],
    [47, 'NAVINFO_HYBRID', 'NAVINFO_HYBRID', 'NavInfo/satellite', 'NavInfo/overlay', '.jpg', 3, 18],
  ];
  for (const [i, id, constant, folder, overlayFolder, extension, minZoom, maxZoom] of rows) {
    const t = types[i];
    assert.deepEqual([t.id, t.constant, t.folder, t.overlayFolder, t.extension, t.minZoom, t.maxZoom],
      [id, constant, folder, overlayFolder, extension, minZoom, maxZoom], `ordinal ${i}`);
    assert.equal(constants[i], constant);
  }
  assert.equal(types[0].copyright, '© 高德地图 AutoNavi');
});

test('the page\'s named constants come from the catalogue, and the URLs from them', () => {
  assert.deepEqual(vpx.NOKIA_TOKES, ['normal', 'satellite', 'hybrid', 'terrain']);
  assert.equal(vpx.STYLEMAP_NOLABEL, '&apistyle=s.e%3Al%7Cp.v%3Aoff&style=47,37%7Csmartmaps');
  assert.equal(vpx.ARCGIS_URL, 'http://map.geoq.cn/ArcGIS/rest/services/');
  const changed = {...vpx, NOKIA_TOKES: ['n0', 'n1', 'n2', 'n3'], STYLEMAP_NOLABEL: '&nolabel',
    ARCGIS_URL: 'http://arcgis.example.org/services/'};
  const [nokia, nolabel, arcgis] = ['NOKIA_SATELLITE', 'GOOGLE_ROAD_NOLABEL', 'ARCGIS_COMMUNITY'].map(
    (id) => createMapTypes(changed, catalogue).find((t) => t.id === id));
  assert.ok(baseTileUrl(nokia, 1, 2, 3, online).includes('/newest/n1.day/3/1/2/'));
  assert.ok(baseTileUrl(nolabel, 1, 2, 3, online).endsWith('&s=Galileo&nolabel'));
  assert.equal(baseTileUrl(arcgis, 3, 5, 4, online),
    'http://arcgis.example.org/services/ChinaOnlineCommunity/MapServer/tile/4/5/3');
});

test('the user\'s host overrides reach the page\'s tile addresses', () => {
  const overrides = [
    {ordinal: 43, host: 'm12.shipxy.com', https: false, overlayHost: '127.0.0.1:8089'},
    {ordinal: 44, host: '{s}.tiles.example.org:8080', https: true, overlayHost: ''},
  ];
  const changed = Object.fromEntries(createMapTypes(vpx, catalogue, overrides).map((t) => [t.id, t]));
  assert.equal(overlayTileUrl(changed.SHIPXY, 1, 2, 3, online),
    'http://127.0.0.1:8089/r2/sp.dll?cmd=112&scode=11111111&z=3&x=1&y=2');
  assert.equal(baseTileUrl(changed.OSM_ROAD, 1, 2, 3, online), 'https://a.tiles.example.org:8080/3/1/2.png');
  // The catalogue itself is untouched.
  assert.equal(overlayTileUrl(byId.SHIPXY, 1, 2, 3, online),
    'http://m12.shipxy.com/r2/sp.dll?cmd=112&scode=11111111&z=3&x=1&y=2');
});

test('tiles outside the world or the zoom range are not requested', () => {
  for (const t of types) {
    const z = Math.max(t.minZoom, 3);
    assert.equal(baseTileUrl(t, -1, 0, z, online), undefined, t.id);
    assert.equal(baseTileUrl(t, 2 ** z, 0, z, online), undefined, t.id);
    assert.equal(baseTileUrl(t, 0, -1, z, offline), undefined, t.id);
    assert.equal(baseTileUrl(t, 0, 0, t.maxZoom + 1, online), undefined, t.id);
    assert.equal(typeof baseTileUrl(t, 1, 1, z, online), 'string', t.id);
  }
  assert.equal(baseTileUrl(byId.GOOGLE_ROAD, 8, 0, 3, online), undefined);
});

test('computed tile paths', () => {
  assert.equal(quadkey(3, 5, 3), '213');
  assert.equal(tencentPath(13, 6, 4), '4/0/0/13_9');
  assert.equal(tencentPath(-3, 6, 4), '4/0/0/13_9');
  assert.equal(tencentPath(40, 300, 9), '9/2/13/40_211');
  assert.equal(tencentPath(1, 16, 4), undefined);
  assert.equal(mercatorBox(0, 0, 1), '-20037508.34279,0,0,20037508.34279');
  assert.equal(navInfoPath(1, 2, 3), '3/' + (1 + 2 * 2 ** 20 + 3 * 2 ** 40));
  // Two directory levels from zoom 8: blocks of 16^2 tiles, then of 16 tiles.
  assert.equal(navInfoPath(300, 40, 8), '8/0100/0202/' + (300 + 40 * 2 ** 20 + 8 * 2 ** 40));
  assert.equal(nightLightsPath(5, 3, 3), '/google/tiles_n2012/002048/002048_3_5.jpg');
  assert.equal(nightLightsPath(5, 123, 10), '/google/tiles_n2012/262144/01/262144_0123_0005.jpg');
  assert.equal(nightLightsPath(5, 7, 14), '/google/tiles_n2012/194304/194304_0007_0005.jpg');
});

test('online templates fill their placeholders', () => {
  const cases = [
    ['BING_ROAD', 3, 5, 3, 'http://ecn.t0.tiles.virtualearth.net/tiles/r213.png?g=2727&mkt=en&n=z'],
    ['SOSO_ROAD', 13, 6, 4, 'http://rt0.map.gtimg.com/realtimerender?z=4&x=13&y=9&type=vector&style=0'],
    ['SOSO_SATELLITE', 13, 6, 4, 'http://p0.map.gtimg.com/sateTiles/4/0/0/13_9.jpg'],
    ['ARCGIS_SATELLITE', 3, 5, 4,
      'http://server.arcgisonline.com/ArcGIS/rest/services/World_Imagery/MapServer/tile/4/5/3'],
    ['ARCGIS_COMMUNITY', 3, 5, 4, 'http://map.geoq.cn/ArcGIS/rest/services/ChinaOnlineCommunity/MapServer/tile/4/5/3'],
    ['GOOGLE_ROAD', 1, 2, 3,
      'http://mt0.google.cn/vt/lyrs=m@306&hl=zh-cn&gl=CN&src=app&x=1&y=2&z=3&s=Galileo'],
    ['MAPABC_ROAD', 1, 2, 3,
      'http://webrd01.is.autonavi.com/appmaptile?x=1&y=2&z=3&lang=zh_cn&size=1&scale=1&style=8'],
    ['TIANDITU_TERRAIN', 1, 2, 3, 'http://t0.tianditu.com/DataServer?T=ter_w&X=1&Y=2&L=3'],
    ['OSM_ROAD', 1, 2, 3, 'http://a.tile.openstreetmap.org/3/1/2.png'],
    ['NOKIA_HYBRID', 1, 2, 3,
      'http://1.aerial.maps.api.here.com/maptile/2.1/maptile/newest/hybrid.day/3/1/2/256/png8?lg=CHI&app_id=&token='],
  ];
  for (const [id, x, y, z, expected] of cases) assert.equal(baseTileUrl(byId[id], x, y, z, online), expected, id);
  assert.ok(baseTileUrl(byId.TOPOMAPPER_TERRAIN, 0, 0, 1, online).includes('&BBOX=-20037508.34279,0,0,20037508.34279&'));
  assert.ok(baseTileUrl(byId.YAHOO_SATELLITE, 1, 2, 3, online).startsWith('https://sat-cdn1.apple-mapkit.com/'));
});

test('a host pattern without a scheme gets http', () => {
  const google = createMapTypes({...vpx, mapsever: 'mts{0}.google.com'}, catalogue)[5];
  assert.ok(baseTileUrl(google, 1, 2, 3, online).startsWith('http://mts0.google.com/vt/'));
});

test('offline tiles come from the download folders', () => {
  const nolabel = byId.GOOGLE_HYBRID_NOLABEL;
  assert.equal(baseTileUrl(nolabel, 5, 6, 7, offline), 'korvane-tile://cache/googlemaps/satellite/7/5/6.jpg');
  assert.equal(overlayTileUrl(nolabel, 5, 6, 7, offline),
    'korvane-tile://cache/googlemaps/overlay_nolabel/7/5/6.png');
  assert.equal(baseTileUrl(byId.GOOGLE_ROAD, 5, 6, 7, offline), 'korvane-tile://cache/googlemaps/roadmap/7/5/6.png');
  assert.equal(overlayTileUrl(byId.EARTH_NIGHT, 5, 6, 7, offline),
    'korvane-tile://cache/googlemaps/EarthNight_overlay/7/5/6.png');
  // The cold and gray styles share each other's folders.
  assert.equal(baseTileUrl(byId.ARCGIS_STREETCOLD, 1, 1, 3, offline),
    'korvane-tile://cache/arcgis/StreetGray/3/1/1.png');
});

test('label overlays: which types have one, and their templates', () => {
  const withLabels = types.filter(hasLabelOverlay).map((t) => t.id).sort();
  assert.deepEqual(withLabels, ['BING_HYBRID', 'EARTH_NIGHT', 'GOOGLE_HYBRID_NOLABEL', 'GOOGLE_SATELLITE_EN',
    'MAPABC_HYBRID', 'NAVINFO_HYBRID', 'SHIPXY', 'SOSO_HYBRID', 'SOSO_TERRAIN', 'TIANDITU_HYBRID',
    'TIANDITU_ROAD', 'TIANDITU_TERRAIN']);
  assert.equal(overlayTileUrl(byId.GOOGLE_ROAD, 1, 1, 3, online), undefined);
  const en = byId.GOOGLE_SATELLITE_EN;
  assert.ok(overlayTileUrl(en, 1, 1, 9, online).startsWith('http://mt0.google.cn/vt/imgtp=png32&lyrs=h@306'));
  assert.equal(overlayTileUrl(en, 1, 1, 10, online), 'http://t0.tianditu.gov.cn/DataServer?T=cia_w&x=1&y=1&l=10');
  assert.equal(overlayTileUrl(byId.SOSO_HYBRID, 13, 6, 4, online),
    'http://rt0.map.gtimg.com/realtimerender?z=4&x=13&y=9&type=vector&style=2');
  // The chart's label layer comes from the catalogue's overlay host, as in the download.
  assert.equal(overlayTileUrl(byId.SHIPXY, 1, 2, 3, online),
    'http://m12.shipxy.com/r2/sp.dll?cmd=112&scode=11111111&z=3&x=1&y=2');
});

test('random server digits stay inside each provider range', () => {
  const seen = new Set();
  const highest = (lo, hi) => hi;
  assert.ok(baseTileUrl(byId.TIANDITU_ROAD, 1, 1, 3, {rand: highest}).startsWith('http://t6.'));
  assert.ok(baseTileUrl(byId.MAPABC_ROAD, 1, 1, 3, {rand: highest}).startsWith('http://webrd04.'));
  assert.ok(baseTileUrl(byId.OSM_ROAD, 1, 1, 3, {rand: highest}).startsWith('http://c.'));
  for (let i = 0; i < 200; i++) seen.add(baseTileUrl(byId.GOOGLE_ROAD, 1, 1, 3).slice(0, 12));
  assert.deepEqual([...seen].sort(), ['http://mt0.g', 'http://mt1.g', 'http://mt2.g', 'http://mt3.g']);
});

test('traffic tiles only between zoom 7 and 17', () => {
  assert.equal(trafficTileUrl(1, 1, 6), undefined);
  assert.equal(trafficTileUrl(1, 1, 18), undefined);
  assert.equal(trafficTileUrl(-1, 1, 8), undefined);
  assert.equal(trafficTileUrl(3, 4, 7),
    'http://tm.amap.com/trafficengine/mapabc/traffictile?v=1.0&t=1&zoom=10&x=3&y=4');
});

test('coordinate grid tiles show four lines', () => {
  assert.deepEqual(gridTextLines(3, 5, 3), [
    'Lng-Lat: (-45,-40.9799)',
    'Bing: (213)',
    'Google: (3,5)',
    'TMS: (3,2)',
  ]);
  assert.equal(gridTextLines(0, 0, 0)[0], 'Lng-Lat: (-180,85.0511)');
});
