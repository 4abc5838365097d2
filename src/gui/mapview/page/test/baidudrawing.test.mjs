import assert from 'node:assert/strict';
import {readFileSync} from 'node:fs';
import {test} from 'node:test';
import {BAIDU_CREDIT, baiduCopyrights, baiduTileUrl, baiduOverlayUrl, createBaiduMapTypes} from '../src/baidu.js';
import {
  boundaryOutline,
  drawnShapeText,
  editedShapeText,
  plainPointsText,
  rectangleRing,
} from '../src/baidushapes.js';
import {decodePolyline} from '../src/polyline.js';

test('texts of drawn and edited shapes', () => {
  const a = [110, 30];
  const b = [111, 31];
  const c = [110.5, 31.25];
  const cases = [
    // [what, text, expected]
    ['rectangle drawn south-west to north-east', drawnShapeText('rectangle', [a, b]),
      '111.00000,31.00000,110.00000,30.00000'],
    ['rectangle drawn north-east to south-west', drawnShapeText('rectangle', [b, a]),
      '111.00000,31.00000,110.00000,30.00000'],
    ['rectangle drawn north-west to south-east', drawnShapeText('rectangle', [[110, 31], [111, 30]]),
      '111.00000,31.00000,110.00000,30.00000'],
    ['polygon A, B, C reports C, B, A', drawnShapeText('polygon', [a, b, c]),
      '110.50000,31.25000,111.00000,31.00000,110.00000,30.00000'],
    ['a line is reported like a polygon', drawnShapeText('line', [a, c]), '110.50000,31.25000,110.00000,30.00000'],
    ['a marker reports nothing', drawnShapeText('marker', [a]), ''],
    // An edited rectangle gives all four corners, last to first: NW, SW, SE, NE.
    ['edited rectangle', editedShapeText('rectangle', rectangleRing(b, a)),
      '110.00000,31.00000,110.00000,30.00000,111.00000,30.00000,111.00000,31.00000'],
    ['edited polygon', editedShapeText('polygon', [a, b, c]),
      '110.50000,31.25000,111.00000,31.00000,110.00000,30.00000'],
    ['an edited line reports nothing', editedShapeText('line', [a, b, c]), ''],
  ];
  for (const [what, text, expected] of cases) assert.equal(text, expected, what);
  // The first and third corner of the ring are the two corners a drawn rectangle reports.
  const ring = rectangleRing([110, 31], [111, 30]);
  assert.deepEqual([ring[0], ring[2]], [b, a]);
});

test('shown outlines: two points make four corners, three points or fewer none', () => {
  // (38.5, -120.2) and (40.7, -120.95), then a third point (43.252, -126.453).
  const two = decodePolyline('_p~iF~ps|U_ulLnnqC');
  assert.deepEqual(boundaryOutline(two), [[-120.2, 38.5], [-120.95, 38.5], [-120.95, 40.7], [-120.2, 40.7]]);
  assert.equal(boundaryOutline(decodePolyline('_p~iF~ps|U_ulLnnqC_mqNvxq`@')), null);
  assert.equal(boundaryOutline(decodePolyline('_p~iF~ps|U')), null);
  // The host hears back the decoded points only, longitude first, in plain number text.
  assert.equal(plainPointsText(two), '-120.2,38.5,-120.95,40.7');
});

test('the credit line covers China and its neighbours only', () => {
  const catalogue = JSON.parse(readFileSync(new URL('../generated/catalogue.json', import.meta.url), 'utf8'));
  const types = createBaiduMapTypes({}, catalogue);
  const credits = baiduCopyrights(types);
  const beijing = [[39.8, 116.2], [40.0, 116.6]];
  const london = [[51.4, -0.3], [51.6, 0.1]];
  const tokyoToSeattle = [[35, 139], [47, 237]];
  for (const t of types) {
    assert.equal(credits[t.id].getCopyrightNotice(beijing, 3), BAIDU_CREDIT, t.id);
    assert.equal(credits[t.id].getCopyrightNotice(london, 19), '', t.id);
  }
  assert.equal(credits.BMAP_NORMAL_MAP.getCopyrightNotice(tokyoToSeattle, 5), BAIDU_CREDIT);
});

test('the HD road and HD label hosts are taken from the page hosts', () => {
  const catalogue = JSON.parse(readFileSync(new URL('../generated/catalogue.json', import.meta.url), 'utf8'));
  const vpx = {normalUDT: '20140522', normalVer: '024', satelliteUDT: '20140117', satelliteVer: '009',
    pageHosts: {baiduRoadImage: {host: 'road{s}.example.org:8080', https: true},
      baiduLabelImage: {host: '127.0.0.1:9'}}};
  const types = createBaiduMapTypes(vpx, catalogue);
  assert.equal(baiduTileUrl(types[1], 3, -7, 5),
    'https://road1.example.org:8080/it/u=x=3;y=-7;z=5;v=024;type=web&fm=41&udt=20140522');
  assert.equal(baiduOverlayUrl(types[4], 3, -2, 5),
    'http://127.0.0.1:9/it/u=x=3;y=-2;z=5;v=024;type=web&fm=43&udt=20140522');
  // The imagery under the HD labels stays on the imagery host.
  assert.match(baiduTileUrl(types[4], 3, -2, 5),
    /^http:\/\/shangetu2\.map\.bdimg\.com\/it\/u=x=3;y=-2;z=5;v=009;type=sate/);
  // Without page hosts both use the imagery host, as before.
  const plain = createBaiduMapTypes({...vpx, pageHosts: undefined}, catalogue);
  assert.match(baiduTileUrl(plain[1], 3, -7, 5),
    /^http:\/\/shangetu1\.map\.bdimg\.com\/it\/u=x=3;y=-7;z=5;v=024;type=web&fm=41/);
});
