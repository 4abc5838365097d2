// What the Baidu page tells the host about drawn and edited shapes.
// Coordinates are [lng, lat] BD-09 degrees throughout.

import {polygonText, rectangleBounds, rectangleCorners} from './measure.js';
import {fixed5} from './format.js';

// The corners of a rectangle spanned by two points, in the order the page keeps them: NE, SE,
// SW, NW.
export function rectangleRing(a, b) {
  return rectangleCorners(rectangleBounds(a, b));
}

// The text of a finished drawing. A rectangle gives its first and third corner (NE, SW); a
// polygon and a line give every vertex from the last to the first; a marker gives nothing.
export function drawnShapeText(type, points) {
  switch (type) {
    case 'rectangle': {
      const ring = rectangleRing(points[0], points[1]);
      return [ring[0], ring[2]].map(([lng, lat]) => fixed5(lng) + ',' + fixed5(lat)).join(',');
    }
    case 'polygon':
    case 'line':
      return polygonText(points);
    default:
      return '';
  }
}

// The text after an edit: the outline's vertices from the last to the first (all four corners of
// a rectangle); an edited line reports nothing.
export function editedShapeText(type, vertices) {
  return type === 'line' ? '' : polygonText(vertices);
}

// The points of a shown outline as "lng,lat,lng,lat,..." in plain number text.
export function plainPointsText(points) {
  return points.map(([lng, lat]) => `${lng},${lat}`).join(',');
}

// The outline drawn for decoded points: two points stand for the rectangle P0, (P1.lng, P0.lat),
// P1, (P0.lng, P1.lat); null when three points or fewer remain.
export function boundaryOutline(points) {
  const outline = points.length === 2 ?
    [points[0], [points[1][0], points[0][1]], points[1], [points[0][0], points[1][1]]] :
    points;
  return outline.length > 3 ? outline : null;
}

// The centre of the bounds of a set of points.
export function boundsCentre(points) {
  const lngs = points.map((p) => p[0]);
  const lats = points.map((p) => p[1]);
  return [(Math.min(...lngs) + Math.max(...lngs)) / 2, (Math.min(...lats) + Math.max(...lats)) / 2];
}
