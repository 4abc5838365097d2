import assert from 'node:assert/strict';
import {test} from 'node:test';
import {HostBridge, createHostWrappers} from '../src/bridge.js';
import {clusterByGrid, clusterImageIndex} from '../src/clusterer.js';
import {createCopyrights, Copyright, CopyrightCollection} from '../src/copyright.js';
import {decodePolyline} from '../src/polyline.js';

test('encoded polylines decode to longitude-latitude pairs', () => {
  assert.deepEqual(decodePolyline('_p~iF~ps|U_ulLnnqC_mqNvxq`@'),
    [[-120.2, 38.5], [-120.95, 40.7], [-126.453, 43.252]]);
  assert.deepEqual(decodePolyline(''), []);
  for (const bad of ['_p~iF', '_p~iF~ps|', ' ']) assert.throws(() => decodePolyline(bad), undefined, bad);
});

function fakeHost(log) {
  return {
    mapZoomChangedEvent: (z) => log.push(['zoom', z]),
    plotLatlngsEvent: () => {
      throw new Error('host failed');
    },
    markerCompletedEvent: (...args) => log.push(['marker', ...args]),
  };
}

test('host calls made before the channel is ready are sent in order once it is', () => {
  let ready = null;
  const win = {
    qt: {webChannelTransport: {}},
    QWebChannel: function (transport, callback) {
      ready = callback;
    },
  };
  const bridge = new HostBridge();
  const host = createHostWrappers(bridge);
  bridge.connect(win);
  const log = [];
  host.hostMapZoomChangedEvent(4);
  host.hostPlotLatlngsEvent('1,2');
  host.hostMarkerCompletedEvent(7, 30, 110, 'n', '', 'i.png', 0, true, true);
  assert.deepEqual(log, []);
  ready({objects: {host: fakeHost(log)}});
  host.hostMapZoomChangedEvent(5);
  assert.deepEqual(log, [['zoom', 4], ['marker', 7, 30, 110, 'n', '', 'i.png', 0, true, true], ['zoom', 5]]);
});

test('without a host the wrappers do nothing and never throw', () => {
  const bridge = new HostBridge();
  const host = createHostWrappers(bridge);
  bridge.connect({});
  host.hostMapMousemoveEvent(1, 2);
  assert.deepEqual(bridge.pending, []);
  assert.equal(typeof host.hostExecJsReturnValueEvent, 'function');
  assert.equal(Object.keys(host).length, 11);
});

test('attribution notice: prefix and the credits valid for the view', () => {
  const c = new CopyrightCollection('© Provider');
  c.addCopyright(new Copyright(1, [[-90, -179], [90, 180]], 2, 'Data A'));
  c.addCopyright(new Copyright(2, [[20, 100], [40, 120]], 10, 'Data B'));
  c.addCopyright(new Copyright(3, [[-90, -179], [90, 180]], 2, 'Data A'));
  const china = [[25, 105], [35, 115]];
  const europe = [[45, 0], [55, 10]];
  assert.equal(c.getCopyrightNotice(china, 1), '');
  assert.equal(c.getCopyrightNotice(china, 4), '© Provider Data A');
  assert.equal(c.getCopyrightNotice(china, 12), '© Provider Data A, Data B');
  assert.equal(c.getCopyrightNotice(europe, 12), '© Provider Data A');
  const all = createCopyrights([{id: 'X', copyright: '© X'}]);
  assert.equal(all.X.getCopyrightNotice(china, 4), '© X ');
});

test('attribution notice for a view that crosses two regional copyrights', () => {
  const c = new CopyrightCollection('© Provider');
  c.addCopyright(new Copyright('west', [[20, 100], [40, 110]], 3, 'West data'));
  c.addCopyright(new Copyright('east', [[20, 110], [40, 120]], 3, 'East data'));
  c.addCopyright(new Copyright('far', [[-40, -60], [-20, -50]], 3, 'Far data'));
  assert.deepEqual(c.getCopyrights([[25, 108], [30, 112]], 5), ['West data', 'East data']);
  assert.equal(c.getCopyrightNotice([[25, 108], [30, 112]], 5), '© Provider West data, East data');
  assert.equal(c.getCopyrightNotice([[25, 101], [30, 104]], 5), '© Provider West data');
  assert.equal(c.getCopyrightNotice([[25, 108], [30, 112]], 2), '');
});

test('search results cluster within the grid and pick images by digits', () => {
  const pixels = [[0, 0], [50, 50], [61, 0], [200, 200], [110, 0]];
  assert.deepEqual(clusterByGrid(pixels, 60), [[0, 1], [2, 4], [3]]);
  const cases = [[2, 1], [9, 1], [10, 2], [999, 3], [1000, 4], [123456, 5]];
  for (const [count, index] of cases) assert.equal(clusterImageIndex(count), index, String(count));
});
