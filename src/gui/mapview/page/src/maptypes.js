// The 48 map types of the page: online URL templates, zoom ranges, download
// folders for offline viewing and attribution lines. Ordinals equal the
// program's map type numbers 0-47.

import {stringFormat} from './format.js';
import {
  flipY,
  isInsideWorld,
  mercatorBox,
  navInfoPath,
  nightLightsPath,
  quadkey,
  tencentPath,
} from './tilepaths.js';

// Offline tiles come from the host's scheme, served from the download folder.
export const OFFLINE_ROOT = 'korvane-tile://cache/';

// Hosts only the page uses; every other host comes from the catalogue.
const TIANDITU_SECOND_HOST = 'http://t{0}.tianditu.com';
const TENCENT_RENDER_HOST = 'http://rt{0}.map.gtimg.com';
const BING_ECN_HOST = 'http://ecn.t{0}.tiles.virtualearth.net';
const NIGHT_LIGHTS_HOST = 'http://www.nasa.gov';
const TRAFFIC_TEMPLATE =
  'http://tm.amap.com/trafficengine/mapabc/traffictile?v=1.0&t=1&zoom={0}&x={1}&y={2}';

// The page's named constants, from the catalogue: vpx.NOKIA_TOKES, vpx.STYLEMAP_NOLABEL and
// vpx.ARCGIS_URL.
export function installCatalogueConstants(vpx, catalogue) {
  for (const [name, value] of Object.entries(catalogue.constants)) {
    vpx[name] = Array.isArray(value) ? [...value] : value;
  }
}

// The catalogue's sources of this page (ordinals 0-47) with the user's host overrides
// (sources.json: host, https, overlayHost per ordinal) applied.
export function pageSources(catalogue, overrides = []) {
  const sources = catalogue.sources.slice(0, catalogue.pageMapTypeCount).map((s) => ({...s}));
  for (const o of overrides) {
    const source = sources[o.ordinal];
    if (!source) continue;
    for (const key of ['host', 'https', 'overlayHost']) if (o[key] !== undefined) source[key] = o[key];
  }
  return sources;
}

// The vpx constant of each map type, in ordinal order.
export function mapTypeConstants(catalogue) {
  return catalogue.sources.slice(0, catalogue.pageMapTypeCount).map((s) => s.constant);
}

// A random integer lo..hi, both included.
export function randomDigit(lo, hi) {
  return lo + Math.floor(Math.random() * (hi - lo + 1));
}

function withScheme(host) {
  return /^[a-z][a-z0-9+.-]*:\/\//i.test(host) ? host : 'http://' + host;
}

// A catalogue host as a page host pattern: scheme, and "{0}" for the server number.
function catalogueHost(source, field = 'host') {
  return (source.https ? 'https://' : 'http://') + source[field].replace('{s}', '{0}');
}

// An online tile function from a template and its placeholder values.
function tpl(template, args) {
  return (x, y, z, rand) => {
    const values = args(x, y, z, rand);
    return values === undefined ? undefined : stringFormat(template, ...values);
  };
}

const digitXYZ = (lo, hi) => (x, y, z, rand) => [rand(lo, hi), x, y, z];
const digitZXFlippedY = (lo, hi) => (x, y, z, rand) => [rand(lo, hi), z, x, flipY(y, z)];
const plainXYZ = (x, y, z) => [x, y, z];
const plainZYX = (x, y, z) => [z, y, x];

// Builds the table from the catalogue and the settings; versions, language and hosts are fixed
// into the templates here, so a change takes a page reload. The named constants are read from
// vpx (installCatalogueConstants).
export function createMapTypes(vpx, catalogue, overrides = []) {
  const sources = pageSources(catalogue, overrides);
  const host = (i) => catalogueHost(sources[i]);
  const NOKIA_TOKES = vpx.NOKIA_TOKES;
  const STYLEMAP_NOLABEL = vpx.STYLEMAP_NOLABEL;
  const ARCGIS_URL = vpx.ARCGIS_URL;
  const M = vpx.GOOGLE_M_VER;
  const H = vpx.GOOGLE_H_VER;
  const S = vpx.GOOGLE_S_VER;
  const HD = vpx.GOOGLE_HD_VER || '';
  const STYLE = vpx.STYLE_PARAMS_URL || '';
  const lang = vpx.languageCode;
  const google = withScheme(vpx.mapsever);
  const chinaGoogle = host(5);
  const keys = vpx.serviceKeys || {};
  const tk = keys.TiandituKey ? '&tk=' + encodeURIComponent(keys.TiandituKey) : '';
  const bingGeneration = vpx.bingMapsTilegeneration;

  const amapRoad = (i, lang2) =>
    tpl(`${host(i)}/appmaptile?x={1}&y={2}&z={3}&lang=${lang2}&size=1&scale=1&style=8`, digitXYZ(1, 4));
  const googleDigits = digitXYZ(0, 3);
  const googleLabels = tpl(
    `${google}/vt/imgtp=png32&lyrs=h@${H}&hl=${lang}&gl=cn&src=app&x={1}&y={2}&z={3}&s=Galileo${HD}`,
    googleDigits);
  const annotation = (i, lo, hi) =>
    tpl(`${catalogueHost(sources[i], 'overlayHost')}/DataServer?T=cia_w&x={1}&y={2}&l={3}${tk}`, digitXYZ(lo, hi));
  const tianditu = (i, layer) =>
    tpl(`${host(i)}/DataServer?T=${layer}&x={1}&y={2}&l={3}${tk}`, digitXYZ(0, 6));
  const nokia = (i) =>
    tpl(
      `${host(i)}/maptile/2.1/maptile/newest/{1}.day/{2}/{3}/{4}/256/png8?lg=CHI` +
        `&app_id=${encodeURIComponent(keys.NokiaAppId || '')}&token=${encodeURIComponent(keys.NokiaToken || '')}`,
      (x, y, z, rand) => [rand(1, 4), NOKIA_TOKES[i - 19], z, x, y]);
  const bing = (base, path) => tpl(base + path, (x, y, z, rand) => [rand(0, 3), quadkey(x, y, z), bingGeneration]);
  const arcgis = (service) => tpl(`${ARCGIS_URL}${service}/MapServer/tile/{0}/{1}/{2}`, plainZYX);
  const topomapper = (path) =>
    tpl(`${host(41)}${path}&BBOX={0}&WIDTH=256&HEIGHT=256`, (x, y, z) => [mercatorBox(x, y, z)]);
  const topoQuery =
    'FORMAT=image%2Fjpeg&SERVICE=WMS&VERSION=1.1.1&REQUEST=GetMap&STYLES=&SRS=EPSG%3A900913';
  const tencentRender = (style) =>
    tpl(`${TENCENT_RENDER_HOST}/realtimerender?z={1}&x={2}&y={3}&type=vector&style=${style}`, digitZXFlippedY(0, 3));
  const tencentTiles = (i, folder) =>
    tpl(`${host(i)}/${folder}/{1}.jpg`, (x, y, z, rand) => {
      const path = tencentPath(x, y, z);
      return path === undefined ? undefined : [rand(0, 3), path];
    });
  const navInfo = (i, path) => tpl(`${host(i)}${path}`, (x, y, z) => [navInfoPath(x, y, z)]);

  // The online tile and online label-overlay functions of each map type, in ordinal order.
  const online = [
    [amapRoad(0, 'zh_cn'), null],
    [amapRoad(1, 'en'), null],
    [amapRoad(2, 'zh_en'), null],
    [tpl(`${host(3)}/appmaptile?x={1}&y={2}&z={3}&style=6`, digitXYZ(1, 4)), null],
    [tpl(`${host(4)}/appmaptile?x={1}&y={2}&z={3}&style=6`, digitXYZ(1, 4)),
      tpl(`${host(4)}/appmaptile?lang=zh_cn&size=1&scale=1&style=8&x={1}&y={2}&z={3}`, digitXYZ(1, 4))],
    [tpl(`${google}/vt/lyrs=m@${M}&hl=${lang}&gl=CN&src=app&x={1}&y={2}&z={3}&s=Galileo${HD}${STYLE}`,
      googleDigits), null],
    [tpl(`${google}/vt/lyrs=s@${S}&hl=${lang}&gl=CN&x={1}&y={2}&z={3}&s=Galileo${HD}`, googleDigits), null],
    [tpl(`${host(7)}/kh/v=${S}&x={1}&y={2}&z={3}&s=Galileo`, googleDigits),
      (x, y, z, rand) => (z < 10 ? googleLabels : annotation(7, 0, 3))(x, y, z, rand)],
    [tpl(`${google}/vt/lyrs=s@${S},h@${H}&hl=${lang}&gl=CN&src=app&x={1}&y={2}&z={3}&s=Galileo${HD}${STYLE}`,
      googleDigits), null],
    [tpl(`${google}/vt/lyrs=t@132,r@${M}&hl=${lang}&gl=CN&src=app&x={1}&y={2}&z={3}&s=Gali${HD}${STYLE}`,
      googleDigits), null],
    [tpl(`${chinaGoogle}/vt/lyrs=m@${M}&hl=zh-CN&gl=CN&src=app&x={1}&y={2}&z={3}&s=Galileo` +
      `${STYLEMAP_NOLABEL}${HD}`, googleDigits), null],
    [tpl(`${google}/vt/lyrs=s@${S}&hl=${lang}&gl=cn&src=app&x={1}&y={2}&z={3}&s=Galileo${HD}`, googleDigits),
      tpl(`${google}/vt/imgtp=png32&lyrs=h@${H}&hl=${lang}&gl=cn&src=app&x={1}&y={2}&z={3}&s=Galil` +
        `${STYLEMAP_NOLABEL}${HD}`, googleDigits)],
    [tpl(`${google}/vt/lyrs=t@132,r@${M}&hl=${lang}&gl=cn&src=app&x={1}&y={2}&z={3}&s=Gali` +
      `${STYLEMAP_NOLABEL}${HD}`, googleDigits), null],
    [tencentRender(0), null],
    [tencentTiles(14, 'sateTiles'), null],
    [tencentTiles(15, 'sateTiles'), tencentRender(2)],
    [tencentTiles(16, 'demTiles'), tencentRender(1)],
    [tpl(`${host(17)}/get_png?v=v6&x={0}&y={1}&z={2}`, plainXYZ), null],
    [tpl(`${host(18)}/tile?style=7&size=1&scale=1&x={1}&y={2}&z={3}&vendorkey=` +
      encodeURIComponent(keys.AppleVendorKey || '') + '&v=203', digitXYZ(1, 4)), null],
    [nokia(19), null],
    [nokia(20), null],
    [nokia(21), null],
    [nokia(22), null],
    [bing(host(23), '/tiles/r{1}.png?g={2}&mkt=zh-cn&n=z'), null],
    [bing(BING_ECN_HOST, '/tiles/r{1}.png?g={2}&mkt=en&n=z'), null],
    [tpl(`${host(25)}/comp/ch/{1}?mkt=zh-tw&ur=HK&it=G,VE,BX,L,LA&shading=hill&og=69&n=z`,
      (x, y, z, rand) => [rand(0, 3), quadkey(x, y, z)]), null],
    [bing(BING_ECN_HOST, '/tiles/a{1}.jpeg?g={2}&mkt=en&n=z'), null],
    [bing(BING_ECN_HOST, '/tiles/a{1}.jpeg?g={2}&mkt=en&n=z'), annotation(27, 0, 3)],
    [tpl(`${host(28)}/FileService/image?map=quanguo&type=web&x={0}&y={1}&z={2}`, plainXYZ), null],
    [tpl(`${host(29)}/SE_PIR?desc=emgutm&uid=smartearth&x={0}&y={1}&lev={2}`, plainXYZ), null],
    [arcgis('ChinaOnlineCommunity'), null],
    [arcgis('ChinaOnlineStreetColor'), null],
    [arcgis('ChinaOnlineStreetWarm'), null],
    [arcgis('ChinaOnlineStreetCold'), null],
    [arcgis('ChinaOnlineStreetGray'), null],
    [arcgis('ChinaOnlineCommunityENG'), null],
    [tpl(`${host(36)}/ArcGIS/rest/services/World_Imagery/MapServer/tile/{0}/{1}/{2}`, plainZYX), null],
    [tianditu(37, 'vec_w'), tianditu(37, 'cva_w')],
    [tianditu(38, 'img_w'), null],
    [tianditu(39, 'img_w'), annotation(39, 0, 6)],
    [tpl(`${TIANDITU_SECOND_HOST}/DataServer?T=ter_w&X={1}&Y={2}&L={3}${tk}`, digitXYZ(0, 6)),
      tpl(`${TIANDITU_SECOND_HOST}/DataServer?T=cta_w&X={1}&Y={2}&L={3}${tk}`, digitXYZ(0, 6))],
    [topomapper(`/cgi-bin/tilecache-2.11b/tilecache.py?LAYERS=topomapper_gmerc&${topoQuery}`), null],
    [topomapper(`/cgi-bin/tilecache-2.10/tilecache.py?LAYERS=relief_physical_z&${topoQuery}`), null],
    [tpl(`${host(43)}/tile.c?l=Na&m=o&z={1}&x={2}&y={3}`, (x, y, z) => [1, z, x, y]),
      tpl(`${catalogueHost(sources[43], 'overlayHost')}/r2/sp.dll?cmd=112&scode=11111111&z={0}&x={1}&y={2}`,
        (x, y, z) => [z, x, y])],
    [tpl(`${host(44)}/{1}/{2}/{3}.png`, (x, y, z, rand) => [['a', 'b', 'c'][rand(0, 2)], z, x, y]), null],
    [(x, y, z) => NIGHT_LIGHTS_HOST + nightLightsPath(x, y, z),
      tpl(`${chinaGoogle}/vt?lyrs=m@${M}&hl=${lang}&x={1}&y={2}&z={3}&s=Gal&apistyle=s.t%3A3%7Cp.v%3Aoff` +
        '%2Cs.t%3A4%7Cp.v%3Aoff%2Cs.t%3A2%7Cp.v%3Aoff%2Cs.t%3A6%7Cp.v%3Aoff%2Cs.t%3A21%7Cp.v%3Aoff' +
        '&style=4,37%7Csmartmaps', googleDigits)],
    [navInfo(46, '/vi/{0}.png'), null],
    [navInfo(47, '/vis/{0}.jpg'), navInfo(47, '/vis2/{0}.png')],
  ];

  // The provider keys each map type's base and label addresses carry.
  const apple = ['AppleVendorKey'];
  const here = ['NokiaAppId', 'NokiaToken'];
  const tdt = ['TiandituKey'];
  const baseKeys = {18: apple, 19: here, 20: here, 21: here, 22: here, 37: tdt, 38: tdt, 39: tdt, 40: tdt};
  const overlayKeys = {7: tdt, 27: tdt, 37: tdt, 39: tdt, 40: tdt};

  return sources.map((source, i) => ({
    ordinal: i,
    id: source.id,
    constant: source.constant,
    name: source.name,
    minZoom: source.minZoom,
    maxZoom: source.maxZoom,
    folder: source.folder,
    overlayFolder: source.overlayFolder,
    extension: source.extension,
    online: online[i][0],
    overlayOnline: online[i][1],
    keys: baseKeys[i] ?? [],
    overlayKeys: overlayKeys[i] ?? [],
    copyright: source.copyright,
  }));
}


// True for the map types that show a label overlay above the base tiles.
export function hasLabelOverlay(mapType) {
  return typeof mapType.overlayOnline === 'function';
}

function offlineLocation(folder, x, y, z, extension) {
  return folder ? `${OFFLINE_ROOT}${folder}/${z}/${x}/${y}${extension}` : undefined;
}

function tileAllowed(mapType, x, y, z) {
  return isInsideWorld(x, y, z) && z >= mapType.minZoom && z <= mapType.maxZoom;
}

// URL of a base tile, or undefined when the tile is not requested.
export function baseTileUrl(mapType, x, y, z, {offline = false, rand = randomDigit} = {}) {
  if (!tileAllowed(mapType, x, y, z)) return undefined;
  if (offline) return offlineLocation(mapType.folder, x, y, z, mapType.extension);
  return mapType.online(x, y, z, rand);
}

// URL of a label-overlay tile, or undefined.
export function overlayTileUrl(mapType, x, y, z, {offline = false, rand = randomDigit} = {}) {
  if (!hasLabelOverlay(mapType) || !tileAllowed(mapType, x, y, z)) return undefined;
  if (offline) return offlineLocation(mapType.overlayFolder, x, y, z, '.png');
  return mapType.overlayOnline(x, y, z, rand);
}

// Live traffic tiles exist for zooms 7-17 only and are always online.
export function trafficTileUrl(x, y, z) {
  if (!isInsideWorld(x, y, z) || z < 7 || z > 17) return undefined;
  return stringFormat(TRAFFIC_TEMPLATE, 17 - z, x, y);
}
