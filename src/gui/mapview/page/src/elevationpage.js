// The elevation window's map page: the road map at the program's saved view, starting without a
// route; route points the user clicks (at most ten) and drags, the route line through the samples
// and the hover marker the window's list and chart point at. The program computes route and elevations: the page
// sends it the points (routeRequestEvent) and draws what comes back (showElevationResult), then
// reports the result as plotElevationEvent.

import Feature from 'ol/Feature.js';
import Map from 'ol/Map.js';
import View from 'ol/View.js';
import {defaults as defaultControls} from 'ol/control/defaults.js';
import OverviewMap from 'ol/control/OverviewMap.js';
import ScaleLine from 'ol/control/ScaleLine.js';
import {containsCoordinate} from 'ol/extent.js';
import LineString from 'ol/geom/LineString.js';
import TileLayer from 'ol/layer/Tile.js';
import VectorLayer from 'ol/layer/Vector.js';
import {fromLonLat, toLonLat} from 'ol/proj.js';
import VectorSource from 'ol/source/Vector.js';
import {Stroke, Style} from 'ol/style.js';
import catalogue from '../generated/catalogue.json';
import {HostBridge} from './bridge.js';
import {
  ElevationRoute, HOVER_MARKER_ICON, ROUTE_LIMIT_NOTICE, ROUTE_POINT_ICON, ROUTE_STYLE, hoverMarkerTitle,
  resultPath, routePointTitle,
} from './elevationroute.js';
import {MapLayers} from './layers.js';
import {createMapTypes, installCatalogueConstants} from './maptypes.js';
import {createIconOverlay, makeDraggable, setLonLat} from './overlays.js';
import {VPX_DEFAULTS} from './page.js';

const NOTICE_MS = 5000;

function hexToRgba(hex, opacity) {
  const n = parseInt(hex.slice(1), 16);
  return `rgba(${(n >> 16) & 255},${(n >> 8) & 255},${n & 255},${opacity})`;
}

const routeStyle = new Style({
  stroke: new Stroke({color: hexToRgba(ROUTE_STYLE.color, ROUTE_STYLE.opacity), width: ROUTE_STYLE.width}),
});

class ElevationPage {
  constructor(win, vpx, bridge) {
    this.win = win;
    this.vpx = vpx;
    this.bridge = bridge;
    this.route = new ElevationRoute();
    this.markers = [];  // overlays of the route points, in route order
    this.hover = null;
    this.line = null;
    this.map = null;
    this.notice = null;
    this.noticeTimer = null;
  }

  initialize() {
    const vpx = this.vpx;
    const overviewLayer = new TileLayer();
    this.map = new Map({
      target: this.win.document.getElementById('map_canvas'),
      controls: defaultControls({attribution: false, rotate: false}).extend([
        new ScaleLine(),
        new OverviewMap({collapsed: true, layers: [overviewLayer], className: 'ol-overviewmap korvane-overview'}),
      ]),
      view: new View({
        center: fromLonLat([Number(vpx.DEFAULT_LONGITUDE), Number(vpx.DEFAULT_LATITUDE)]),
        zoom: Number(vpx.DEFAULT_ZOOM),
        constrainResolution: true,
      }),
    });
    vpx.map = this.map;
    this.shapes = new VectorSource();
    this.map.addLayer(new VectorLayer({source: this.shapes, zIndex: 10}));
    const mapTypes = createMapTypes(vpx, catalogue, vpx.sourceOverrides);
    const index = Number(vpx.DEFAULT_MAPTYPE_INDEX);
    const mapType = mapTypes[Number.isInteger(index) && index >= 0 && index < mapTypes.length ? index : 0];
    this.layers = new MapLayers(this.map, vpx, mapTypes);
    this.layers.setOverview(overviewLayer);
    this.layers.setMapType(mapType);
    if (vpx.showCopyright === true) this.layers.showCopyright();
    this.createNotice();

    this.map.on('singleclick', (e) => this.addRoutePoint(toLonLat(e.coordinate)));
    this.map.getViewport().addEventListener('contextmenu', (e) => e.preventDefault());
  }

  // The in-page note of the point limit: shown for a few seconds, never in the way of the map.
  createNotice() {
    const notice = this.win.document.createElement('div');
    notice.className = 'korvane-tile-notice korvane-route-notice ol-unselectable';
    notice.setAttribute('role', 'status');
    notice.style.display = 'none';
    notice.addEventListener('click', () => this.hideNotice());
    this.map.getTargetElement().appendChild(notice);
    this.notice = notice;
  }

  showNotice(text) {
    this.notice.textContent = text;
    this.notice.style.display = '';
    clearTimeout(this.noticeTimer);
    this.noticeTimer = setTimeout(() => this.hideNotice(), NOTICE_MS);
  }

  hideNotice() {
    this.notice.style.display = 'none';
    this.notice.textContent = '';
  }

  noticeText() {
    return this.notice && this.notice.style.display !== 'none' ? this.notice.textContent : '';
  }

  addRoutePoint(lngLat) {
    const index = this.route.add(lngLat);
    if (index < 0) {
      this.showNotice(ROUTE_LIMIT_NOTICE);
      return false;
    }
    const [lng, lat] = this.route.points[index];
    const marker = createIconOverlay(this.map, {
      icon: ROUTE_POINT_ICON, title: routePointTitle(lng, lat), className: 'korvane-route-point'});
    setLonLat(marker.overlay, [lng, lat]);
    makeDraggable(this.map, marker.overlay, marker.element, {
      onDragEnd: (dropped) => {
        const at = this.markers.indexOf(marker);
        if (at < 0 || !dropped) return;
        this.route.move(at, dropped);
        this.recompute();
        marker.element.title = routePointTitle(dropped[0], dropped[1], true);
      },
    });
    this.markers.push(marker);
    this.recompute();
    return true;
  }

  recompute() {
    const request = this.route.request();
    if (request) this.bridge.call('routeRequestEvent', request.points, request.mode, request.samples);
  }

  showResult(text) {
    const path = resultPath(text);
    if (path.length === 0) return;
    if (this.line) this.shapes.removeFeature(this.line);
    this.line = new Feature(new LineString(path.map((p) => fromLonLat(p))));
    this.line.setStyle(routeStyle);
    this.shapes.addFeature(this.line);
    this.vpx.routeLine = this.line;
    this.bridge.call('plotElevationEvent', String(text));
  }

  addMouseMarker(lat, lng, elevation) {
    const lngLat = [Number(lng), Number(lat)];
    if (!this.hover) {
      this.hover = createIconOverlay(this.map, {icon: HOVER_MARKER_ICON, className: 'korvane-hover-marker'});
    }
    this.hover.element.title = hoverMarkerTitle(lat, lng, elevation);
    setLonLat(this.hover.overlay, lngLat);
    const view = this.map.getView();
    const size = this.map.getSize();
    const at = fromLonLat(lngLat);
    if (size && !containsCoordinate(view.calculateExtent(size), at)) view.animate({center: at, duration: 250});
  }

  clearAllOverlays() {
    if (this.hover) this.map.removeOverlay(this.hover.overlay);
    this.hover = null;
    if (this.line) this.shapes.removeFeature(this.line);
    this.line = null;
    this.vpx.routeLine = null;
    for (const marker of this.markers) this.map.removeOverlay(marker.overlay);
    this.markers = [];
    this.route.clear();
  }
}

function applyDefaults(vpx) {
  for (const [key, value] of Object.entries(VPX_DEFAULTS)) if (vpx[key] === undefined) vpx[key] = value;
  if (!Array.isArray(vpx.sourceOverrides)) vpx.sourceOverrides = [];
  for (const key of ['copyrights', 'serviceKeys']) {
    if (typeof vpx[key] !== 'object' || vpx[key] === null) vpx[key] = {};
  }
  installCatalogueConstants(vpx, catalogue);
}

// Installs the page's global functions, the ones the program calls.
export function installElevationPage(win) {
  const vpx = win.vpx && typeof win.vpx === 'object' ? win.vpx : (win.vpx = {});
  applyDefaults(vpx);
  const bridge = new HostBridge();
  bridge.connect(win);
  const page = new ElevationPage(win, vpx, bridge);
  const when = (fn, fallback) => (...args) => {
    if (!page.map) return fallback;
    try {
      return fn(...args);
    } catch (e) {
      console.error(e);
      return fallback;
    }
  };
  Object.assign(win, {
    initialize: () => {
      if (!page.map) page.initialize();
    },
    changeSamples: when((value) => {
      page.route.setSamples(value);
      page.recompute();
    }),
    changeTravelMode: when((mode) => {
      page.route.setMode(mode);
      page.recompute();
    }),
    addMouseMarker: when((lat, lng, elevation) => page.addMouseMarker(lat, lng, elevation)),
    clearAllOverlays: when(() => page.clearAllOverlays()),
    showElevationResult: when((text) => page.showResult(text)),
    // The point-limit note on the map, or "".
    routeNotice: () => (page.map ? page.noticeText() : ''),
  });
  return page;
}
