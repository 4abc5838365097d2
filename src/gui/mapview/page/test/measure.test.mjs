import assert from 'node:assert/strict';
import {test} from 'node:test';
import {
  CIRCLE_EARTH_RADIUS,
  areaLabelText,
  circleText,
  formatCalculateResult,
  measureShape,
  polygonText,
  rectangleBounds,
  rectangleText,
} from '../src/measure.js';

test('measurement texts switch units and drop decimals above ten', () => {
  const cases = [
    [5000000, true, '面积=5.00 km²'],
    [123.456, true, '面积=123 m²'],
    [9.876, true, '面积=9.88 m²'],
    [1000000, true, '面积=1000000 m²'],
    [12345678, true, '面积=12 km²'],
    [999, false, '总长度=999 m'],
    [999.9, false, '总长度=999 m'],
    [1000, false, '总长度=1000 m'],
    [1500, false, '总长度=1.50 km'],
    [12345, false, '总长度=12 km'],
  ];
  for (const [value, isArea, expected] of cases) {
    assert.equal(formatCalculateResult(value, isArea), expected, `${value} ${isArea}`);
  }
});

test('area texts are empty when area labels are off, lengths are not', () => {
  assert.equal(formatCalculateResult(5000000, true, false), '');
  assert.equal(formatCalculateResult(12345, false, false), '总长度=12 km');
});

test('an area label names the perimeter', () => {
  assert.equal(areaLabelText(12345678, 15678), '面积=12 km² 周长=15 km');
});

test('a rectangle reports its north-east corner first, whichever way it was dragged', () => {
  for (const corners of [[[110, 30], [111, 31]], [[111, 31], [110, 30]], [[110, 31], [111, 30]]]) {
    assert.equal(rectangleText(rectangleBounds(...corners)), '111.00000,31.00000,110.00000,30.00000');
  }
});

test('a polygon reports its vertices from the last to the first', () => {
  const a = [110.123456, 30.1];
  const b = [111, 30.2];
  const c = [111.5, 31.987654];
  assert.equal(polygonText([a, b, c]), '111.50000,31.98765,111.00000,30.20000,110.12346,30.10000');
});

test('a circle reports 60 points at its radius, the first due north', () => {
  const centre = [110, 30];
  const numbers = circleText(centre, 1000).split(',').map(Number);
  assert.equal(numbers.length, 120);
  assert.equal(numbers[0], 110);
  const northDegrees = (1000 / CIRCLE_EARTH_RADIUS) * (180 / Math.PI);
  assert.ok(Math.abs(numbers[1] - (30 + northDegrees)) < 1e-5);
  // Bearing 90 degrees (the 16th point) lies east of the centre on its latitude.
  assert.ok(numbers[30] > 110);
  assert.ok(Math.abs(numbers[31] - 30) < 1e-4);
});

test('shape measures: areas, perimeters and label positions', () => {
  const rect = measureShape({type: 'rectangle', bounds: [[110, 30], [111, 31]]});
  // About 111 km x 96 km at 30.5 degrees north.
  assert.ok(rect.area > 1.0e10 && rect.area < 1.1e10, String(rect.area));
  // Three sides: east edge, south edge, west edge (111 + 96 + 111 km).
  assert.ok(rect.perimeter > 316000 && rect.perimeter < 321000, String(rect.perimeter));
  assert.deepEqual(rect.labelAt, [111, 31]);

  const circle = measureShape({type: 'circle', centre: [110, 30], radius: 1000});
  assert.ok(Math.abs(circle.area - Math.PI * 1e6) < 1e-6);
  assert.ok(Math.abs(circle.perimeter - 2000 * Math.PI) < 1e-9);
  assert.deepEqual(circle.labelAt, [110, 30]);

  const line = [[110, 30], [110, 31], [111, 31]];
  const polygon = measureShape({type: 'polygon', vertices: line});
  assert.deepEqual(polygon.labelAt, [111, 31]);
  // The open path, without the closing side (111 + 95 km).
  assert.ok(polygon.perimeter > 200000 && polygon.perimeter < 210000, String(polygon.perimeter));
});
