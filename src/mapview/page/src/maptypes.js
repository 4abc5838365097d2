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

// Google style suffix that hides labels.
export const STYLEMAP_NOLABEL = '&apistyle=s.e%3Al%7Cp.v%3Aoff&style=47,37%7Csmartmaps';
export const NOKIA_TOKES = ['normal', 'satellite', 'hybrid', 'terrain'];
export const ARCGIS_URL = 'http://map.geoq.cn/ArcGIS/rest/services/';

const CHINA_GOOGLE_HOST = 'http://mt{0}.google.cn';
const TIANDITU_HOST = 'http://t{0}.tianditu.gov.cn';
const TIANDITU_SECOND_HOST = 'http://t{0}.tianditu.com';
const AMAP_ROAD_HOST = 'http://webrd0{0}.is.autonavi.com';
const AMAP_IMAGE_HOST = 'http://webst0{0}.is.autonavi.com';
const TENCENT_RENDER_HOST = 'http://rt{0}.map.gtimg.com';
const TENCENT_TILE_HOST = 'http://p{0}.map.gtimg.com';
const TRAFFIC_TEMPLATE =
  'http://tm.amap.com/trafficengine/mapabc/traffictile?v=1.0&t=1&zoom={0}&x={1}&y={2}';

// The vpx constant of each map type, in ordinal order.
export const MAP_TYPE_CONSTANTS = [
  'MAPABC_ROAD', 'MAPABC_ROAD_EN', 'MAPABC_ROAD_ZH_EN', 'MAPABC_SATELLITE', 'MAPABC_HYBRID',
  'GOOGLE_ROAD', 'GOOGLE_SATELLITE', 'GOOGLE_SATELLITE_EN', 'GOOGLE_HYBRID', 'GOOGLE_TERRAIN',
  'GOOGLE_ROAD_NOLABEL', 'GOOGLE_HYBRID_NOLABEL', 'GOOGLE_TERRAIN_NOLABEL',
  'SOSO_ROAD', 'SOSO_SATELLITE', 'SOSO_HYBRID', 'SOSO_TERRAIN', 'YAHOO_ROAD', 'YAHOO_SATELLITE',
  'NOKIA_ROAD', 'NOKIA_SATELLITE', 'NOKIA_HYBRID', 'NOKIA_TERRAIN',
  'BING_ROAD_CN', 'BING_ROAD', 'BING_ROAD_TW', 'BING_SATELLITE', 'BING_HYBRID',
  'SUPERMAP_ROAD', 'SMARTEARTH_ROAD', 'ARCGIS_Community', 'ARCGIS_StreetColor', 'ARCGIS_StreetWarm',
  'ARCGIS_StreetCold', 'ARCGIS_StreetGray', 'ARCGIS_CommunityENG', 'ARCGIS_SATELLITE',
  'TDT_ROAD', 'TDT_SATELLITE', 'TDT_HYBRID', 'TDT_TERRAIN', 'TOPOMAPPER_TERRAIN', 'PhysicalRelief',
  'SHIPXY', 'OSM_ROAD', 'EARTH_NIGHT', 'NAVINFO_ROAD', 'NAVINFO_HYBRID',
];

// Ordinals whose downloaded base tiles are JPEG; every other type and every
// label overlay is PNG.
const JPEG_ORDINALS = new Set([3, 4, 6, 7, 8, 9, 11, 12, 14, 15, 16, 26, 27, 36, 38, 39, 40, 41, 42, 43, 45, 47]);

// A random integer lo..hi, both included.
export function randomDigit(lo, hi) {
  return lo + Math.floor(Math.random() * (hi - lo + 1));
}

function withScheme(host) {
  return /^[a-z][a-z0-9+.-]*:\/\//i.test(host) ? host : 'http://' + host;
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

// Builds the table from the settings script's values; versions, language and
// hosts are fixed into the templates here, so a change takes a page reload.
export function createMapTypes(vpx) {
  const M = vpx.GOOGLE_M_VER;
  const H = vpx.GOOGLE_H_VER;
  const S = vpx.GOOGLE_S_VER;
  const HD = vpx.GOOGLE_HD_VER || '';
  const STYLE = vpx.STYLE_PARAMS_URL || '';
  const lang = vpx.languageCode;
  const google = withScheme(vpx.mapsever);
  const keys = vpx.serviceKeys || {};
  const tk = keys.TiandituKey ? '&tk=' + encodeURIComponent(keys.TiandituKey) : '';
  const bingGeneration = vpx.bingMapsTilegeneration;

  const amapRoad = (lang2) =>
    tpl(`${AMAP_ROAD_HOST}/appmaptile?x={1}&y={2}&z={3}&lang=${lang2}&size=1&scale=1&style=8`, digitXYZ(1, 4));
  const googleDigits = digitXYZ(0, 3);
  const googleLabels = tpl(
    `${google}/vt/imgtp=png32&lyrs=h@${H}&hl=${lang}&gl=cn&src=app&x={1}&y={2}&z={3}&s=Galileo${HD}`,
    googleDigits);
  const tiandituAnnotation = (lo, hi) =>
    tpl(`${TIANDITU_HOST}/DataServer?T=cia_w&x={1}&y={2}&l={3}${tk}`, digitXYZ(lo, hi));
  const tianditu = (layer) => tpl(`${TIANDITU_HOST}/DataServer?T=${layer}&x={1}&y={2}&l={3}${tk}`, digitXYZ(0, 6));
  const nokia = (host, index) =>
    tpl(
      `http://{0}.${host}.maps.api.here.com/maptile/2.1/maptile/newest/{1}.day/{2}/{3}/{4}/256/png8?lg=CHI` +
        `&app_id=${encodeURIComponent(keys.NokiaAppId || '')}&token=${encodeURIComponent(keys.NokiaToken || '')}`,
      (x, y, z, rand) => [rand(1, 4), NOKIA_TOKES[index], z, x, y]);
  const bing = (host, path) => tpl(host + path, (x, y, z, rand) => [rand(0, 3), quadkey(x, y, z), bingGeneration]);
  const arcgis = (service) => tpl(`${ARCGIS_URL}${service}/MapServer/tile/{0}/{1}/{2}`, plainZYX);
  const topomapper = (path) =>
    tpl(`http://www.topomapper.com${path}&BBOX={0}&WIDTH=256&HEIGHT=256`, (x, y, z) => [mercatorBox(x, y, z)]);
  const topoQuery =
    'FORMAT=image%2Fjpeg&SERVICE=WMS&VERSION=1.1.1&REQUEST=GetMap&STYLES=&SRS=EPSG%3A900913';
  const tencentRender = (style) =>
    tpl(`${TENCENT_RENDER_HOST}/realtimerender?z={1}&x={2}&y={3}&type=vector&style=${style}`, digitZXFlippedY(0, 3));
  const tencentTiles = (folder) =>
    tpl(`${TENCENT_TILE_HOST}/${folder}/{1}.jpg`, (x, y, z, rand) => {
      const path = tencentPath(x, y, z);
      return path === undefined ? undefined : [rand(0, 3), path];
    });
  const navInfo = (path) => tpl(`http://image.navinfo.com${path}`, (x, y, z) => [navInfoPath(x, y, z)]);

  // id, display name, zooms, download folder, overlay folder, online tile, online overlay, credit
  const rows = [
    ['MAPABC_ROAD', '高德地图', 3, 18, '/mapabc/roadmap/', '', amapRoad('zh_cn'), null, '© 高德地图 AutoNavi'],
    ['MAPABC_ROAD_EN', '高德英文地图', 3, 18, '/mapabc/roadmap_en/', '', amapRoad('en'), null, '© AutoNavi'],
    ['MAPABC_ROAD_ZH_EN', '高德中英文地图', 3, 18, '/mapabc/roadmap_zh_en/', '', amapRoad('zh_en'), null,
      '© 高德地图 AutoNavi'],
    ['MAPABC_SATELLITE', '高德卫星', 3, 18, '/mapabc/satellite/', '',
      tpl(`${AMAP_IMAGE_HOST}/appmaptile?x={1}&y={2}&z={3}&style=6`, digitXYZ(1, 4)), null, '© 高德地图 AutoNavi'],
    ['MAPABC_HYBRID', '高德混合', 3, 18, '/mapabc/satellite/', '/mapabc/overlay/',
      tpl(`${AMAP_IMAGE_HOST}/appmaptile?x={1}&y={2}&z={3}&style=6`, digitXYZ(1, 4)),
      tpl(`${AMAP_IMAGE_HOST}/appmaptile?lang=zh_cn&size=1&scale=1&style=8&x={1}&y={2}&z={3}`, digitXYZ(1, 4)),
      '© 高德地图 AutoNavi'],
    ['GOOGLE_ROAD', '谷歌地图', 3, 21, '/googlemaps/roadmap/', '',
      tpl(`${google}/vt/lyrs=m@${M}&hl=${lang}&gl=CN&src=app&x={1}&y={2}&z={3}&s=Galileo${HD}${STYLE}`,
        googleDigits), null, '地图数据 © Google'],
    ['GOOGLE_SATELLITE', '谷歌卫星', 3, 21, '/googlemaps/satellite/', '',
      tpl(`${google}/vt/lyrs=s@${S}&hl=${lang}&gl=CN&x={1}&y={2}&z={3}&s=Galileo${HD}`, googleDigits), null,
      '影像 © Google'],
    ['GOOGLE_SATELLITE_EN', '谷歌卫星_无偏移', 3, 21, '/googlemaps/satellite_en/', '/tianditu/overlay_s/',
      tpl(`http://khm{0}.google.com/kh/v=${S}&x={1}&y={2}&z={3}&s=Galileo`, googleDigits),
      (x, y, z, rand) => (z < 10 ? googleLabels : tiandituAnnotation(0, 3))(x, y, z, rand),
      '影像 © Google, 注记 © 天地图'],
    ['GOOGLE_HYBRID', '谷歌混合', 3, 21, '/googlemaps/hybrid/', '',
      tpl(`${google}/vt/lyrs=s@${S},h@${H}&hl=${lang}&gl=CN&src=app&x={1}&y={2}&z={3}&s=Galileo${HD}${STYLE}`,
        googleDigits), null, '影像和地图数据 © Google'],
    ['GOOGLE_TERRAIN', '谷歌地形', 3, 15, '/googlemaps/terrain/', '',
      tpl(`${google}/vt/lyrs=t@132,r@${M}&hl=${lang}&gl=CN&src=app&x={1}&y={2}&z={3}&s=Gali${HD}${STYLE}`,
        googleDigits), null, '地图数据 © Google'],
    ['GOOGLE_ROAD_NOLABEL', '谷歌地图_无标签', 3, 21, '/googlemaps/roadmap_nolabel/', '',
      tpl(`${CHINA_GOOGLE_HOST}/vt/lyrs=m@${M}&hl=zh-CN&gl=CN&src=app&x={1}&y={2}&z={3}&s=Galileo` +
        `${STYLEMAP_NOLABEL}${HD}`, googleDigits), null, '地图数据 © Google'],
    ['GOOGLE_HYBRID_NOLABEL', '谷歌混合_无标签', 3, 21, '/googlemaps/satellite/', '/googlemaps/overlay_nolabel/',
      tpl(`${google}/vt/lyrs=s@${S}&hl=${lang}&gl=cn&src=app&x={1}&y={2}&z={3}&s=Galileo${HD}`, googleDigits),
      tpl(`${google}/vt/imgtp=png32&lyrs=h@${H}&hl=${lang}&gl=cn&src=app&x={1}&y={2}&z={3}&s=Galil` +
        `${STYLEMAP_NOLABEL}${HD}`, googleDigits), '影像和地图数据 © Google'],
    ['GOOGLE_TERRAIN_NOLABEL', '谷歌地形_无标签', 3, 15, '/googlemaps/terrain_nolabel/', '',
      tpl(`${google}/vt/lyrs=t@132,r@${M}&hl=${lang}&gl=cn&src=app&x={1}&y={2}&z={3}&s=Gali` +
        `${STYLEMAP_NOLABEL}${HD}`, googleDigits), null, '地图数据 © Google'],
    ['SOSO_ROAD', '腾讯地图', 4, 18, '/sosomaps/roadmap/', '', tencentRender(0), null, '© 腾讯地图'],
    ['SOSO_SATELLITE', '腾讯卫星', 4, 18, '/sosomaps/satellite/', '', tencentTiles('sateTiles'), null, '© 腾讯地图'],
    ['SOSO_HYBRID', '腾讯混合', 4, 18, '/sosomaps/satellite/', '/sosomaps/overlay/', tencentTiles('sateTiles'),
      tencentRender(2), '© 腾讯地图'],
    ['SOSO_TERRAIN', '腾讯地形', 4, 15, '/sosomaps/terrain/', '/sosomaps/overlay_t/', tencentTiles('demTiles'),
      tencentRender(1), '© 腾讯地图'],
    ['YAHOO_ROAD', '雅虎地图', 3, 19, '/yahoomaps/roadmap/', '',
      tpl('http://ditu.aliyun.com/get_png?v=v6&x={0}&y={1}&z={2}', plainXYZ), null, '© 阿里云地图'],
    ['YAHOO_SATELLITE', '苹果卫星', 3, 19, '/applemaps/satellite/', '',
      tpl('https://sat-cdn{0}.apple-mapkit.com/tile?style=7&size=1&scale=1&x={1}&y={2}&z={3}&vendorkey=' +
        encodeURIComponent(keys.AppleVendorKey || '') + '&v=203', digitXYZ(1, 4)), null, '© Apple'],
    ['NOKIA_ROAD', '诺基亚地图', 3, 20, '/nokiamaps/roadmap/', '', nokia('base', 0), null, '© HERE'],
    ['NOKIA_SATELLITE', '诺基亚卫星', 3, 20, '/nokiamaps/satellite/', '', nokia('aerial', 1), null, '© HERE'],
    ['NOKIA_HYBRID', '诺基亚混合', 3, 20, '/nokiamaps/hybrid/', '', nokia('aerial', 2), null, '© HERE'],
    ['NOKIA_TERRAIN', '诺基亚地形', 3, 20, '/nokiamaps/terrain/', '', nokia('aerial', 3), null, '© HERE'],
    ['BING_ROAD_CN', '微软中国地图', 3, 18, '/bingmaps/roadmap_cn/', '',
      bing('http://r{0}.tiles.ditu.live.com', '/tiles/r{1}.png?g={2}&mkt=zh-cn&n=z'), null, '© Microsoft'],
    ['BING_ROAD', '微软地图(英文)', 3, 21, '/bingmaps/roadmap/', '',
      bing('http://ecn.t{0}.tiles.virtualearth.net', '/tiles/r{1}.png?g={2}&mkt=en&n=z'), null, '© Microsoft'],
    ['BING_ROAD_TW', '微软地图(台湾)', 3, 21, '/bingmaps/roadmap_tw/', '',
      tpl('http://ecn.dynamic.t{0}.tiles.virtualearth.net/comp/ch/{1}?mkt=zh-tw&ur=HK&it=G,VE,BX,L,LA' +
        '&shading=hill&og=69&n=z', (x, y, z, rand) => [rand(0, 3), quadkey(x, y, z)]), null, '© Microsoft'],
    ['BING_SATELLITE', '微软卫星', 3, 21, '/bingmaps/satellite/', '',
      bing('http://ecn.t{0}.tiles.virtualearth.net', '/tiles/a{1}.jpeg?g={2}&mkt=en&n=z'), null, '© Microsoft'],
    ['BING_HYBRID', '微软混合', 3, 21, '/bingmaps/hybrid/', '/tianditu/overlay_s/',
      bing('http://ecn.t{0}.tiles.virtualearth.net', '/tiles/a{1}.jpeg?g={2}&mkt=en&n=z'),
      tiandituAnnotation(0, 3), '© Microsoft, 注记 © 天地图'],
    ['SUPERMAP_ROAD', '超图云地图', 3, 18, '/supermap/roadmap/', '',
      tpl('http://t2.supermapcloud.com/FileService/image?map=quanguo&type=web&x={0}&y={1}&z={2}', plainXYZ), null,
      '© SuperMap'],
    ['SMARTEARTH_ROAD', 'SmartEarth', 3, 18, '/smartearth/roadmap/', '',
      tpl('http://www.smartearth.cn:9000/SE_PIR?desc=emgutm&uid=smartearth&x={0}&y={1}&lev={2}', plainXYZ), null,
      '© SmartEarth'],
    ['ARCGIS_COMMUNITY', 'ArcGIS彩色版(含POI)', 3, 17, '/arcgis/Community/', '', arcgis('ChinaOnlineCommunity'),
      null, '© GeoQ, Esri'],
    ['ARCGIS_STREETCOLOR', 'ArcGIS彩色版(无POI)', 3, 16, '/arcgis/StreetColor/', '',
      arcgis('ChinaOnlineStreetColor'), null, '© GeoQ, Esri'],
    ['ARCGIS_STREETWARM', 'ArcGIS暖色版(无POI)', 3, 16, '/arcgis/StreetWarm/', '',
      arcgis('ChinaOnlineStreetWarm'), null, '© GeoQ, Esri'],
    // The cold and gray styles are stored in each other's download folders.
    ['ARCGIS_STREETCOLD', 'ArcGIS冷色版(无POI)', 3, 16, '/arcgis/StreetGray/', '',
      arcgis('ChinaOnlineStreetCold'), null, '© GeoQ, Esri'],
    ['ARCGIS_STREETGRAY', 'ArcGIS灰色版(无POI)', 3, 16, '/arcgis/StreetCold/', '',
      arcgis('ChinaOnlineStreetGray'), null, '© GeoQ, Esri'],
    ['ARCGIS_COMMUNITYENG', 'ArcGIS中英文(含POI)', 3, 17, '/arcgis/CommunityEN/', '',
      arcgis('ChinaOnlineCommunityENG'), null, '© GeoQ, Esri'],
    ['ARCGIS_SATELLITE', 'ArcGIS卫星图', 3, 17, '/arcgis/satellite/', '',
      tpl('http://server.arcgisonline.com/ArcGIS/rest/services/World_Imagery/MapServer/tile/{0}/{1}/{2}',
        plainZYX), null, 'Imagery © Esri'],
    ['TIANDITU_ROAD', '天地图地图', 3, 18, '/tianditu/roadmap/', '/tianditu/overlay_r/', tianditu('vec_w'),
      tianditu('cva_w'), '© 天地图'],
    ['TIANDITU_SATELLITE', '天地图卫星', 3, 18, '/tianditu/satellite/', '', tianditu('img_w'), null, '© 天地图'],
    ['TIANDITU_HYBRID', '天地图混合', 3, 18, '/tianditu/satellite/', '/tianditu/overlay_s/', tianditu('img_w'),
      tiandituAnnotation(0, 6), '© 天地图'],
    ['TIANDITU_TERRAIN', '天地图地形', 3, 18, '/tianditu/terrain/', '/tianditu/overlay_t/',
      tpl(`${TIANDITU_SECOND_HOST}/DataServer?T=ter_w&X={1}&Y={2}&L={3}${tk}`, digitXYZ(0, 6)),
      tpl(`${TIANDITU_SECOND_HOST}/DataServer?T=cta_w&X={1}&Y={2}&L={3}${tk}`, digitXYZ(0, 6)), '© 天地图'],
    ['TOPOMAPPER_TERRAIN', 'Topographic', 1, 13, '/topomapper/terrain/', '',
      topomapper(`/cgi-bin/tilecache-2.11b/tilecache.py?LAYERS=topomapper_gmerc&${topoQuery}`), null,
      '© Topomapper'],
    ['physical_relief_map', 'physical_relief', 1, 11, '/topomapper/physical_relief_map/', '',
      topomapper(`/cgi-bin/tilecache-2.10/tilecache.py?LAYERS=relief_physical_z&${topoQuery}`), null,
      '© Topomapper'],
    ['SHIPXY', '海图', 2, 17, '/shipxy/terrain/', '/shipxy/overlay/',
      tpl('http://m{0}2.shipxy.com/tile.c?l=Na&m=o&z={1}&x={2}&y={3}', (x, y, z) => [1, z, x, y]),
      tpl('http://searoute.shipxy.com/r2/sp.dll?cmd=112&scode=11111111&z={0}&x={1}&y={2}', (x, y, z) => [z, x, y]),
      '© 船讯网'],
    ['OSM_ROAD', 'OSM', 3, 18, '/OSM/roadmap/', '',
      tpl('http://{0}.tile.openstreetmap.org/{1}/{2}/{3}.png',
        (x, y, z, rand) => [['a', 'b', 'c'][rand(0, 2)], z, x, y]), null, '© OpenStreetMap contributors'],
    ['EARTH_NIGHT', 'EARTH_NIGHT', 3, 18, '/googlemaps/earthnight/', '/googlemaps/EarthNight_overlay/',
      (x, y, z) => 'http://www.nasa.gov' + nightLightsPath(x, y, z),
      tpl(`${CHINA_GOOGLE_HOST}/vt?lyrs=m@${M}&hl=${lang}&x={1}&y={2}&z={3}&s=Gal&apistyle=s.t%3A3%7Cp.v%3Aoff` +
        '%2Cs.t%3A4%7Cp.v%3Aoff%2Cs.t%3A2%7Cp.v%3Aoff%2Cs.t%3A6%7Cp.v%3Aoff%2Cs.t%3A21%7Cp.v%3Aoff' +
        '&style=4,37%7Csmartmaps', googleDigits), 'Night lights © NASA, 地图数据 © Google'],
    ['NAVINFO_ROAD', '四维地图', 3, 18, '/NavInfo/roadmap/', '', navInfo('/vi/{0}.png'), null, '© 四维图新'],
    ['NAVINFO_HYBRID', '四维影像', 3, 18, '/NavInfo/satellite/', '/NavInfo/overlay/', navInfo('/vis/{0}.jpg'),
      navInfo('/vis2/{0}.png'), '© 四维图新'],
  ];

  return rows.map(([id, name, minZoom, maxZoom, folder, overlayFolder, online, overlayOnline, copyright], i) => ({
    ordinal: i,
    id,
    constant: MAP_TYPE_CONSTANTS[i],
    name,
    minZoom,
    maxZoom,
    folder: trimSlashes(folder),
    overlayFolder: trimSlashes(overlayFolder),
    extension: JPEG_ORDINALS.has(i) ? '.jpg' : '.png',
    online,
    overlayOnline,
    copyright,
  }));
}

function trimSlashes(folder) {
  return folder.replace(/^[\\/]+|[\\/]+$/g, '');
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
