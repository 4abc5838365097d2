import assert from 'node:assert/strict';
import {readFileSync} from 'node:fs';
import {test} from 'node:test';
import {createMapTypes, installCatalogueConstants} from '../src/maptypes.js';
import {TileFailureWatch, missingKeys, probeCause, tileTroubleText} from '../src/tilestatus.js';

test('the notice comes after a run of failures, once, and goes when a tile loads', () => {
  const log = [];
  const watch = new TileFailureWatch({
    limit: 3,
    onTrouble: (url) => log.push('trouble ' + url),
    onRecovered: () => log.push('recovered'),
  });
  watch.failed('a');
  watch.failed('b');
  watch.loaded();  // a tile in between: the run starts again
  watch.failed('c');
  watch.failed('d');
  assert.deepEqual(log, []);
  for (const url of ['e', 'f', 'g']) watch.failed(url);
  assert.deepEqual(log, ['trouble e']);
  watch.loaded();
  assert.deepEqual(log, ['trouble e', 'recovered']);
  // A retired watch belongs to a source no longer shown.
  watch.retire();
  for (const url of ['h', 'i', 'j', 'k']) watch.failed(url);
  assert.deepEqual(log, ['trouble e', 'recovered']);
});

test('the map types name the provider keys their addresses carry, and empty ones are missing', () => {
  const vpx = {GOOGLE_M_VER: '1', GOOGLE_H_VER: '1', GOOGLE_S_VER: '1', languageCode: 'zh-cn',
    mapsever: 'http://mt{0}.google.cn', bingMapsTilegeneration: '1'};
  const catalogue = JSON.parse(readFileSync(new URL('../generated/catalogue.json', import.meta.url), 'utf8'));
  installCatalogueConstants(vpx, catalogue);
  const types = createMapTypes(vpx, catalogue);
  const byId = Object.fromEntries(types.map((t) => [t.id, t]));
  const rows = [
    ['TIANDITU_ROAD', ['TiandituKey'], ['TiandituKey']],
    ['YAHOO_SATELLITE', ['AppleVendorKey'], []],
    ['NOKIA_SATELLITE', ['NokiaAppId', 'NokiaToken'], []],
    ['OSM_ROAD', [], []],
  ];
  for (const [id, keys, overlayKeys] of rows) {
    assert.deepEqual([byId[id].keys, byId[id].overlayKeys], [keys, overlayKeys], id);
  }
  // Every key named is one the page's addresses read.
  for (const t of types) {
    for (const key of [...t.keys, ...t.overlayKeys]) {
      assert.ok(['AppleVendorKey', 'NokiaAppId', 'NokiaToken', 'TiandituKey'].includes(key), t.id);
    }
  }
  assert.deepEqual(missingKeys(['NokiaAppId', 'NokiaToken'], {NokiaAppId: 'id', NokiaToken: ' '}), ['NokiaToken']);
  assert.deepEqual(missingKeys(['TiandituKey'], undefined), ['TiandituKey']);
  assert.deepEqual(missingKeys([], {}), []);
});

test('the cause is a missing key, a server that answers with no image, or no answer at all', async () => {
  const text = tileTroubleText('key', {mapName: '天地图地图', keys: ['TiandituKey']});
  assert.ok(text.startsWith('地图瓦片无法加载：“天地图地图”需要密钥 TiandituKey，尚未设置。'), text);
  assert.ok(text.includes('TiandituKey'));
  const answers = async () => ({status: 0, type: 'opaque'});
  const nothing = async () => {
    throw new TypeError('Failed to fetch');
  };
  assert.equal(await probeCause('http://127.0.0.1:1/t.png', answers), 'refused');
  assert.equal(await probeCause('http://127.0.0.1:1/t.png', nothing), 'network');
  assert.equal(await probeCause('http://127.0.0.1:1/t.png', answers, false), 'network');
  assert.match(tileTroubleText('refused'), /^地图瓦片无法加载：瓦片服务器拒绝了请求/);
  assert.match(tileTroubleText('network'), /^地图瓦片无法加载：连不上瓦片服务器/);
});
