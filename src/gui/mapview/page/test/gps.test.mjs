import assert from 'node:assert/strict';
import {test} from 'node:test';
import {GpsTrack, MAX_SEGMENTS, formatGpsDistance, getIconUrl, gpsWindowText} from '../src/gpstrack.js';

test('the arrow icon is the upper end of the value sector', () => {
  const cases = [
    [1, 45], [45, 45], [46, 90], [90, 90], [91, 135], [180, 180], [181, 225], [270, 270], [315, 315],
    [316, 360], [360, 360], [0, 45], [361, 45], [-5, 45], ['abc', 45],
  ];
  for (const [value, n] of cases) assert.equal(getIconUrl(value), `mapfiles/markers2/d_${n}.png`, String(value));
});

test('distance texts', () => {
  const cases = [[0, '0.000 m'], [999.5, '999.500 m'], [2500, '2.500 km'], [1000000, '1000.000 km'],
    [1234567, '1235 km']];
  for (const [metres, text] of cases) assert.equal(formatGpsDistance(metres), text);
});

test('the window shows satellites above 50 as 8 and whole metres of altitude', () => {
  assert.equal(gpsWindowText('A', 60, 12.9, 2500, 'T'),
    '<b>位置：</b>A<br/><b>卫星：</b>8 颗<br/><b>海拔：</b>12 m<br/><b>里程：</b>2.500 km<br/><b>时间：</b>T<br>');
});

// About 111 m per 0.001 degree of latitude.
const north = (i) => [110, 30 + i * 0.001];

test('a point more than 500 m from the previous one is dropped', () => {
  const track = new GpsTrack();
  assert.deepEqual(track.add(north(0)), {first: true, segment: null, removed: []});
  assert.equal(track.add(north(5)), null);
  assert.deepEqual(track.previousPoint, north(0));
  assert.equal(track.totalDistance, 0);
  const step = track.add(north(4));
  assert.deepEqual(step.segment, [north(0), north(4)]);
  assert.ok(Math.abs(track.totalDistance - 444.8) < 1, String(track.totalDistance));
});

test('the 201st segment removes the first', () => {
  const track = new GpsTrack();
  for (let i = 0; i <= MAX_SEGMENTS; i++) assert.deepEqual(track.add(north(i)).removed, []);
  assert.equal(track.segments.length, MAX_SEGMENTS);
  const step = track.add(north(MAX_SEGMENTS + 1));
  assert.deepEqual(step.removed, [[north(0), north(1)]]);
  assert.equal(track.segments.length, MAX_SEGMENTS);
  assert.deepEqual(track.segments[0], [north(1), north(2)]);
});
