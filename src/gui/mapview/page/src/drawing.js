// Drawing on the map: the tool bar, the one area shape (rectangle, polygon or
// circle), the ruler line, the clear button with the measurement label, and
// the areas the host shows (encoded boundaries, the current view).

import Collection from 'ol/Collection.js';
import Feature from 'ol/Feature.js';
import Overlay from 'ol/Overlay.js';
import Control from 'ol/control/Control.js';
import {asArray} from 'ol/color.js';
import LineString from 'ol/geom/LineString.js';
import Polygon from 'ol/geom/Polygon.js';
import Draw from 'ol/interaction/Draw.js';
import Modify from 'ol/interaction/Modify.js';
import {boundingExtent} from 'ol/extent.js';
import {fromLonLat, getPointResolution, toLonLat, transformExtent} from 'ol/proj.js';
import {Fill, Stroke, Style} from 'ol/style.js';
import {circleGeometry} from './gps.js';
import {areaLabelText, formatCalculateResult, measureShape, pathLength, rectangleBounds, rectangleCorners} from
  './measure.js';
import {decodePolyline} from './polyline.js';
import {RectangleTool} from './rectangletool.js';
import {TOOL_ICON_SIZE, toolIconUrl} from './toolicons.js';

// Drawing modes, as the tool bar offers them (after the "no tool" hand).
export const OverlayType = Object.freeze({
  MARKER: 'marker',
  POLYLINE: 'polyline',
  CIRCLE: 'circle',
  POLYGON: 'polygon',
  RECTANGLE: 'rectangle',
});

const TOOLS = [
  [null, 'hand', '停止绘图'],
  [OverlayType.MARKER, 'flag', '添加标记'],
  [OverlayType.POLYLINE, 'line', '测量距离'],
  [OverlayType.CIRCLE, 'circle', '画圆'],
  [OverlayType.POLYGON, 'polygon', '画多边形'],
  [OverlayType.RECTANGLE, 'rectangle', '画矩形'],
];

// Editable shapes stay editable below this many vertices.
export const MAX_EDITABLE_POINTS = 20;

function withOpacity(color, opacity) {
  const rgba = asArray(color || '#009ad6').slice();
  rgba[3] = Number.isFinite(Number(opacity)) ? Number(opacity) : 1;
  return rgba;
}

export function shapeStyle(polyOptions) {
  const o = polyOptions || {};
  return new Style({
    stroke: new Stroke({color: withOpacity(o.strokeColor, o.strokeOpacity), width: Number(o.strokeWeight) || 3}),
    fill: new Fill({color: withOpacity(o.fillColor, o.fillOpacity)}),
  });
}

export const lonLatList = (coords) => coords.map((c) => toLonLat(c));

// Geometry in map coordinates for a shape given in degrees.
export function geometryOf(shape) {
  switch (shape.type) {
    case 'rectangle':
      return new Polygon([[...rectangleCorners(shape.bounds), shape.bounds[1]].map((p) => fromLonLat(p))]);
    case 'polygon':
      return new Polygon([[...shape.vertices, shape.vertices[0]].map((p) => fromLonLat(p))]);
    case 'circle':
      return circleGeometry(shape.centre, shape.radius);
    case 'line':
      return new LineString(shape.points.map((p) => fromLonLat(p)));
    default:
      throw new Error('unknown shape ' + shape.type);
  }
}

// The shape in degrees after the user edited the geometry.
export function shapeFromGeometry(type, geometry) {
  if (type === 'rectangle') {
    const [w, s, e, n] = transformExtent(geometry.getExtent(), 'EPSG:3857', 'EPSG:4326');
    return {type, bounds: [[w, s], [e, n]]};
  }
  if (type === 'polygon') {
    const ring = geometry.getCoordinates()[0];
    return {type, vertices: lonLatList(ring.slice(0, -1))};
  }
  if (type === 'circle') {
    const centre = geometry.getCenter();
    return {type, centre: toLonLat(centre), radius: geometry.getRadius() * getPointResolution('EPSG:3857', 1, centre)};
  }
  return {type: 'line', points: lonLatList(geometry.getCoordinates())};
}

export class Drawing {
  constructor(page) {
    this.page = page;
    this.mode = null;
    this.draw = null;
    this.editable = new Collection();
    this.modify = new Modify({features: this.editable, pixelTolerance: 8});
    this.modify.on('modifyend', (e) => e.features.forEach((f) => this.edited(f)));
    page.map.addInteraction(this.modify);
    page.map.on('moveend', () => this.keepLabelInside());
    this.clearButton = null;
    this.toolbar = this.createToolbar();
  }

  get vpx() {
    return this.page.vpx;
  }

  createToolbar() {
    const element = document.createElement('div');
    element.className = 'korvane-drawing-toolbar ol-unselectable ol-control';
    this.buttons = new Map();
    const hidden = this.page.variant?.hiddenTools ?? [];
    for (const [mode, icon, title] of TOOLS) {
      if (hidden.includes(mode)) continue;
      const button = document.createElement('button');
      button.type = 'button';
      button.title = title;
      const image = document.createElement('img');
      image.src = toolIconUrl(icon);
      image.width = TOOL_ICON_SIZE;
      image.height = TOOL_ICON_SIZE;
      image.alt = title;
      image.draggable = false;
      button.appendChild(image);
      button.addEventListener('click', () => this.setDrawingMode(mode));
      element.appendChild(button);
      this.buttons.set(mode, button);
    }
    const control = new Control({element});
    this.page.map.addControl(control);
    this.updateToolbar();
    return control;
  }

  show() {
    this.toolbar.element.style.display = '';
  }

  hide() {
    this.setDrawingMode(null);
    this.toolbar.element.style.display = 'none';
  }

  getDrawingMode() {
    return this.mode;
  }

  updateToolbar() {
    for (const [mode, button] of this.buttons) button.classList.toggle('active', mode === this.mode);
  }

  setDrawingMode(mode) {
    if (mode === 'line') mode = OverlayType.POLYLINE;
    if (!Object.values(OverlayType).includes(mode)) mode = null;
    if (this.draw) this.page.map.removeInteraction(this.draw);
    this.draw = null;
    this.mode = mode;
    this.updateToolbar();
    if (!mode) return;
    const options = {
      [OverlayType.MARKER]: {type: 'Point'},
      [OverlayType.POLYLINE]: {type: 'LineString'},
      [OverlayType.CIRCLE]: {type: 'Circle'},
      [OverlayType.POLYGON]: {type: 'Polygon'},
    }[mode];
    if (mode === OverlayType.RECTANGLE) {
      this.draw = new RectangleTool({
        style: shapeStyle(this.vpx.polyOptions),
        onEnd: (polygon) => this.drawEnded(mode, polygon),
      });
    } else {
      this.draw = new Draw(options);
      this.draw.on('drawend', (e) => this.drawEnded(mode, e.feature.getGeometry()));
    }
    this.page.map.addInteraction(this.draw);
  }

  // Turns the finished sketch into the same call the host's tests make.
  drawEnded(mode, geometry) {
    // The tool bar returns to no tool once the interaction has finished.
    setTimeout(() => this.setDrawingMode(null), 0);
    if (mode === OverlayType.MARKER) {
      this.completeDrawing('marker', [toLonLat(geometry.getCoordinates())]);
    } else if (mode === OverlayType.POLYLINE) {
      this.completeDrawing('line', lonLatList(geometry.getCoordinates()));
    } else if (mode === OverlayType.CIRCLE) {
      const c = shapeFromGeometry('circle', geometry);
      this.completeDrawing('circle', [c.centre], c.radius);
    } else if (mode === OverlayType.RECTANGLE) {
      const r = shapeFromGeometry('rectangle', geometry);
      this.completeDrawing('rectangle', r.bounds);
    } else if (mode === OverlayType.POLYGON) {
      this.completeDrawing('polygon', lonLatList(geometry.getCoordinates()[0].slice(0, -1)));
    }
  }

  // What a finished drawing does. coordinates are [lng, lat] pairs.
  completeDrawing(type, coordinates, radiusMetres) {
    this.mode = null;
    this.updateToolbar();
    const points = (coordinates || []).map((p) => [Number(p[0]), Number(p[1])]);
    switch (type) {
      case 'rectangle':
        this.setAreaShape({type, bounds: rectangleBounds(points[0], points[1])}, true);
        break;
      case 'polygon':
        this.setAreaShape({type, vertices: points}, true);
        break;
      case 'circle':
        this.setAreaShape({type, centre: points[0], radius: Number(radiusMetres)}, true);
        break;
      case 'line':
        this.setRuler(points);
        break;
      case 'marker':
        this.page.drawnMarker(points[0]);
        break;
      default:
        throw new Error('unknown drawing type ' + type);
    }
  }

  // Removes the area shape, the ruler and their clear button.
  clearShapes() {
    const vpx = this.vpx;
    for (const f of [vpx.customPolygon, vpx.rulerPolyline]) {
      try {
        if (f && this.page.shapes.hasFeature(f)) this.page.shapes.removeFeature(f);
        if (f) this.editable.remove(f);
      } catch (e) {
        // Clearing never fails the caller.
      }
    }
    vpx.customPolygon = null;
    vpx.rulerPolyline = null;
    this.removeClearButton();
  }

  setAreaShape(shape, editable) {
    this.clearShapes();
    const feature = new Feature(geometryOf(shape));
    feature.setStyle(shapeStyle(this.vpx.polyOptions));
    feature.set('shape', shape);
    feature.type = shape.type;
    this.page.shapes.addFeature(feature);
    if (editable) this.editable.push(feature);
    this.vpx.customPolygon = feature;
    this.report(feature);
    return feature;
  }

  setRuler(points) {
    this.clearShapes();
    const shape = {type: 'line', points};
    const feature = new Feature(geometryOf(shape));
    feature.setStyle(shapeStyle(this.vpx.polyOptions));
    feature.set('shape', shape);
    this.page.shapes.addFeature(feature);
    this.editable.push(feature);
    this.vpx.rulerPolyline = feature;
    this.showRulerLength(feature);
  }

  showRulerLength(feature) {
    const points = feature.get('shape').points;
    if (points.length > 0) {
      this.showClearButton(points[points.length - 1], formatCalculateResult(pathLength(points), false));
    }
  }

  // Sends the area text to the host and shows the area label.
  report(feature) {
    const shape = feature.get('shape');
    const m = measureShape(shape);
    if (this.vpx.showAreaLabel === true) {
      this.showClearButton(m.labelAt, areaLabelText(m.area, m.perimeter, true));
    }
    feature.type = shape.type;
    this.page.host.hostPlotLatlngsEvent(m.text);
  }

  edited(feature) {
    const old = feature.get('shape');
    if (!old) return;
    const shape = shapeFromGeometry(old.type, feature.getGeometry());
    feature.set('shape', shape);
    if (shape.type === 'rectangle') feature.setGeometry(geometryOf(shape));
    if (shape.type === 'line') this.showRulerLength(feature);
    else this.report(feature);
  }

  showClearButton(lonLat, text) {
    if (!this.clearButton) {
      const element = document.createElement('div');
      element.className = 'korvane-clear-button';
      const image = document.createElement('img');
      image.src = 'mapfiles/images/clear.png';
      image.width = 16;
      image.height = 16;
      image.title = '清除';
      image.alt = '清除';
      image.addEventListener('click', () => {
        this.clearShapes();
        // The area is gone from the map: the host must not download it any more.
        this.page.host.hostAreaClearedEvent();
      });
      const label = document.createElement('div');
      label.className = 'labels';
      element.append(image, label);
      const overlay = new Overlay({element, positioning: 'bottom-center', stopEvent: true});
      this.page.map.addOverlay(overlay);
      this.clearButton = {overlay, element, label};
    }
    this.clearButton.label.textContent = text;
    this.clearButton.overlay.setPosition(fromLonLat(lonLat));
    this.vpx.clearButton = this.clearButton;
    this.keepLabelInside();
  }

  // The label sits to the right of its button; near an edge of the view it is moved back in so
  // that the whole text can be read.
  keepLabelInside() {
    if (!this.clearButton) return;
    const label = this.clearButton.label;
    label.style.transform = '';
    label.classList.remove('left-of-button');
    const size = this.page.map.getSize();
    let box = this.labelBox();
    if (!size || !box) return;
    const [width, height] = size;
    const margin = 4;
    if (box.right > width - margin) {
      // Past the right edge: the label goes to the left of the button, never over it.
      label.classList.add('left-of-button');
      box = this.labelBox();
    }
    const shift = (low, high, min, max) => {
      if (high > max - margin) return Math.max(max - margin - high, min + margin - low);
      return low < min + margin ? min + margin - low : 0;
    };
    const dx = shift(box.left, box.right, 0, width);
    const dy = shift(box.top, box.bottom, 0, height);
    if (dx !== 0 || dy !== 0) label.style.transform = `translate(${Math.round(dx)}px, ${Math.round(dy)}px)`;
  }

  // Where the label is drawn for the view being shown, in pixels of the map: worked out from the
  // button's position on the map and the label's place beside the button, not read from the
  // page, where the button still stands where the previous view put it until the map has drawn
  // the new one (after 'moveend'). null while the button is not laid out.
  labelBox() {
    const {overlay, element, label} = this.clearButton;
    const position = overlay.getPosition();
    const pixel = position ? this.page.map.getPixelFromCoordinate(position) : null;
    if (!pixel || element.offsetWidth === 0 || label.offsetWidth === 0) return null;
    // The button stands on its position by its bottom centre.
    const left = pixel[0] - element.offsetWidth / 2 + label.offsetLeft;
    const top = pixel[1] - element.offsetHeight + label.offsetTop;
    return {left, top, right: left + label.offsetWidth, bottom: top + label.offsetHeight};
  }

  removeClearButton() {
    if (this.clearButton) this.page.map.removeOverlay(this.clearButton.overlay);
    this.clearButton = null;
    this.vpx.clearButton = null;
  }

  // An encoded boundary: two points make a rectangle, more a polygon.
  showBoundary(encoded) {
    let points;
    try {
      points = decodePolyline(String(encoded ?? ''));
    } catch (e) {
      return false;
    }
    if (points.length < 2) return false;
    const shape = points.length === 2 ?
      {type: 'rectangle', bounds: rectangleBounds(points[0], points[1])} :
      {type: 'polygon', vertices: points};
    const feature = this.setAreaShape(shape, points.length < MAX_EDITABLE_POINTS);
    const extent = boundingExtent(points.map((p) => fromLonLat(p)));
    this.page.map.getView().fit(extent, {padding: [40, 40, 40, 40]});
    return feature !== null;
  }

  // The visible map becomes the area rectangle.
  showCurrentView() {
    const map = this.page.map;
    const size = map.getSize();
    if (!size) return;
    const [w, s, e, n] = transformExtent(map.getView().calculateExtent(size), 'EPSG:3857', 'EPSG:4326');
    this.setAreaShape({type: 'rectangle', bounds: [[w, s], [e, n]]}, true);
  }
}
