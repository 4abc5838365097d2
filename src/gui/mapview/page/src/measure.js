// Area and length texts of drawn shapes, and the coordinate texts the host
// receives for an area. Coordinates are [lng, lat] in degrees throughout.

import LineString from 'ol/geom/LineString.js';
import Polygon from 'ol/geom/Polygon.js';
import {getArea, getLength} from 'ol/sphere.js';
import {fixed5} from './format.js';

// Radius used for the circle's outline points.
export const CIRCLE_EARTH_RADIUS = 6371000;
export const CIRCLE_POINTS = 60;

// "面积=…" for areas in square metres, "总长度=…" for lengths in metres.
// The area text is empty when area labels are switched off.
export function formatCalculateResult(value, isArea, showAreaLabel = true) {
  if (isArea) {
    if (!showAreaLabel) return '';
    const km = value > 1000000;
    return '面积=' + twoDecimalsOrWhole(km ? value / 1000000 : value) + (km ? ' km²' : ' m²');
  }
  if (value > 1000) return '总长度=' + twoDecimalsOrWhole(value / 1000) + ' km';
  return '总长度=' + Math.floor(value) + ' m';
}

function twoDecimalsOrWhole(value) {
  return value > 10 ? String(Math.floor(value)) : value.toFixed(2);
}

// The label of an area: its area followed by its perimeter.
export function areaLabelText(area, perimeter, showAreaLabel = true) {
  return formatCalculateResult(area, true, showAreaLabel) +
    formatCalculateResult(perimeter, false).replace('总长度', ' 周长');
}

function pairsText(points) {
  return points.map(([lng, lat]) => fixed5(lng) + ',' + fixed5(lat)).join(',');
}

// The rectangle spanned by two corners given in any order: [sw, ne].
export function rectangleBounds(a, b) {
  return [
    [Math.min(a[0], b[0]), Math.min(a[1], b[1])],
    [Math.max(a[0], b[0]), Math.max(a[1], b[1])],
  ];
}

// NE.lng, NE.lat, SW.lng, SW.lat.
export function rectangleText([sw, ne]) {
  return pairsText([ne, sw]);
}

// Every vertex from the last to the first.
export function polygonText(vertices) {
  return pairsText([...vertices].reverse());
}

// Great-circle destination from a point at a bearing and a distance.
export function destination([lng, lat], bearingDegrees, metres, radius = CIRCLE_EARTH_RADIUS) {
  const rad = Math.PI / 180;
  const d = metres / radius;
  const theta = bearingDegrees * rad;
  const lat1 = lat * rad;
  const lng1 = lng * rad;
  const lat2 = Math.asin(Math.sin(lat1) * Math.cos(d) + Math.cos(lat1) * Math.sin(d) * Math.cos(theta));
  const lng2 =
    lng1 + Math.atan2(Math.sin(theta) * Math.sin(d) * Math.cos(lat1), Math.cos(d) - Math.sin(lat1) * Math.sin(lat2));
  return [lng2 / rad, lat2 / rad];
}

// The circle's outline at bearings 0, 6, ..., 354 degrees.
export function circlePoints(centre, radiusMetres) {
  const points = [];
  for (let i = 0; i < CIRCLE_POINTS; i++) points.push(destination(centre, (360 / CIRCLE_POINTS) * i, radiusMetres));
  return points;
}

export function circleText(centre, radiusMetres) {
  return pairsText(circlePoints(centre, radiusMetres));
}

// Spherical area in square metres of a ring of vertices (not closed).
export function sphericalArea(vertices) {
  if (vertices.length < 3) return 0;
  return getArea(new Polygon([[...vertices, vertices[0]]]), {projection: 'EPSG:4326'});
}

// Length in metres of a path along its vertices.
export function pathLength(points) {
  if (points.length < 2) return 0;
  return getLength(new LineString(points), {projection: 'EPSG:4326'});
}

// The rectangle's four corners NE, SE, SW, NW.
export function rectangleCorners([sw, ne]) {
  return [ne, [ne[0], sw[1]], sw, [sw[0], ne[1]]];
}

// What the host and the label show for an area shape:
// {text, area, perimeter, labelAt}.
export function measureShape(shape) {
  switch (shape.type) {
    case 'rectangle': {
      const corners = rectangleCorners(shape.bounds);
      return {
        text: rectangleText(shape.bounds),
        area: sphericalArea(corners),
        perimeter: pathLength(corners),
        labelAt: shape.bounds[1],
      };
    }
    case 'polygon':
      return {
        text: polygonText(shape.vertices),
        area: sphericalArea(shape.vertices),
        perimeter: pathLength(shape.vertices),
        labelAt: shape.vertices[shape.vertices.length - 1],
      };
    case 'circle':
      return {
        text: circleText(shape.centre, shape.radius),
        area: Math.PI * shape.radius * shape.radius,
        perimeter: 2 * Math.PI * shape.radius,
        labelAt: shape.centre,
      };
    default:
      throw new Error('not an area shape: ' + shape.type);
  }
}
