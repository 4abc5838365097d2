// The Baidu page: the main map page with Baidu's map types drawn on Baidu's own tile grid and
// the Baidu page's extra functions.
import {fromLonLat} from 'ol/proj.js';
import {
  BAIDU_3D_ID,
  BAIDU_3D_INDEX,
  BAIDU_3D_NOTICE,
  BAIDU_MAP_TYPE_IDS,
  BAIDU_TRAFFIC_NOTICE,
  VIEW_RESOLUTIONS,
  baiduCopyrights,
  baiduMapTypeIndex,
  createBaiduMapTypes,
  latlngToTileText,
  tileToLatlngText,
} from './baidu.js';
import {BaiduDrawing} from './baidudrawing.js';
import {OverlayType} from './drawing.js';
import {installPage} from './page.js';

// Defaults of the Baidu settings script, for any value the host leaves out.
const BAIDU_DEFAULTS = {
  DEFAULT_LATITUDE: 36.81574,
  DEFAULT_LONGITUDE: 110.95417,
  DEFAULT_ZOOM: 5,
  DEFAULT_MAPTYPE_INDEX: 0,
  showCopyright: false,
  normalUDT: '20140522',
  normalVer: '024',
  satelliteUDT: '20140117',
  satelliteVer: '009',
  satelliteStreetUDT: '20140522',
  satelliteStreetVer: '024',
};

export function installBaiduPage(win) {
  const vpx = win.vpx && typeof win.vpx === 'object' ? win.vpx : (win.vpx = {});
  for (const [key, value] of Object.entries(BAIDU_DEFAULTS)) if (vpx[key] === undefined) vpx[key] = value;
  // The 3D view is drawn as the road map, centred where the 3D tiles exist.
  const is3d = Number(vpx.DEFAULT_MAPTYPE_INDEX) === BAIDU_3D_INDEX;
  if (is3d) {
    vpx.DEFAULT_LONGITUDE = 116.4035;
    vpx.DEFAULT_LATITUDE = 39.915;
    vpx.DEFAULT_ZOOM = 16;
  }
  // Shapes take the Baidu page's own style.
  if (vpx.styleOptions && typeof vpx.styleOptions === 'object') vpx.polyOptions = {...vpx.styleOptions};
  // The map types under the names the host's map-type texts use.
  for (const id of BAIDU_MAP_TYPE_IDS) win[id] = id;
  // The drawing modes under the names the host uses on this page.
  Object.assign(win, {
    BMAP_DRAWING_MARKER: OverlayType.MARKER,
    BMAP_DRAWING_POLYLINE: OverlayType.POLYLINE,
    BMAP_DRAWING_CIRCLE: OverlayType.CIRCLE,
    BMAP_DRAWING_POLYGON: OverlayType.POLYGON,
    BMAP_DRAWING_RECTANGLE: OverlayType.RECTANGLE,
  });
  const page = installPage(win, {
    createMapTypes: createBaiduMapTypes,
    startIndex: (index) => baiduMapTypeIndex(index),
    viewOptions: {resolutions: VIEW_RESOLUTIONS},
    // Marker, line, polygon and rectangle: no circle on the Baidu page.
    hiddenTools: ['circle'],
    createDrawing: (p) => new BaiduDrawing(p),
    // Result markers: a 15 x 41 icon raised by 10 pixels, their window 20 pixels above it, and
    // no click report.
    searchMarkers: {iconSize: [15, 41], iconOffset: [0, -10], windowOffsetY: -71, reportClick: false,
      openWhenCentred: false},
    // User markers: 32 x 32 icons, red names beside them, shown at every zoom.
    userMarkers: {iconSize: 32, labelClass: 'korvane-baidu-label', minZoomHides: false, centreZoom: 16},
    goToMarker: {iconSize: 32},
    copyrights: baiduCopyrights,
    copyrightClass: 'korvane-baidu-copyright',
    functions: (p, when) => ({
      showBoundary: when((encoded) => p.drawing.showBoundary(encoded), false),
      latlngToTile: (lat, lng, zoom) => latlngToTileText(lat, lng, zoom),
      tileToLatlng: (tile, zoom) => tileToLatlngText(tile, zoom),
      // The go-to marker: everything clearable goes, the view takes the given zoom, and the
      // marker's tooltip is its position; a title is not used.
      addMarker: when((lat, lng, zoom) => {
        const at = [Number(lng), Number(lat)];
        p.clearAllOverlays();
        const view = p.map.getView();
        view.setCenter(fromLonLat(at));
        if (Number.isFinite(Number(zoom))) view.setZoom(Number(zoom));
        p.goTo.show(at[1], at[0], 0, at[1].toFixed(8) + ',' + at[0].toFixed(8));
      }),
      // The Baidu page has no coordinate grid and no GPS position.
      addCoordGrid: () => {},
      removeCoordGrid: () => {},
      addNavigationMarker: () => {},
      clearNavigationMarker: () => {},
      // No traffic tiles line up with Baidu's grid: the user is told so instead.
      addTrafficTileLayer: when(() => {
        p.layers.status.showNotice(BAIDU_TRAFFIC_NOTICE);
        vpx.hasTrafficTileLayer = false;
      }),
      removeTrafficTileLayer: when(() => {
        if (p.layers.status.noticeShown() === BAIDU_TRAFFIC_NOTICE) p.layers.status.hideNotice();
        vpx.hasTrafficTileLayer = false;
      }),
    }),
  });
  const initialize = win.initialize;
  win.initialize = () => {
    initialize();
    if (!page.map) return;
    if (is3d) page.layers.status.showNotice(BAIDU_3D_NOTICE);
    // The host switches between Baidu map types inside the page: the view, the shapes and the
    // markers stay as they are.
    page.map.setMapType = (id) => switchMapType(page, id);
    // The 3D view is drawn as the road map, which needs no city.
    page.map.setCurrentCity = () => {};
  };
  return page;
}

function switchMapType(page, id) {
  const mapType = page.mapTypes.find((t) => t.id === String(id));
  if (!mapType) return;
  // A new map type starts without a notice; the 3D view says what it shows instead.
  page.layers.setMapType(mapType);
  if (mapType.id === BAIDU_3D_ID) page.layers.status.showNotice(BAIDU_3D_NOTICE);
}
