// The Baidu page: the main map page with Baidu's map types drawn on Baidu's own tile grid and
// the Baidu page's extra functions.
import {
  BAIDU_3D_INDEX,
  BAIDU_3D_NOTICE,
  VIEW_RESOLUTIONS,
  baiduBoundaryShown,
  baiduMapTypeIndex,
  createBaiduMapTypes,
  latlngToTileText,
  tileToLatlngText,
} from './baidu.js';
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
  const page = installPage(win, {
    createMapTypes: createBaiduMapTypes,
    startIndex: (index) => baiduMapTypeIndex(index),
    viewOptions: {resolutions: VIEW_RESOLUTIONS},
    // Marker, line, polygon and rectangle: no circle on the Baidu page.
    hiddenTools: ['circle'],
    functions: (p, when) => ({
      showBoundary: when((encoded) => {
        if (!baiduBoundaryShown(encoded)) {
          p.clearAllOverlays();
          return false;
        }
        return p.drawing.showBoundary(encoded);
      }, false),
      latlngToTile: (lat, lng, zoom) => latlngToTileText(lat, lng, zoom),
      tileToLatlng: (tile, zoom) => tileToLatlngText(tile, zoom),
      // The Baidu page has no coordinate grid and no GPS position.
      addCoordGrid: () => {},
      removeCoordGrid: () => {},
      addNavigationMarker: () => {},
      clearNavigationMarker: () => {},
      addTrafficTileLayer: when(() => {
        p.layers.addTrafficTileLayer();
        vpx.hasTrafficTileLayer = true;
      }),
      removeTrafficTileLayer: when(() => {
        p.layers.removeTrafficTileLayer();
        vpx.hasTrafficTileLayer = false;
      }),
    }),
  });
  const initialize = win.initialize;
  win.initialize = () => {
    initialize();
    if (is3d && page.layers) page.layers.status.showNotice(BAIDU_3D_NOTICE);
  };
  return page;
}
