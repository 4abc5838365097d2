import assert from 'node:assert/strict';
import {readFileSync} from 'node:fs';
import {test} from 'node:test';
import {
  baiduBoundaryShown,
  baiduMapTypeIndex,
  latlngToTileText,
  tileToLatlngText,
  baiduOverlayUrl,
  baiduSource,
  baiduTileOf,
  baiduTileUrl,
  BAIDU_RESOLUTIONS,
  createBaiduMapTypes,
  latLngToMercator,
  latLngToTile,
  mercatorToLatLng,
  serverNumber,
  styleServerNumber,
  tileToLatLng,
} from '../src/baidu.js';


const catalogue = JSON.parse(readFileSync(new URL('../generated/catalogue.json', import.meta.url), 'utf8'));
const vpx = {normalUDT: '20140522', normalVer: '024', satelliteUDT: '20140117', satelliteVer: '009',
  satelliteStreetUDT: '20140522', satelliteStreetVer: '024'};
const types = createBaiduMapTypes(vpx, catalogue);

// What the program's engine computes for these positions (lat, lng, Mercator x, y, the inverse
// of that Mercator point, then a zoom, the tile there and the tile's south-west corner).
const ENGINE = [
  [39.915, 116.404, 12958175.000248697, 4825923.7660342418, 39.915000077037249, 116.40399999999993, 18, 50617,
    18851, 39.914531297091742, 116.40199677647861],
  [31.2304, 121.4737, 13522537.563284118, 3640349.706208589, 31.230399866422776, 121.47369999999991, 12, 825,
    222, 31.206452906350798, 121.42215915288021],
  [22.5431, 114.0579, 12697005.502881102, 2560328.4119403586, 22.543099999645033, 114.05789999999998, 3, 1, 0,
    -3.0682979999999998e-08, 75.355327844004876],
  [0, 0, -0.00032181358786131318, 0.0036938343128899999, 2.7250674562275161e-09, -5.7817403351138683e-09, 5, -1,
    0, -3.0682979999999998e-08, -18.838831963169373],
  [-33.8688, 151.2093, 16832725.430297177, -3987166.021640582, -33.868800075963776, 151.2092999999999, 10, 256,
    -61, -33.947672976938961, 150.71065572908299],
  [51.5074, -0.1278, -14226.789092171297, 6677778.4085949091, 51.507399290299517, -0.12779999999988281, 7, -1,
    12, 49.289662400480502, -4.7097079618738666],
  [64.1466, -21.9426, -2442665.6375501929, 9348272.0553930998, 64.146609197164722, -21.942600000000116, 9, -19,
    71, 63.98074962027497, -22.371112950178439],
  [-70.5, -60.25, -6707072.2991208397, -11192784.750827312, -70.500003717239593, -60.25000000000005, 4, -2, -3,
    -74.267374033199815, -75.355327849791252],
  [15, 100, 11132070.205424365, 1678043.1290918982, 15.000000057315374, 99.999999999999986, 15, 5435, 819,
    14.993615666215467, 99.989308307689356],
  [44.9, 80.1, 8916788.2340814788, 5575345.0748148058, 44.899999818772557, 80.09999999999998, 19, 69662, 43557,
    44.899686484440267, 80.099530778367964],
];

test('the projection and the tile numbers agree with the engine for ten positions', () => {
  const close = (actual, expected, what) =>
    assert.ok(Math.abs(actual - expected) <= 1e-9 * Math.max(1, Math.abs(expected)), `${what}: ${actual} != ${expected}`);
  for (const [lat, lng, mx, my, backLat, backLng, zoom, tx, ty, swLat, swLng] of ENGINE) {
    const where = `${lat},${lng}`;
    const [x, y] = latLngToMercator(lat, lng);
    close(x, mx, `x of ${where}`);
    close(y, my, `y of ${where}`);
    const [bl, bg] = mercatorToLatLng(mx, my);
    close(bl, backLat, `lat back of ${where}`);
    close(bg, backLng, `lng back of ${where}`);
    assert.deepEqual(latLngToTile(lat, lng, zoom), [tx, ty], `tile of ${where}`);
    assert.equal(latlngToTileText(lat, lng, zoom), `${tx},${ty}`);
    const [sl, sg] = tileToLatLng(tx, ty, zoom);
    close(sl, swLat, `corner lat of ${where}`);
    close(sg, swLng, `corner lng of ${where}`);
  }
});

test('the page names the north-west corner of a tile: the south-west corner of the tile above', () => {
  for (const [lat, lng, , , , , zoom, tx, ty] of ENGINE) {
    const where = `tile ${tx},${ty} at ${zoom}`;
    const [nwLat, nwLng] = tileToLatlngText(`${tx},${ty}`, zoom).split(',').map(Number);
    const [swLat, swLng] = tileToLatLng(tx, ty, zoom);
    assert.deepEqual([nwLat, nwLng], tileToLatLng(tx, ty + 1, zoom), where);
    // Baidu's inverse projection gives the same column edge a few nanodegrees apart in two bands.
    assert.ok(nwLat > swLat && Math.abs(nwLng - swLng) < 1e-7,
      `${where}: ${nwLat},${nwLng} is not north of ${swLat},${swLng}`);
    // Just inside the corner (a hundredth of the tile), to the south-east, lies the tile itself;
    // the position it was computed from lies south of the corner.
    const insetLat = (nwLat - swLat) / 100;
    const insetLng = (tileToLatLng(tx + 1, ty, zoom)[1] - swLng) / 100;
    assert.deepEqual(latLngToTile(nwLat - insetLat, nwLng + insetLng, zoom), [tx, ty], where);
    assert.ok(lat < nwLat && lng >= nwLng, where);
  }
  assert.equal(tileToLatlngText('not a tile', 5), '');
});

test('server numbers of tile (3, -7) and of tiles west and south of the origin', () => {
  assert.equal(serverNumber(3, -7), 1);
  assert.equal(styleServerNumber(3, -7), 1);
  assert.equal(serverNumber(-3, -2), 2);
  assert.equal(styleServerNumber(-3, -2), 2);
  const road = types[0];
  assert.equal(baiduTileUrl(road, 3, -7, 5),
    'http://online1.map.bdimg.com/onlinelabel/?qt=tile&x=3&y=-7&z=5&styles=pl&udt=20140522');
  // Labels of the hybrid map use the same rule, so a negative x + y never names server 0.
  assert.match(baiduOverlayUrl(types[3], -3, -2, 5), /^http:\/\/online2\.map\.bdimg\.com\/onlinelabel\/\?qt=tile&x=-3&y=-2&z=5&v=024&styles=sl&udt=20140522$/);
});

test('map types by start index, with their addresses online and offline', () => {
  const cases = [
    [0, 'BMAP_NORMAL_MAP', 'http://online1.map.bdimg.com/onlinelabel/?qt=tile&x=3&y=-7&z=5&styles=pl&udt=20140522',
      'korvane-tile://cache/baidumaps/roadmap/5/3/-7.png'],
    [2, 'BMAP_SATELLITE_MAP',
      'http://shangetu1.map.bdimg.com/it/u=x=3;y=-7;z=5;v=009;type=sate&fm=46&udt=20140117',
      // The tile handler finds a tile stored under another image extension too.
      'korvane-tile://cache/baidumaps/satellite/5/3/-7.png'],
    [5, 'BMAP_NORMAL_MAP', undefined, undefined],
    [6, 'BMAP_STYLE_LIGHT', 'http://api1.map.bdimg.com/customimage/tile?&x=3&y=-7&z=5&customid=light&udt=20140522',
      'korvane-tile://cache/baidumaps/light/5/3/-7.png'],
    [16, 'BMAP_STYLE_HARDEDGE', undefined, undefined],
    [17, 'BMAP_STYLE_HARDEDGE', undefined, undefined],
    [-1, 'BMAP_STYLE_HARDEDGE', undefined, undefined],
  ];
  for (const [start, id, url, file] of cases) {
    const type = types[baiduMapTypeIndex(start)];
    assert.equal(type.id, id, `start index ${start}`);
    if (url) assert.equal(baiduTileUrl(type, 3, -7, 5), url);
    if (file) assert.equal(baiduTileUrl(type, 3, -7, 5, {offline: true}), file);
  }
  assert.match(baiduTileUrl(types[16], 0, 0, 9), /customid=hardedge/);
  assert.equal(baiduTileUrl(types[0], 0, 0, 2), undefined, 'below zoom 3');
  assert.equal(baiduTileUrl(types[1], 0, 0, 19), undefined, 'the HD road map ends at 18');
  assert.equal(baiduOverlayUrl(types[0], 0, 0, 5), undefined, 'the road map has no labels');
});

test('the tile grid places a known view on the tiles the engine names', () => {
  const seen = [];
  const source = baiduSource((x, y, z) => {
    seen.push([x, y, z]);
    return `t/${z}/${x}/${y}`;
  }, 19);
  const grid = source.getTileGrid();
  for (const [lat, lng, , , , , zoom, tx, ty] of ENGINE.slice(0, 2)) {
    const coord = grid.getTileCoordForCoordAndZ(latLngToMercator(lat, lng), zoom);
    assert.deepEqual(baiduTileOf(coord[1], coord[2]), [tx, ty]);
    assert.equal(source.getTileUrlFunction()(coord), `t/${zoom}/${tx}/${ty}`);
  }
  // The tile's extent on the grid is the engine's tile: 256 pixels of 2^(18 - z) metres.
  const extent = grid.getTileCoordExtent([18, 50617, -18852]);
  assert.deepEqual(extent, [50617 * 256, 18851 * 256, 50618 * 256, 18852 * 256]);
  assert.equal(BAIDU_RESOLUTIONS[18], 1);
});

test('outlines: two points make a rectangle, three points or fewer are not drawn', () => {
  // Encoded polylines of (38.5, -120.2), (40.7, -120.95), (43.252, -126.453) and a fourth point.
  const two = '_p~iF~ps|U_ulLnnqC';
  const triangle = '_p~iF~ps|U_ulLnnqC_mqNvxq`@';
  const four = '_p~iF~ps|U_ulLnnqC_mqNvxq`@_ibE_seK';
  assert.equal(baiduBoundaryShown(two), true);
  assert.equal(baiduBoundaryShown(triangle), false);
  assert.equal(baiduBoundaryShown(four), true);
  assert.equal(baiduBoundaryShown('_p~iF~ps|U'), false);
  assert.equal(baiduBoundaryShown(''), false);
});
