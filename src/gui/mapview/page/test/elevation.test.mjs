import assert from 'node:assert/strict';
import {test} from 'node:test';
import {
  ElevationRoute, MAX_ROUTE_POINTS, hoverMarkerTitle, resultPath, routePointTitle, travelModeWord,
} from '../src/elevationroute.js';

test('the page takes the travel modes it knows and makes every other word "direct"', () => {
  const cases = [
    ['walking', 'walking'], ['driving', 'driving'], ['bicycling', 'bicycling'], ['direct', 'direct'],
    ['transit', 'transit'], ['Driving', 'direct'], ['train', 'direct'], ['', 'direct'], [undefined, 'direct'],
    [3, 'direct'], ['driving ', 'direct'],
  ];
  for (const [word, mode] of cases) assert.equal(travelModeWord(word), mode, String(word));
});

test('route points stop at ten; the eleventh changes nothing', () => {
  const route = new ElevationRoute();
  for (let i = 0; i < MAX_ROUTE_POINTS; ++i) assert.equal(route.add([106 + i / 100, 26.5]), i);
  const before = route.request();
  assert.equal(route.add([107.5, 27]), -1);
  assert.deepEqual(route.request(), before);
  assert.equal(before.points.split(';').length, 10);
  route.clear();
  assert.equal(route.add([107.5, 27]), 0);
});

test('nothing is asked for below two points; then latitude first with six decimals', () => {
  const route = new ElevationRoute();
  assert.equal(route.request(), null);
  route.add([106.7, 26.5]);
  route.setMode('walking');
  route.setSamples(2);
  assert.equal(route.request(), null);
  route.add(['106.8123456', '26.6']);
  assert.deepEqual(route.request(), {points: '26.500000,106.700000;26.600000,106.812346', mode: 'walking',
    samples: 2});
  route.move(0, [106.75, 26.45]);
  route.setMode('ship');
  assert.deepEqual(route.request(), {points: '26.450000,106.750000;26.600000,106.812346', mode: 'direct',
    samples: 2});
});

test('the sample count is a whole number from 2 to 512; other values keep it', () => {
  const cases = [[2, 2], [128, 128], [512, 512], [600, 512], [1, 2], ['42', 42], [41.6, 42], ['x', 128],
    [NaN, 128], [undefined, 128]];
  for (const [value, samples] of cases) {
    const route = new ElevationRoute();
    route.setSamples(value);
    assert.equal(route.samples, samples, String(value));
  }
});

test('titles of route points and of the hover marker', () => {
  assert.equal(routePointTitle(106.7, 26.5), '拖动标注(106.700000,26.500000)');
  assert.equal(routePointTitle(-0.1234567, 51.5, true), '可拖动标注(-0.123457,51.500000)');
  assert.equal(hoverMarkerTitle(26.5, 106.712346, 1100.456), '106.71235,26.50000,1100.46');
});

test('the route line runs through the samples of a result, longitude first', () => {
  const cases = [
    ['1500|26.5,106.7,10.000,26.6,106.9,20.500', [[106.7, 26.5], [106.9, 26.6]]],
    ['26.5,106.7,10,26.6,106.9', [[106.7, 26.5]]],
    ['0|', []],
    ['', []],
    ['12|a,106.7,1,26.6,106.9,2', [[106.9, 26.6]]],
  ];
  for (const [text, path] of cases) assert.deepEqual(resultPath(text), path, text);
});
