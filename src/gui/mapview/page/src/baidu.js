// Baidu maps on the page: Baidu's own Mercator (BD-09 degrees to Baidu Mercator metres with
// Baidu's published band tables, the same tables and evaluation order as the program's
// engine), its tile numbering (rows grow northward, negative west and south of 0,0), the
// tile addresses of the Baidu map types, and the tile sources that OpenLayers reprojects
// onto the page's view. Positions on this page are BD-09 degrees throughout.

import {addCoordinateTransforms, addProjection, fromLonLat, toLonLat} from 'ol/proj.js';
import Projection from 'ol/proj/Projection.js';
import TileImage from 'ol/source/TileImage.js';
import TileGrid from 'ol/tilegrid/TileGrid.js';
import {stringFormat} from './format.js';
import {OFFLINE_ROOT} from './maptypes.js';
import {boundaryOutline} from './baidushapes.js';
import {Copyright, CopyrightCollection} from './copyright.js';
import {decodePolyline} from './polyline.js';

const LAT_BANDS = [75, 60, 45, 30, 15, 0];
const MC_BANDS = [12890594.86, 8362377.87, 5591021, 3481989.83, 1678043.12, 0];

const LL2MC = [
  [-0.0015702102444, 111320.7020616939, 1704480524535203, -10338987376042340, 26112667856603880,
    -35149669176653700, 26595700718403920, -10725012454188240, 1800819912950474, 82.5],
  [0.0008277824516172526, 111320.7020463578, 647795574.6671607, -4082003173.641316, 10774905663.51142,
    -15171875531.51559, 12053065338.62167, -5124939663.577472, 913311935.9512032, 67.5],
  [0.00337398766765, 111320.7020202162, 4481351.045890365, -23393751.19931662, 79682215.47186455,
    -115964993.2797253, 97236711.15602145, -43661946.33752821, 8477230.501135234, 52.5],
  [0.00220636496208, 111320.7020209128, 51751.86112841131, 3796837.749470245, 992013.7397791013,
    -1221952.21711287, 1340652.697009075, -620943.6990984312, 144416.9293806241, 37.5],
  [-0.0003441963504368392, 111320.7020576856, 278.2353980772752, 2485758.690035394, 6070.750963243378,
    54821.18345352118, 9540.606633304236, -2710.55326746645, 1405.483844121726, 22.5],
  [-0.0003218135878613132, 111320.7020701615, 0.00369383431289, 823725.6402795718, 0.46104986909093,
    2351.343141331292, 1.58060784298199, 8.77738589078284, 0.37238884252424, 7.45],
];

const MC2LL = [
  [1.410526172116255e-8, 0.00000898305509648872, -1.9939833816331, 200.9824383106796, -187.2403703815547,
    91.6087516669843, -23.38765649603339, 2.57121317296198, -0.03801003308653, 17337981.2],
  [-7.435856389565537e-9, 0.000008983055097726239, -0.78625201886289, 96.32687599759846, -1.85204757529826,
    -59.36935905485877, 47.40033549296737, -16.50741931063887, 2.28786674699375, 10260144.86],
  [-3.030883460898826e-8, 0.00000898305509983578, 0.30071316287616, 59.74293618442277, 7.357984074871,
    -25.38371002664745, 13.45380521110908, -3.29883767235584, 0.32710905363475, 6856817.37],
  [-1.981981304930552e-8, 0.000008983055099779535, 0.03278182852591, 40.31678527705744, 0.65659298677277,
    -4.44255534477492, 0.85341911805263, 0.12923347998204, -0.04625736007561, 4482777.06],
  [3.09191371068437e-9, 0.000008983055096812155, 0.00006995724062, 23.10934304144901, -0.00023663490511,
    -0.6321817810242, -0.00663494467273, 0.03430082397953, -0.00466043876332, 2555164.4],
  [2.890871144776878e-9, 0.000008983055095805407, -3.068298e-8, 7.47137025468032, -0.00000353937994,
    -0.02145144861037, -0.00001234426596, 0.00010322952773, -0.00000323890364, 826088.5],
];

const MAX_LATITUDE = 74;
// Zoom at which one pixel is one Baidu Mercator metre; tiles are 256 = 2^8 pixels wide.
const NATIVE_ZOOM = 18;
const TILE_PIXELS_LOG2 = 8;
export const BAIDU_MIN_ZOOM = 3;
export const BAIDU_MAX_ZOOM = 19;
// The HD road map and the HD labels end one level earlier.
export const BAIDU_HD_MAX_ZOOM = 18;

// Powers as repeated products, in the engine's order, so that a position on a tile border
// falls on the same tile on the page and in a download.
function applyBand(c, inX, inY) {
  let x = c[0] + c[1] * Math.abs(inX);
  const t = Math.abs(inY) / c[9];
  let y = c[2];
  for (let k = 3; k <= 8; k++) {
    let term = c[k];
    for (let power = 0; power + 2 < k; power++) term *= t;
    y += term;
  }
  if (inX < 0) x = -x;
  if (inY < 0) y = -y;
  return [x, y];
}

function wrapLongitude(lng) {
  if (lng > 180) return lng - 360 * Math.ceil((lng - 180) / 360);
  if (lng < -180) return lng + 360 * Math.ceil((-180 - lng) / 360);
  return lng;
}

// BD-09 degrees to Baidu Mercator metres [x, y].
export function latLngToMercator(lat, lng) {
  const wrapped = wrapLongitude(lng);
  const clamped = Math.max(-MAX_LATITUDE, Math.min(MAX_LATITUDE, lat));
  let band = LAT_BANDS.length - 1;
  for (let i = 0; i < LAT_BANDS.length; i++) {
    if (Math.abs(clamped) >= LAT_BANDS[i]) {
      band = i;
      break;
    }
  }
  return applyBand(LL2MC[band], wrapped, clamped);
}

// Baidu Mercator metres to BD-09 degrees [lat, lng].
export function mercatorToLatLng(x, y) {
  let band = MC_BANDS.length - 1;
  for (let i = 0; i < MC_BANDS.length; i++) {
    if (Math.abs(y) >= MC_BANDS[i]) {
      band = i;
      break;
    }
  }
  const [lng, lat] = applyBand(MC2LL[band], x, y);
  return [lat, lng];
}

function floorToInt32(v) {
  const f = Math.floor(v);
  if (Number.isNaN(f)) return 0;
  return Math.max(-2147483648, Math.min(2147483647, f));
}

// The Baidu tile [x, y] holding a BD-09 position at a zoom level.
export function latLngToTile(lat, lng, zoom) {
  const [x, y] = latLngToMercator(lat, Math.max(-180, Math.min(180, lng)));
  const scale = 2 ** (zoom - NATIVE_ZOOM - TILE_PIXELS_LOG2);
  return [floorToInt32(x * scale), floorToInt32(y * scale)];
}

// South-west corner [lat, lng] of Baidu tile (x, y).
export function tileToLatLng(x, y, zoom) {
  const scale = 2 ** (NATIVE_ZOOM + TILE_PIXELS_LOG2 - zoom);
  return mercatorToLatLng(x * scale, y * scale);
}

// Server number of the road, imagery and label hosts: (|x + y| mod 4) + 1.
export function serverNumber(x, y) {
  return (Math.abs(x + y) % 4) + 1;
}

// Server number of the custom-style host: |x + y| mod 3.
export function styleServerNumber(x, y) {
  return Math.abs(x + y) % 3;
}

// Metres per pixel of Baidu's zoom levels 0..19, index = zoom.
export const BAIDU_RESOLUTIONS = Array.from({length: BAIDU_MAX_ZOOM + 1}, (v, z) => 2 ** (NATIVE_ZOOM - z));

export const BAIDU_PROJECTION_CODE = 'BAIDU:MERCATOR';
const WORLD = 2 ** 25;
let projection = null;

// Baidu Mercator as an OpenLayers projection, with its transforms to degrees and to the
// view's spherical Mercator. Registered once.
export function baiduProjection() {
  if (projection) return projection;
  projection = new Projection({code: BAIDU_PROJECTION_CODE, units: 'm', extent: [-WORLD, -WORLD, WORLD, WORLD]});
  addProjection(projection);
  const each = (fn) => (input, output, dimension = 2) => {
    const out = output || new Array(input.length);
    for (let i = 0; i + 1 < input.length; i += dimension) {
      const [a, b] = fn(input[i], input[i + 1]);
      out[i] = a;
      out[i + 1] = b;
    }
    return out;
  };
  const fromDegrees = each((lng, lat) => latLngToMercator(lat, lng));
  const toDegrees = each((x, y) => {
    const [lat, lng] = mercatorToLatLng(x, y);
    return [lng, lat];
  });
  addCoordinateTransforms('EPSG:4326', projection, fromDegrees, toDegrees);
  addCoordinateTransforms('EPSG:3857', projection,
    each((x, y) => {
      const [lng, lat] = toLonLat([x, y]);
      return latLngToMercator(lat, lng);
    }),
    each((x, y) => {
      const [lat, lng] = mercatorToLatLng(x, y);
      return fromLonLat([lng, lat]);
    }));
  return projection;
}

// The view's resolutions in spherical Mercator metres, one per Baidu zoom, so that a zoom of
// the view is the Baidu zoom and the tiles are drawn close to their own size.
export const VIEW_RESOLUTIONS = BAIDU_RESOLUTIONS.map((r) => r * (6378137 / 6378206.4));

let tileGrid = null;
function baiduTileGrid() {
  if (!tileGrid) {
    tileGrid = new TileGrid({origin: [0, 0], resolutions: BAIDU_RESOLUTIONS, tileSize: 256,
      extent: [-WORLD, -WORLD, WORLD, WORLD]});
  }
  return tileGrid;
}

// OpenLayers counts rows downward from the grid's origin; Baidu counts them upward.
export function baiduTileOf(olX, olY) {
  return [olX, -olY - 1];
}

// A tile source on Baidu's grid asking urlOf(x, y, z) with Baidu tile numbers; undefined means
// the tile is not requested. `watch` hears of every requested tile that loaded or failed.
export function baiduSource(urlOf, maxZoom, watch = null) {
  const source = new TileImage({
    projection: baiduProjection(),
    tileGrid: baiduTileGrid(),
    wrapX: false,
    tileUrlFunction: (coord) => {
      if (!coord) return undefined;
      const [x, y] = baiduTileOf(coord[1], coord[2]);
      return urlOf(x, y, coord[0]);
    },
  });
  if (watch) {
    source.on('tileloadend', () => watch.loaded());
    source.on('tileloaderror', (e) => watch.failed(e.tile.src_ || e.tile.key || ''));
  }
  return source;
}

const STYLES = ['light', 'dark', 'redalert', 'googlelite', 'grassgreen', 'midnight', 'pink', 'darkgreen',
  'bluish', 'grayscale', 'hardedge'];
const STYLE_CONSTANTS = STYLES.map((s) => 'BMAP_STYLE_' + s.toUpperCase());
// The page's map types by start index: each is also a global of the page, named like its id and
// holding it, so that the host's map-type texts ("vpx.map.setMapType(BMAP_SATELLITE_MAP);")
// switch the map inside the page.
export const BAIDU_MAP_TYPE_IDS = Object.freeze(['BMAP_NORMAL_MAP', 'BMAP_NORMAL_MAP_HD', 'BMAP_SATELLITE_MAP',
  'BMAP_HYBRID_MAP', 'BMAP_HYBRID_MAP_HD', 'BMAP_PERSPECTIVE_MAP', ...STYLE_CONSTANTS]);
export const BAIDU_3D_INDEX = 5;
export const BAIDU_3D_ID = BAIDU_MAP_TYPE_IDS[BAIDU_3D_INDEX];
export const BAIDU_3D_NOTICE = '百度三维图只能由百度自己的地图引擎绘制，这里显示街道图；三维图的瓦片仍可下载。';

// The map type of a start index: 0-16 as listed, the 3D view (5) as the road map, any other
// index the hard-edge style.
export function baiduMapTypeIndex(startIndex) {
  const i = Number(startIndex);
  if (i === BAIDU_3D_INDEX) return 0;
  return Number.isInteger(i) && i >= 0 && i <= 16 ? i : 16;
}

function withHost(source) {
  return (source.https ? 'https://' : 'http://') + source.host.replace('{s}', '{0}');
}

function offlinePath(folder, x, y, z, extension) {
  return folder ? `${OFFLINE_ROOT}${folder}/${z}/${x}/${y}${extension}` : undefined;
}

// The 17 Baidu map types of the page, by start index (index 5 keeps its place and draws the
// road map). Catalogue ordinals: 48 road, 49 imagery, 50 hybrid, 52-62 the styles.
// `overrides` are the user's host overrides (sources.json) of those ordinals.
export function createBaiduMapTypes(vpx, catalogue, overrides = []) {
  const sources = catalogue.sources.map((s) => ({...s}));
  for (const o of overrides) {
    const source = sources[o.ordinal];
    if (!source) continue;
    for (const key of ['host', 'https', 'overlayHost']) if (o[key] !== undefined) source[key] = o[key];
  }
  const src = (ordinal) => sources[ordinal] ?? {host: '', folder: ''};
  const labelHost = withHost(src(48));
  const imageHost = withHost(src(49));
  const styleHost = withHost(src(52));
  const pageHost = (name) => {
    const entry = vpx.pageHosts?.[name];
    return entry && typeof entry.host === 'string' && entry.host ? withHost(entry) : imageHost;
  };
  const roadImageHost = pageHost('baiduRoadImage');
  const labelImageHost = pageHost('baiduLabelImage');
  const road = (x, y, z) => stringFormat(`${labelHost}/onlinelabel/?qt=tile&x={1}&y={2}&z={3}&styles=pl&udt=` +
    vpx.normalUDT, serverNumber(x, y), x, y, z);
  const roadImage = (host, fm) => (x, y, z) => stringFormat(`${host}/it/u=x={1};y={2};z={3};v=${vpx.normalVer}` +
    `;type=web&fm=${fm}&udt=${vpx.normalUDT}`, serverNumber(x, y), x, y, z);
  const imagery = (x, y, z) => stringFormat(`${imageHost}/it/u=x={1};y={2};z={3};v=${vpx.satelliteVer}` +
    `;type=sate&fm=46&udt=${vpx.satelliteUDT}`, serverNumber(x, y), x, y, z);
  const imageryLabels = (x, y, z) => stringFormat(`${labelHost}/onlinelabel/?qt=tile&x={1}&y={2}&z={3}&v=` +
    `${vpx.satelliteStreetVer}&styles=sl&udt=${vpx.satelliteStreetUDT}`, serverNumber(x, y), x, y, z);
  const styled = (style) => (x, y, z) => stringFormat(`${styleHost}/customimage/tile?&x={1}&y={2}&z={3}` +
    `&customid=${style}&udt=${vpx.normalUDT}`, styleServerNumber(x, y), x, y, z);

  const type = (id, name, ordinal, online, maxZoom, overlayOnline = null) => ({
    id,
    constant: id,
    name,
    minZoom: BAIDU_MIN_ZOOM,
    maxZoom,
    folder: src(ordinal).folder,
    overlayFolder: src(ordinal).overlayFolder || '',
    extension: src(ordinal).extension || '.png',
    online,
    overlayOnline,
    keys: [],
    overlayKeys: [],
    copyright: '',
    makeSource: baiduSource,
    tileUrl: baiduTileUrl,
    overlayUrl: baiduOverlayUrl,
  });
  const [normal, normalHd, satellite, hybrid, hybridHd, perspective] = BAIDU_MAP_TYPE_IDS;
  const types = [
    type(normal, '百度地图', 48, road, BAIDU_MAX_ZOOM),
    type(normalHd, '百度地图', 48, roadImage(roadImageHost, 41), BAIDU_HD_MAX_ZOOM),
    type(satellite, '百度卫星', 49, imagery, BAIDU_MAX_ZOOM),
    type(hybrid, '百度混合', 50, imagery, BAIDU_MAX_ZOOM, imageryLabels),
    type(hybridHd, '百度混合', 50, imagery, BAIDU_HD_MAX_ZOOM, roadImage(labelImageHost, 43)),
    {...type(perspective, '百度三维', 48, road, BAIDU_MAX_ZOOM), notice: BAIDU_3D_NOTICE},
    ...STYLES.map((style, i) => type(STYLE_CONSTANTS[i], src(52 + i).name || style, 52 + i, styled(style),
      BAIDU_MAX_ZOOM)),
  ];
  return types.map((t, i) => ({...t, ordinal: i}));
}

function allowed(mapType, z) {
  return Number.isInteger(z) && z >= mapType.minZoom && z <= mapType.maxZoom;
}

// Address of a base tile by Baidu numbers: online, or the downloaded file in offline mode.
export function baiduTileUrl(mapType, x, y, z, {offline = false} = {}) {
  if (!allowed(mapType, z)) return undefined;
  if (offline) return offlinePath(mapType.folder, x, y, z, mapType.extension);
  return mapType.online(x, y, z);
}

// Address of a label tile by Baidu numbers, or undefined when the map type has no labels.
export function baiduOverlayUrl(mapType, x, y, z, {offline = false} = {}) {
  if (typeof mapType.overlayOnline !== 'function' || !allowed(mapType, z)) return undefined;
  if (offline) return offlinePath(mapType.overlayFolder, x, y, z, '.png');
  return mapType.overlayOnline(x, y, z);
}

// "x,y" of the Baidu tile holding a BD-09 position, as the program's engine computes it.
export function latlngToTileText(lat, lng, zoom) {
  const [x, y] = latLngToTile(Number(lat), Number(lng), Number(zoom));
  return `${x},${y}`;
}

// "lat,lng" of the north-west corner of a Baidu tile given as "x,y". Rows grow northward, so
// the north edge of row y is the south edge of row y + 1.
export function tileToLatlngText(tile, zoom) {
  const [x, y] = String(tile).split(',').map((v) => Number.parseInt(v, 10));
  if (!Number.isInteger(x) || !Number.isInteger(y)) return '';
  const [lat, lng] = tileToLatLng(x, y + 1, Number(zoom));
  return `${lat},${lng}`;
}

// Whether an outline is drawn on the Baidu page: two points stand for a rectangle (four
// corners); an outline of three points or fewer is not drawn.
export function baiduBoundaryShown(encoded) {
  try {
    return boundaryOutline(decodePolyline(String(encoded ?? ''))) !== null;
  } catch (e) {
    return false;
  }
}

// Baidu's credit line, valid over China and its neighbours from every zoom.
export const BAIDU_CREDIT = '© 百度地图';
const BAIDU_CREDIT_BOUNDS = [[7.9818, 66.39082], [55.66005, 140.0536]];

// The attribution of every Baidu map type: the one credit line, without a prefix.
export function baiduCopyrights(mapTypes) {
  const collections = {};
  for (const t of mapTypes) {
    const c = new CopyrightCollection('');
    c.addCopyright(new Copyright(1, BAIDU_CREDIT_BOUNDS, 0, BAIDU_CREDIT));
    collections[t.id] = c;
  }
  return collections;
}

// Said when live traffic is asked for on a Baidu map: the traffic tiles the page knows are
// numbered on another grid and would not line up.
export const BAIDU_TRAFFIC_NOTICE = '百度地图上不显示实时路况：现有路况图层与百度坐标对不齐。';
