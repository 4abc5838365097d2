// The map page: builds the map in "map_canvas" and publishes the functions
// the program calls, with the names and arguments the program uses.

import Map from 'ol/Map.js';
import View from 'ol/View.js';
import {defaults as defaultControls} from 'ol/control/defaults.js';
import OverviewMap from 'ol/control/OverviewMap.js';
import ScaleLine from 'ol/control/ScaleLine.js';
import TileLayer from 'ol/layer/Tile.js';
import VectorLayer from 'ol/layer/Vector.js';
import {fromLonLat, toLonLat, transformExtent} from 'ol/proj.js';
import VectorSource from 'ol/source/Vector.js';
import {HostBridge, createHostWrappers} from './bridge.js';
import {Drawing, OverlayType} from './drawing.js';
import {GpsPosition} from './gps.js';
import {MapLayers, TILE_SIZE} from './layers.js';
import catalogue from '../generated/catalogue.json';
import {Copyright, CopyrightCollection} from './copyright.js';
import {createMapTypes, installCatalogueConstants, mapTypeConstants} from './maptypes.js';
import {formatCalculateResult} from './measure.js';
import {GoToMarker, SearchMarkers, UserMarkers} from './markers.js';
import {InfoWindow} from './overlays.js';

// Values the settings script normally provides; used for any it leaves out.
export const VPX_DEFAULTS = {
  map: null,
  GOOGLE_M_VER: '306',
  GOOGLE_H_VER: '306',
  GOOGLE_S_VER: '174',
  languageCode: 'zh-cn',
  mapsever: 'http://mt{0}.google.cn',
  bingMapsTilegeneration: '2727',
  GOOGLE_HD_VER: '',
  STYLE_PARAMS_URL: '',
  DEFAULT_MAPTYPE_INDEX: 4,
  DEFAULT_LATITUDE: 23.540307,
  DEFAULT_LONGITUDE: 111.772463,
  DEFAULT_ZOOM: 4,
  offlineMode: false,
  TILE_PATH: '',
  showCoordGrid: false,
  showCopyright: true,
  showAreaLabel: true,
  showResolutionMapScale: false,
  TILE_SIZE: 512,
  currentZoom: 4,
  overlayExists: false,
  coordGridExists: false,
  trafficTileLayerExists: false,
  copyrightNode: null,
  defaultIconName: 'MapMarker_AA.png',
  markerMinZoom: 0,
  markerClustererMaxZoom: 14,
  labelVisible: true,
  customPolygon: null,
  rulerPolyline: null,
  clearButton: null,
  drawingManager: null,
  marker: null,
  infowindow: null,
  tempMarkerCount: 0,
  markerClusterer: null,
  markerManager: null,
  navigationMarker: null,
  navigationCircle: null,
  previousPoint: null,
  totalDistance: 0,
};

const FULL_VIEW_CENTRE = [105.996094, 32.694866];

function applyDefaults(vpx) {
  for (const [key, value] of Object.entries(VPX_DEFAULTS)) if (vpx[key] === undefined) vpx[key] = value;
  for (const key of ['mapTypeIds', 'polylines']) if (!Array.isArray(vpx[key])) vpx[key] = [];
  if (!Array.isArray(vpx.sourceOverrides)) vpx.sourceOverrides = [];
  for (const key of ['copyrights', 'markers', 'pois', 'serviceKeys']) {
    if (typeof vpx[key] !== 'object' || vpx[key] === null) vpx[key] = {};
  }
  if (typeof vpx.polyOptions !== 'object' || vpx.polyOptions === null) {
    vpx.polyOptions = {strokeColor: '#009ad6', fillColor: '#009ad6', fillOpacity: 0.15, strokeWeight: 3,
      strokeOpacity: 0.85};
  }
  mapTypeConstants(catalogue).forEach((name, i) => {
    if (vpx[name] === undefined) vpx[name] = i;
  });
  installCatalogueConstants(vpx, catalogue);
}

function clampIndex(value, length) {
  const i = Number(value);
  return Number.isInteger(i) && i >= 0 && i < length ? i : 0;
}

class MapPage {
  constructor(win, vpx, host, variant = {}) {
    this.variant = variant;
    this.win = win;
    this.vpx = vpx;
    this.host = host;
    this.map = null;
    this.lastZoom = null;
  }

  initialize() {
    const vpx = this.vpx;
    const target = this.win.document.getElementById('map_canvas');
    const overviewLayer = new TileLayer();
    this.map = new Map({
      target,
      controls: defaultControls({attribution: false, rotate: false}).extend([
        new ScaleLine(),
        new OverviewMap({collapsed: true, layers: [overviewLayer], className: 'ol-overviewmap korvane-overview'}),
      ]),
      view: new View({
        center: fromLonLat([Number(vpx.DEFAULT_LONGITUDE), Number(vpx.DEFAULT_LATITUDE)]),
        zoom: Number(vpx.DEFAULT_ZOOM),
        constrainResolution: true,
        ...(this.variant.viewOptions ?? {}),
      }),
    });
    vpx.map = this.map;
    this.shapes = new VectorSource();
    this.map.addLayer(new VectorLayer({source: this.shapes, zIndex: 10}));
    this.infoWindow = new InfoWindow(this.map);
    vpx.infowindow = this.infoWindow;
    this.listen();
    this.host.hostMapZoomChangedEvent(Number(vpx.DEFAULT_ZOOM));
    this.lastZoom = Number(vpx.DEFAULT_ZOOM);

    const variant = this.variant;
    this.searchMarkers = new SearchMarkers(this, variant.searchMarkers);
    vpx.markerClusterer = this.searchMarkers;

    this.mapTypes = (this.variant.createMapTypes ?? createMapTypes)(vpx, catalogue, vpx.sourceOverrides);
    vpx.MAP_TYPES = this.mapTypes;
    vpx.mapTypeIds = this.mapTypes.map((t) => t.id);
    vpx.TILE_SIZE = TILE_SIZE;
    this.layers = new MapLayers(this.map, vpx, this.mapTypes);
    this.layers.setOverview(overviewLayer);
    const startIndex = (this.variant.startIndex ?? clampIndex)(vpx.DEFAULT_MAPTYPE_INDEX, this.mapTypes.length);
    this.layers.setMapType(this.mapTypes[startIndex]);
    if (vpx.showCoordGrid === true) this.layers.addCoordGrid();

    this.drawing = variant.createDrawing ? variant.createDrawing(this) : new Drawing(this);
    vpx.drawingManager = this.drawing;
    this.userMarkers = new UserMarkers(this, variant.userMarkers);
    vpx.markerManager = this.userMarkers;
    this.goTo = new GoToMarker(this, variant.goToMarker);
    this.gps = new GpsPosition(this);
    if (vpx.showCopyright === true) {
      this.layers.showCopyright(variant.copyrights?.(this.mapTypes), variant.copyrightClass);
    }
  }

  listen() {
    const map = this.map;
    const view = map.getView();
    map.on('moveend', () => {
      const zoom = Math.round(view.getZoom());
      if (zoom !== this.lastZoom) {
        this.lastZoom = zoom;
        this.host.hostMapZoomChangedEvent(zoom);
      }
      const size = map.getSize();
      if (size) {
        const [w, s, e, n] = transformExtent(view.calculateExtent(size), 'EPSG:3857', 'EPSG:4326');
        this.host.hostMapBoundsChangedEvent(`((${s}, ${w}), (${n}, ${e}))`);
      }
      const [lng, lat] = toLonLat(view.getCenter());
      this.host.hostMapCenterChangedEvent(lat, lng);
    });
    map.on('pointermove', (e) => {
      const [lng, lat] = toLonLat(e.coordinate);
      this.host.hostMapMousemoveEvent(lat, lng);
    });
    map.getViewport().addEventListener('contextmenu', (e) => {
      e.preventDefault();
      this.clearAllOverlays();
    });
  }

  changeMapType(id) {
    const text = String(id);
    const mapType = this.mapTypes.find((t) => t.id === text || t.constant === text) ??
      (/^\d+$/.test(text) ? this.mapTypes[Number(text)] : undefined);
    if (mapType) this.layers.setMapType(mapType);
  }

  setCenterAndZoom(lat, lng, zoom) {
    const view = this.map.getView();
    view.setCenter(fromLonLat([Number(lng), Number(lat)]));
    view.setZoom(Number(zoom));
  }

  clearAllOverlays() {
    const steps = [
      () => this.drawing.clearShapes(),
      () => this.goTo.clear(),
      () => this.searchMarkers.clear(),
      () => this.gps.clearTrack(),
      () => this.infoWindow.close(),
    ];
    for (const step of steps) {
      try {
        step();
      } catch (e) {
        // Clearing goes on with the next kind of overlay.
      }
    }
  }

  // A marker drawn with the tool bar becomes a new, temporary user marker.
  drawnMarker([lng, lat], minZoom = this.vpx.markerMinZoom) {
    const vpx = this.vpx;
    const id = Date.now();
    const name = '我的标记 ' + (this.userMarkers.count() + 1);
    vpx.tempMarkerCount += 1;
    const iconName = vpx.defaultIconName;
    const labelVisible = vpx.labelVisible;
    this.userMarkers.add(id, name, lat, lng, '', iconName, minZoom, true, false, labelVisible);
    this.host.hostMarkerCompletedEvent(id, lat, lng, name, '', iconName, minZoom, true, labelVisible);
  }
}

// Installs vpx defaults, the host wrappers and the global functions.
// A variant (the Baidu page) may give its own map types, start index, view options and
// extra functions.
export function installPage(win, variant = {}) {
  const vpx = win.vpx && typeof win.vpx === 'object' ? win.vpx : (win.vpx = {});
  applyDefaults(vpx);
  const bridge = new HostBridge();
  const host = createHostWrappers(bridge);
  Object.assign(win, host);
  bridge.connect(win);
  const page = new MapPage(win, vpx, host, variant);

  // Until initialize() has run, calls from the host do nothing.
  const when = (fn, fallback) => (...args) => {
    if (!page.map) return fallback;
    try {
      return fn(...args);
    } catch (e) {
      console.error(e);
      return fallback;
    }
  };
  const drawingManagerProxy = {
    setDrawingMode: when((mode) => page.drawing.setDrawingMode(mode)),
    getDrawingMode: when(() => page.drawing.getDrawingMode(), null),
    show: when(() => page.drawing.show()),
    hide: when(() => page.drawing.hide()),
    // Drawing starts as soon as a mode is chosen; open() shows the tool bar, close() ends drawing.
    open: when(() => page.drawing.show()),
    close: when(() => page.drawing.setDrawingMode(null)),
  };
  vpx.drawingManager = drawingManagerProxy;

  Object.assign(win, {
    // The attribution model, for scripts of the page.
    Copyright,
    CopyrightCollection,
    initialize: () => {
      if (page.map) return;
      page.initialize();
      vpx.drawingManager = drawingManagerProxy;
    },
    changeMapType: when((id) => page.changeMapType(id)),
    fullView: when(() => page.setCenterAndZoom(FULL_VIEW_CENTRE[1], FULL_VIEW_CENTRE[0], 4)),
    setCenterAndZoom: when((lat, lng, zoom) => page.setCenterAndZoom(lat, lng, zoom)),
    setOfflineMode: () => {
      vpx.offlineMode = true;
      if (page.map) page.layers.setOffline(true);
    },
    setOnlineMode: () => {
      vpx.offlineMode = false;
      if (page.map) page.layers.setOffline(false);
    },
    // The tile notice shown on the map, or "".
    tileNotice: () => (page.map ? page.layers.status.noticeShown() : ''),
    addCoordGrid: when(() => page.layers.addCoordGrid()),
    removeCoordGrid: when(() => {
      page.layers.removeLabelOverlay();
      page.layers.removeCoordGrid();
      page.layers.addLabelOverlay();
    }),
    addTrafficTileLayer: when(() => page.layers.addTrafficTileLayer()),
    removeTrafficTileLayer: when(() => page.layers.removeTrafficTileLayer()),
    // vpx.currentZoom is the settings script's value; the page never changes it.
    getCurrentZoom: () => vpx.currentZoom,
    formatCalculateResult: (value, isArea) => formatCalculateResult(Number(value), isArea === true,
      vpx.showAreaLabel === true),
    showBoundary: when((encoded) => page.drawing.showBoundary(encoded), false),
    showCurrentView: when(() => page.drawing.showCurrentView()),
    clearAllOverlays: when(() => page.clearAllOverlays()),
    addNewMarker: when((id, lat, lng, center, name, address, telephone, tag) =>
      page.searchMarkers.add(id, Number(lat), Number(lng), center === true, name ?? '', address ?? '',
        telephone ?? '', tag ?? '')),
    addMarker: when((lat, lng, zoom, title) => page.goTo.show(Number(lat), Number(lng), zoom, title)),
    addPOI: when((id, title, lat, lng, content, iconName, minZoom, isTemp, center, labelVisible) =>
      page.userMarkers.add(id, title ?? '', Number(lat), Number(lng), content ?? '', iconName ?? '', minZoom,
        isTemp === true, center === true, labelVisible)),
    deletePOIMarker: when((id) => page.userMarkers.remove(id)),
    deleteAllPOIMarkers: when(() => page.userMarkers.removeAll()),
    deleteTempPOIMarkers: when(() => page.userMarkers.removeTemporary()),
    getPOICount: () => (page.map ? page.userMarkers.count() : 0),
    addNavigationMarker: when((lat, lng, satellites, altitude, time, label) =>
      page.gps.add(lat, lng, satellites, altitude, time, label)),
    clearNavigationMarker: when(() => page.gps.clear()),
    showDrawingManager: when(() => page.drawing.show()),
    hideDrawingManager: when(() => page.drawing.hide()),
  });

  if (variant.functions) Object.assign(win, variant.functions(page, when));

  vpx.completeDrawing = when((type, coordinates, radiusMetres) =>
    page.drawing.completeDrawing(type, coordinates, radiusMetres));

  const google = (win.google = win.google || {});
  google.maps = google.maps || {};
  google.maps.drawing = google.maps.drawing || {};
  google.maps.drawing.OverlayType = OverlayType;
  return page;
}
