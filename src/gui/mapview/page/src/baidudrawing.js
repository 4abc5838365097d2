// Drawing on the Baidu page. As on the main page, a new shape replaces the earlier ones (markers
// stay); unlike it, a line is reported like a polygon, edits report every vertex, and the
// measurement label sits at the centre of an area.

import Feature from 'ol/Feature.js';
import {boundingExtent} from 'ol/extent.js';
import {fromLonLat, transformExtent} from 'ol/proj.js';
import {
  boundaryOutline,
  boundsCentre,
  drawnShapeText,
  editedShapeText,
  plainPointsText,
} from './baidushapes.js';
import {Drawing, MAX_EDITABLE_POINTS, geometryOf, shapeFromGeometry, shapeStyle} from './drawing.js';
import {formatCalculateResult, pathLength, rectangleBounds, rectangleCorners, rectangleText, sphericalArea} from
  './measure.js';
import {decodePolyline} from './polyline.js';

const twoDecimals = (value) => Math.round(value * 100) / 100;

function outlineOf(shape) {
  if (shape.type === 'rectangle') return rectangleCorners(shape.bounds);
  return shape.type === 'line' ? shape.points : shape.vertices;
}

export class BaiduDrawing extends Drawing {
  constructor(page) {
    super(page);
    // The shape on the map, if any: the area the host was last told of.
    this.kept = [];
  }

  completeDrawing(type, coordinates) {
    const points = (coordinates || []).map((p) => [Number(p[0]), Number(p[1])]);
    if (type === 'marker') {
      this.mode = null;
      this.updateToolbar();
      // Minimum zooms never hide markers here, so a new marker is visible at every zoom.
      this.page.drawnMarker(points[0], 0);
      return;
    }
    let shape;
    if (type === 'rectangle') shape = {type, bounds: rectangleBounds(points[0], points[1])};
    else if (type === 'polygon') shape = {type, vertices: points};
    else if (type === 'line') shape = {type, points};
    else return; // no circles on this page
    this.mode = null;
    this.updateToolbar();
    const feature = this.addShape(shape, true);
    this.page.host.hostPlotLatlngsEvent(drawnShapeText(type, points));
    this.showMeasurement(feature);
  }

  // Puts a shape on the map as the current one, in place of any earlier shape: the host knows one
  // area only, and a shape left behind would still be shown and edited.
  addShape(shape, editable) {
    this.clearShapes();
    const feature = new Feature(geometryOf(shape));
    feature.setStyle(shapeStyle(this.vpx.polyOptions));
    feature.set('shape', shape);
    feature.type = shape.type;
    this.page.shapes.addFeature(feature);
    if (editable) this.editable.push(feature);
    this.kept.push(feature);
    this.vpx.customPolygon = feature;
    return feature;
  }

  removeShape(feature) {
    try {
      if (this.page.shapes.hasFeature(feature)) this.page.shapes.removeFeature(feature);
      this.editable.remove(feature);
    } catch (e) {
      // Clearing never fails the caller.
    }
    this.kept = this.kept.filter((f) => f !== feature);
    if (this.vpx.customPolygon === feature) this.vpx.customPolygon = this.kept[this.kept.length - 1] ?? null;
  }

  clearShapes() {
    for (const feature of [...this.kept]) this.removeShape(feature);
    this.vpx.customPolygon = null;
    this.vpx.rulerPolyline = null;
    this.removeClearButton();
  }

  // The one measurement label: a line's length at its last vertex (always shown), an area at
  // the centre of its bounds (only with area labels on).
  showMeasurement(feature) {
    const shape = feature.get('shape');
    const outline = outlineOf(shape);
    if (shape.type === 'line') {
      this.showClearButton(outline[outline.length - 1], formatCalculateResult(twoDecimals(pathLength(outline)), false));
      return;
    }
    const area = twoDecimals(sphericalArea(outline));
    if (this.vpx.showAreaLabel === true && area > 0) {
      this.showClearButton(boundsCentre(outline), formatCalculateResult(area, true));
    } else {
      this.removeClearButton();
    }
  }

  edited(feature) {
    const old = feature.get('shape');
    if (!old) return;
    const shape = shapeFromGeometry(old.type, feature.getGeometry());
    feature.set('shape', shape);
    if (shape.type === 'rectangle') feature.setGeometry(geometryOf(shape));
    this.showMeasurement(feature);
    this.page.host.hostPlotLatlngsEvent(editedShapeText(shape.type, outlineOf(shape)));
  }

  // An encoded outline: two points stand for a rectangle; three points or fewer are not drawn.
  // The host hears back the points it sent.
  showBoundary(encoded) {
    this.page.clearAllOverlays();
    let points;
    try {
      points = decodePolyline(String(encoded ?? ''));
    } catch (e) {
      return false;
    }
    const outline = boundaryOutline(points);
    if (!outline) return false;
    const feature = this.addShape({type: 'polygon', vertices: outline}, outline.length < MAX_EDITABLE_POINTS);
    this.page.map.getView().fit(boundingExtent(outline.map((p) => fromLonLat(p))), {padding: [40, 40, 40, 40]});
    if (this.vpx.showAreaLabel === true) {
      this.showClearButton(points[0], formatCalculateResult(twoDecimals(sphericalArea(outline)), true));
    }
    this.page.host.hostPlotLatlngsEvent(plainPointsText(points));
    return feature !== null;
  }

  showCurrentView() {
    const map = this.page.map;
    const size = map.getSize();
    if (!size) return;
    this.page.clearAllOverlays();
    const [w, s, e, n] = transformExtent(map.getView().calculateExtent(size), 'EPSG:3857', 'EPSG:4326');
    const bounds = [[w, s], [e, n]];
    this.page.host.hostPlotLatlngsEvent(rectangleText(bounds));
    this.addShape({type: 'rectangle', bounds}, true);
  }
}
