/*
 * Holds the constexpr catalogue of tile sources, one row per MapType, with its names, menu
 * placement, cache folders, image type, datum, zoom limits and URL parts, and answers every
 * question about a map type by reading that row. Each row must sit at its type's ordinal, which a
 * compile-time check enforces, so lookups are direct array indexing. Text from the command line or
 * settings becomes a MapType through parseMapType, which accepts an ordinal or an enumerator name.
 * The other functions then read fields of the chosen row to classify the map, give its zoom range,
 * build the grouped map menu or copy its server templates into owned strings. Nothing here keeps
 * mutable state.
 */
#include "core/map_source.h"

#include <algorithm>

#include <QString>

namespace korvane {
namespace {

using enum MapType;
using IT = ImageType;
using D = Datum;
using SR = ServerRule;
using UF = UrlFamily;
using TA = TileArgs;
using OR = OverlayRule;

// clang-format off
constexpr std::array<MapSource, kMapTypeCount> kSources{{
// type, enumerator, display name, menu group, menu caption, visible, page id, kind,
//   tile folder, overlay folder, tile type, datum, min zoom, max zoom, server rule, https, host, path,
//   URL family, arguments, variant, big-font form, overlay rule, overlay host, overlay template, overlay arguments,
//   page constant, page min zoom, page max zoom, page offline tile type, page overlay folder, credit,
//   provider keys of the main layer, provider keys of the overlay layer
{MapAbcRoadMap, "mtMapAbcRoadMap", "高德地图", "高德地图", "街道图(中文)", true, "MAPABC_ROAD", "road",
    "/mapabc/roadmap/", "", IT::Png, D::Gcj02, 0, 18, SR::OneToFour, false, "webrd0{s}.is.autonavi.com",
    "/appmaptile?lang=zh_cn&size=1&scale=1&style=8&x=%d&y=%d&z=%d",
    UF::Amap, TA::XYZ, "", true, OR::None, "", "", TA::None,
    "MAPABC_ROAD", 3, 18, IT::Png, "", "© 高德地图 AutoNavi", "", ""},
{MapAbcRoadMap_EN, "mtMapAbcRoadMap_EN", "高德英文地图", "高德地图", "街道图(英文)", true, "MAPABC_ROAD_EN", "road",
    "/mapabc/roadmap_en/", "", IT::Png, D::Gcj02, 0, 18, SR::OneToFour, false, "webrd0{s}.is.autonavi.com",
    "/appmaptile?lang=en&size=1&scale=1&style=8&x=%d&y=%d&z=%d",
    UF::Amap, TA::XYZ, "", false, OR::None, "", "", TA::None,
    "MAPABC_ROAD_EN", 3, 18, IT::Png, "", "© AutoNavi", "", ""},
{MapAbcRoadMap_ZH_EN, "mtMapAbcRoadMap_ZH_EN", "高德中英文地图", "高德地图", "街道图(中英文)", true, "MAPABC_ROAD_ZH_EN", "road",
    "/mapabc/roadmap_zh_en/", "", IT::Png, D::Gcj02, 0, 18, SR::OneToFour, false, "webrd0{s}.is.autonavi.com",
    "/appmaptile?lang=zh_en&size=1&scale=1&style=8&x=%d&y=%d&z=%d",
    UF::Amap, TA::XYZ, "", false, OR::None, "", "", TA::None,
    "MAPABC_ROAD_ZH_EN", 3, 18, IT::Png, "", "© 高德地图 AutoNavi", "", ""},
{MapAbcSatellite, "mtMapAbcSatellite", "高德卫星", "高德地图", "卫星图", true, "MAPABC_SATELLITE", "satellite",
    "/mapabc/satellite/", "", IT::Jpg, D::Gcj02, 0, 18, SR::OneToFour, false, "webst0{s}.is.autonavi.com",
    "/appmaptile?style=6&x=%d&y=%d&z=%d",
    UF::Amap, TA::XYZ, "", false, OR::None, "", "", TA::None,
    "MAPABC_SATELLITE", 3, 18, IT::Jpg, "", "© 高德地图 AutoNavi", "", ""},
{MapAbcHybrid, "mtMapAbcHybrid", "高德混合", "高德地图", "混合图", true, "MAPABC_HYBRID", "hybrid",
    "/mapabc/satellite/", "/mapabc/overlay/", IT::Jpg, D::Gcj02, 0, 18, SR::OneToFour, false, "webst0{s}.is.autonavi.com",
    "/appmaptile?style=6&x=%d&y=%d&z=%d",
    UF::Amap, TA::XYZ, "", false, OR::FreshServer, "", "/appmaptile?lang=zh_cn&size=1&scale=1&style=8&x=%d&y=%d&z=%d", TA::XYZ,
    "MAPABC_HYBRID", 3, 18, IT::Jpg, "", "© 高德地图 AutoNavi", "", ""},
{GoogleRoadMap, "mtGoogleRoadMap", "谷歌地图", "谷歌地图", "街道图", true, "GOOGLE_ROAD", "road",
    "/googlemaps/roadmap/", "", IT::Png, D::Gcj02, 0, 21, SR::ZeroToThree, false, "mt{s}.google.cn",
    "/vt/lyrs=m@%s&hl=zh-cn&gl=cn&src=app&x=%d&y=%d&z=%d&s=Galileo",
    UF::Google, TA::GoogleRoad, "style", false, OR::None, "", "", TA::None,
    "GOOGLE_ROAD", 3, 21, IT::Png, "", "地图数据 © Google", "", ""},
{GoogleSatellite, "mtGoogleSatellite", "谷歌卫星", "谷歌地图", "卫星图 ", true, "GOOGLE_SATELLITE", "satellite",
    "/googlemaps/satellite/", "", IT::Jpg, D::Gcj02, 0, 21, SR::ZeroToThree, false, "mt{s}.google.cn",
    "/vt/lyrs=s@%s&gl=cn&src=app&x=%d&y=%d&z=%d&s=Galileo",
    UF::Google, TA::GoogleSatellite, "", false, OR::None, "", "", TA::None,
    "GOOGLE_SATELLITE", 3, 21, IT::Jpg, "", "影像 © Google", "", ""},
{GoogleSatellite_EN, "mtGoogleSatellite_EN", "谷歌卫星_无偏移", "谷歌地图", "混合图(无偏移)", true, "GOOGLE_SATELLITE_EN", "hybrid (unshifted imagery)",
    "/googlemaps/satellite_en/", "/tianditu/overlay_s/", IT::Jpg, D::Wgs84, 0, 21, SR::ZeroToThree, false, "khm{s}.google.com",
    "/kh/v=%s&src=app&x=%d&y=%d&z=%d&s=Galileo",
    UF::Google, TA::GoogleSatellite, "", false, OR::Annotation, "t{s}.tianditu.gov.cn", "/DataServer?T=cia_w&x=%d&y=%d&l=%d", TA::XYZ,
    "GOOGLE_SATELLITE_EN", 3, 21, IT::Jpg, "", "影像 © Google, 注记 © 天地图", "", "TiandituKey"},
{GoogleHybrid, "mtGoogleHybrid", "谷歌混合", "谷歌地图", "混合图", true, "GOOGLE_HYBRID", "hybrid",
    "/googlemaps/hybrid/", "/googlemaps/overlay/", IT::Jpg, D::Gcj02, 0, 21, SR::ZeroToThree, false, "mt{s}.google.cn",
    "/vt/lyrs=s@%s,h@%s&gl=cn&src=app&x=%d&y=%d&z=%d&s=Galileo",
    UF::Google, TA::GoogleHybrid, "style", false, OR::None, "", "", TA::None,
    "GOOGLE_HYBRID", 3, 21, IT::Jpg, "", "影像和地图数据 © Google", "", ""},
{GoogleTerrain, "mtGoogleTerrain", "谷歌地形", "谷歌地图", "地形图", true, "GOOGLE_TERRAIN", "terrain",
    "/googlemaps/terrain/", "", IT::Jpg, D::Gcj02, 0, 15, SR::ZeroToThree, false, "mt{s}.google.cn",
    "/vt/lyrs=t@132,r@%s&hl=zh-cn&gl=cn&src=app&x=%d&y=%d&z=%d&s=Galileo",
    UF::Google, TA::GoogleRoad, "terrain-style", false, OR::None, "", "", TA::None,
    "GOOGLE_TERRAIN", 3, 15, IT::Jpg, "", "地图数据 © Google", "", ""},
{GoogleRoadMap_NoLabel, "mtGoogleRoadMap_NoLabel", "谷歌地图_无标签", "谷歌地图", "街道图(无标签)", true, "GOOGLE_ROAD_NOLABEL", "road without labels",
    "/googlemaps/roadmap_nolabel/", "", IT::Png, D::Gcj02, 0, 21, SR::ZeroToThree, false, "mt{s}.google.cn",
    "/vt/lyrs=m@%s&hl=zh-cn&gl=cn&src=app&x=%d&y=%d&z=%d&s=Galileo",
    UF::Google, TA::GoogleRoad, "nolabel", false, OR::None, "", "", TA::None,
    "GOOGLE_ROAD_NOLABEL", 3, 21, IT::Png, "", "地图数据 © Google", "", ""},
{GoogleHybrid_NoLabel, "mtGoogleHybrid_NoLabel", "谷歌混合_无标签", "谷歌地图", "混合图(无标签)", true, "GOOGLE_HYBRID_NOLABEL", "hybrid without labels",
    "/googlemaps/satellite/", "/googlemaps/overlay_nolabel/", IT::Jpg, D::Gcj02, 0, 21, SR::ZeroToThree, false, "mt{s}.google.cn",
    "/vt/lyrs=s@%s&gl=cn&src=app&x=%d&y=%d&z=%d&s=Galileo",
    UF::Google, TA::GoogleSatellite, "", false, OR::SameServer, "", "/vt/imgtp=png32&lyrs=h@%s&hl=zh-cn&gl=cn&src=app&x=%d&y=%d&z=%d&s=Galil", TA::GoogleRoad,
    "GOOGLE_HYBRID_NOLABEL", 3, 21, IT::Jpg, "", "影像和地图数据 © Google", "", ""},
{GoogleTerrain_NoLabel, "mtGoogleTerrain_NoLabel", "谷歌地形_无标签", "谷歌地图", "地形图(无标签)", true, "GOOGLE_TERRAIN_NOLABEL", "terrain without labels",
    "/googlemaps/terrain_nolabel/", "", IT::Jpg, D::Gcj02, 0, 15, SR::ZeroToThree, false, "mt{s}.google.cn",
    "/vt/lyrs=t@132,r@%s&hl=zh-cn&gl=cn&src=app&x=%d&y=%d&z=%d&s=Galileo",
    UF::Google, TA::GoogleRoad, "nolabel", false, OR::None, "", "", TA::None,
    "GOOGLE_TERRAIN_NOLABEL", 3, 15, IT::Jpg, "", "地图数据 © Google", "", ""},
{SosoRoadMap, "mtSosoRoadMap", "腾讯地图", "腾讯地图", "街道图", true, "SOSO_ROAD", "road",
    "/sosomaps/roadmap/", "", IT::Png, D::Gcj02, 0, 18, SR::ZeroToThree, false, "p{s}.map.gtimg.com",
    "/maptilesv3/%s.png",
    UF::Tencent, TA::TencentPath, "", true, OR::None, "", "", TA::None,
    "SOSO_ROAD", 4, 18, IT::Png, "", "© 腾讯地图", "", ""},
{SosoSatellite, "mtSosoSatellite", "腾讯卫星", "腾讯地图", "卫星图", true, "SOSO_SATELLITE", "satellite",
    "/sosomaps/satellite/", "", IT::Jpg, D::Gcj02, 0, 18, SR::ZeroToThree, false, "p{s}.map.gtimg.com",
    "/sateTiles/%s.jpg",
    UF::Tencent, TA::TencentPath, "", false, OR::None, "", "", TA::None,
    "SOSO_SATELLITE", 4, 18, IT::Jpg, "", "© 腾讯地图", "", ""},
{SosoHybrid, "mtSosoHybrid", "腾讯混合", "腾讯地图", "混合图", true, "SOSO_HYBRID", "hybrid",
    "/sosomaps/satellite/", "/sosomaps/overlay/", IT::Jpg, D::Gcj02, 0, 18, SR::ZeroToThree, false, "p{s}.map.gtimg.com",
    "/sateTiles/%s.jpg",
    UF::Tencent, TA::TencentPath, "", false, OR::SameServer, "", "/sateTranTilesv3/%s.png", TA::TencentPath,
    "SOSO_HYBRID", 4, 18, IT::Jpg, "", "© 腾讯地图", "", ""},
{SosoTerrain, "mtSosoTerrain", "腾讯地形", "腾讯地图", "地形图", true, "SOSO_TERRAIN", "terrain",
    "/sosomaps/terrain/", "/sosomaps/overlay_t/", IT::Jpg, D::Gcj02, 0, 15, SR::ZeroToThree, false, "p{s}.map.gtimg.com",
    "/demTiles/%s.jpg",
    UF::Tencent, TA::TencentPath, "", false, OR::SameServer, "", "/demTranTiles/%s.png", TA::TencentPath,
    "SOSO_TERRAIN", 4, 15, IT::Jpg, "", "© 腾讯地图", "", ""},
{YahooRoadMap, "mtYahooRoadMap", "雅虎地图", "苹果地图", "街道图", true, "YAHOO_ROAD", "road",
    "/yahoomaps/roadmap/", "", IT::Png, D::Gcj02, 0, 18, SR::None, false, "ditu.aliyun.com",
    "/get_png?v=v6&x=%d&y=%d&z=%d",
    UF::Plain, TA::XYZ, "", false, OR::None, "", "", TA::None,
    "YAHOO_ROAD", 3, 19, IT::Png, "", "© 阿里云地图", "", ""},
{YahooSatellite, "mtYahooSatellite", "苹果卫星", "苹果地图", "卫星图(无偏移)", true, "YAHOO_SATELLITE", "satellite",
    "/applemaps/satellite/", "", IT::Jpg, D::Wgs84, 1, 19, SR::OneToFour, true, "sat-cdn{s}.apple-mapkit.com",
    "/tile?style=7&size=1&scale=1&x=%d&y=%d&z=%d&vendorkey={AppleVendorKey}&v=203",
    UF::Plain, TA::XYZ, "", false, OR::None, "", "", TA::None,
    "YAHOO_SATELLITE", 3, 19, IT::Png, "", "© Apple", "AppleVendorKey", ""},
{NokiaRoadMap, "mtNokiaRoadMap", "诺基亚地图", "诺基亚图", "街道图", true, "NOKIA_ROAD", "road",
    "/nokiamaps/roadmap/", "", IT::Png, D::Gcj02, 0, 22, SR::OneToFour, false, "{s}.base.maps.api.here.com",
    "/maptile/2.1/maptile/newest/%s.day/%d/%d/%d/256/png8?lg=CHI&app_id={NokiaAppId}&token={NokiaToken}",
    UF::Plain, TA::SchemeZXY, "normal", false, OR::None, "", "", TA::None,
    "NOKIA_ROAD", 3, 20, IT::Png, "", "© HERE", "NokiaAppId NokiaToken", ""},
{NokiaSatellite, "mtNokiaSatellite", "诺基亚卫星", "诺基亚图", "卫星图", true, "NOKIA_SATELLITE", "satellite",
    "/nokiamaps/satellite/", "", IT::Png, D::Gcj02, 0, 22, SR::OneToFour, false, "{s}.aerial.maps.api.here.com",
    "/maptile/2.1/maptile/newest/%s.day/%d/%d/%d/256/png8?lg=CHI&app_id={NokiaAppId}&token={NokiaToken}",
    UF::Plain, TA::SchemeZXY, "satellite", false, OR::None, "", "", TA::None,
    "NOKIA_SATELLITE", 3, 20, IT::Png, "", "© HERE", "NokiaAppId NokiaToken", ""},
{NokiaHybrid, "mtNokiaHybrid", "诺基亚混合", "诺基亚图", "混合图", true, "NOKIA_HYBRID", "hybrid",
    "/nokiamaps/hybrid/", "", IT::Png, D::Gcj02, 0, 22, SR::OneToFour, false, "{s}.aerial.maps.api.here.com",
    "/maptile/2.1/maptile/newest/%s.day/%d/%d/%d/256/png8?lg=CHI&app_id={NokiaAppId}&token={NokiaToken}",
    UF::Plain, TA::SchemeZXY, "hybrid", false, OR::None, "", "", TA::None,
    "NOKIA_HYBRID", 3, 20, IT::Png, "", "© HERE", "NokiaAppId NokiaToken", ""},
{NokiaTerrain, "mtNokiaTerrain", "诺基亚地形", "诺基亚图", "地形图", true, "NOKIA_TERRAIN", "terrain",
    "/nokiamaps/terrain/", "", IT::Png, D::Gcj02, 0, 22, SR::OneToFour, false, "{s}.aerial.maps.api.here.com",
    "/maptile/2.1/maptile/newest/%s.day/%d/%d/%d/256/png8?lg=CHI&app_id={NokiaAppId}&token={NokiaToken}",
    UF::Plain, TA::SchemeZXY, "terrain", false, OR::None, "", "", TA::None,
    "NOKIA_TERRAIN", 3, 20, IT::Png, "", "© HERE", "NokiaAppId NokiaToken", ""},
{BingRoadMap_CN, "mtBingRoadMap_CN", "微软中国地图", "微软地图", "街道图(中国)", true, "BING_ROAD_CN", "road",
    "/bingmaps/roadmap_cn/", "", IT::Gif, D::Gcj02, 0, 18, SR::ZeroToThree, false, "r{s}.tiles.ditu.live.com",
    "/tiles/r%s.png?g=%s&mkt=zh-cn&n=z",
    UF::Plain, TA::QuadkeyGeneration, "", false, OR::None, "", "", TA::None,
    "BING_ROAD_CN", 3, 18, IT::Png, "", "© Microsoft", "", ""},
{BingRoadMap, "mtBingRoadMap", "微软地图(英文)", "微软地图", "街道图(英文)", true, "BING_ROAD", "road",
    "/bingmaps/roadmap/", "", IT::Png, D::Wgs84, 0, 22, SR::ZeroToThree, false, "t{s}.tiles.virtualearth.net",
    "/tiles/r%s.png?g=%s&mkt=en&n=z",
    UF::Plain, TA::QuadkeyGeneration, "", false, OR::None, "", "", TA::None,
    "BING_ROAD", 3, 21, IT::Png, "", "© Microsoft", "", ""},
{BingRoadMap_TW, "mtBingRoadMap_TW", "微软地图(台湾)", "微软地图", "街道图(台湾)", true, "BING_ROAD_TW", "road",
    "/bingmaps/roadmap_tw/", "", IT::Png, D::Wgs84, 0, 22, SR::ZeroToThree, false, "ecn.dynamic.t{s}.tiles.virtualearth.net",
    "/comp/ch/%s?mkt=zh-tw&ur=HK&it=G,VE,BX,L,LA&shading=hill&og=69&n=z",
    UF::Plain, TA::QuadkeyGeneration, "", false, OR::None, "", "", TA::None,
    "BING_ROAD_TW", 3, 21, IT::Png, "", "© Microsoft", "", ""},
{BingSatellite, "mtBingSatellite", "微软卫星", "微软地图", "卫星图(无偏移)", true, "BING_SATELLITE", "satellite",
    "/bingmaps/satellite/", "", IT::Jpg, D::Wgs84, 0, 22, SR::ZeroToThree, false, "t{s}.tiles.virtualearth.net",
    "/tiles/a%s.jpeg?g=%s&mkt=en&n=z",
    UF::Plain, TA::QuadkeyGeneration, "", false, OR::None, "", "", TA::None,
    "BING_SATELLITE", 3, 21, IT::Jpg, "", "© Microsoft", "", ""},
{BingHybrid, "mtBingHybrid", "微软混合", "微软地图", "混合图(无偏移)", true, "BING_HYBRID", "hybrid",
    "/bingmaps/hybrid/", "/tianditu/overlay_s/", IT::Jpg, D::Wgs84, 0, 22, SR::ZeroToThree, false, "t{s}.tiles.virtualearth.net",
    "/tiles/a%s.jpeg?g=%s&mkt=en&n=z",
    UF::Plain, TA::QuadkeyGeneration, "", false, OR::Annotation, "t{s}.tianditu.gov.cn", "/DataServer?T=cia_w&x=%d&y=%d&l=%d", TA::XYZ,
    "BING_HYBRID", 3, 21, IT::Jpg, "", "© Microsoft, 注记 © 天地图", "", "TiandituKey"},
{Supermap, "mtSupermap", "超图云地图", "其他地图", "Super Map", true, "SUPERMAP_ROAD", "road",
    "/supermap/roadmap/", "", IT::Png, D::Gcj02, 0, 18, SR::None, false, "t2.supermapcloud.com",
    "/FileService/image?map=quanguo&type=web&x=%d&y=%d&z=%d",
    UF::Plain, TA::XYZ, "", false, OR::None, "", "", TA::None,
    "SUPERMAP_ROAD", 3, 18, IT::Png, "", "© SuperMap", "", ""},
{Smartearth, "mtSmartearth", "SmartEarth", "其他地图", "SmartEarth", true, "SMARTEARTH_ROAD", "road",
    "/smartearth/roadmap/", "", IT::Png, D::Gcj02, 0, 18, SR::None, false, "www.smartearth.cn:9000",
    "/SE_PIR?desc=emgutm&uid=smartearth&x=%d&y=%d&lev=%d",
    UF::Plain, TA::XYZ, "", false, OR::None, "", "", TA::None,
    "SMARTEARTH_ROAD", 3, 18, IT::Png, "", "© SmartEarth", "", ""},
{ArcGIS_Community, "mtArcGIS_Community", "ArcGIS彩色版(含POI)", "ArcGIS", "彩色版(含POI)", true, "ARCGIS_COMMUNITY", "road",
    "/arcgis/Community/", "", IT::Jpg, D::Gcj02, 0, 17, SR::None, false, "map.geoq.cn",
    "/ArcGIS/rest/services/ChinaOnlineCommunity/MapServer/tile/%d/%d/%d",
    UF::Plain, TA::ZYX, "", false, OR::None, "", "", TA::None,
    "ARCGIS_Community", 3, 17, IT::Png, "", "© GeoQ, Esri", "", ""},
{ArcGIS_StreetColor, "mtArcGIS_StreetColor", "ArcGIS彩色版(无POI)", "ArcGIS", "彩色版(无POI)", true, "ARCGIS_STREETCOLOR", "road",
    "/arcgis/StreetColor/", "", IT::Jpg, D::Gcj02, 0, 16, SR::None, false, "map.geoq.cn",
    "/ArcGIS/rest/services/ChinaOnlineStreetColor/MapServer/tile/%d/%d/%d",
    UF::Plain, TA::ZYX, "", false, OR::None, "", "", TA::None,
    "ARCGIS_StreetColor", 3, 16, IT::Png, "", "© GeoQ, Esri", "", ""},
{ArcGIS_StreetWarm, "mtArcGIS_StreetWarm", "ArcGIS暖色版(无POI)", "ArcGIS", "暖色版(无POI)", true, "ARCGIS_STREETWARM", "road",
    "/arcgis/StreetWarm/", "", IT::Png, D::Gcj02, 0, 16, SR::None, false, "map.geoq.cn",
    "/ArcGIS/rest/services/ChinaOnlineStreetWarm/MapServer/tile/%d/%d/%d",
    UF::Plain, TA::ZYX, "", false, OR::None, "", "", TA::None,
    "ARCGIS_StreetWarm", 3, 16, IT::Png, "", "© GeoQ, Esri", "", ""},
// The cold and gray styles are stored in each other's folders; existing caches rely on it.
{ArcGIS_StreetCold, "mtArcGIS_StreetCold", "ArcGIS冷色版(无POI)", "ArcGIS", "冷色版(无POI)", true, "ARCGIS_STREETCOLD", "road",
    "/arcgis/StreetGray/", "", IT::Jpg, D::Gcj02, 0, 16, SR::None, false, "map.geoq.cn",
    "/ArcGIS/rest/services/ChinaOnlineStreetCold/MapServer/tile/%d/%d/%d",
    UF::Plain, TA::ZYX, "", false, OR::None, "", "", TA::None,
    "ARCGIS_StreetCold", 3, 16, IT::Png, "", "© GeoQ, Esri", "", ""},
{ArcGIS_StreetGray, "mtArcGIS_StreetGray", "ArcGIS灰色版(无POI)", "ArcGIS", "灰色版(无POI)", true, "ARCGIS_STREETGRAY", "road",
    "/arcgis/StreetCold/", "", IT::Jpg, D::Gcj02, 0, 16, SR::None, false, "map.geoq.cn",
    "/ArcGIS/rest/services/ChinaOnlineStreetGray/MapServer/tile/%d/%d/%d",
    UF::Plain, TA::ZYX, "", false, OR::None, "", "", TA::None,
    "ARCGIS_StreetGray", 3, 16, IT::Png, "", "© GeoQ, Esri", "", ""},
{ArcGIS_CommunityENG, "mtArcGIS_CommunityENG", "ArcGIS中英文(含POI)", "ArcGIS", "中英文(含POI)", true, "ARCGIS_COMMUNITYENG", "road",
    "/arcgis/CommunityEN/", "", IT::Jpg, D::Gcj02, 0, 17, SR::None, false, "map.geoq.cn",
    "/ArcGIS/rest/services/ChinaOnlineCommunityENG/MapServer/tile/%d/%d/%d",
    UF::Plain, TA::ZYX, "", false, OR::None, "", "", TA::None,
    "ARCGIS_CommunityENG", 3, 17, IT::Png, "", "© GeoQ, Esri", "", ""},
{ArcGIS_Satellite, "mtArcGIS_Satellite", "ArcGIS卫星图", "ArcGIS", "卫星图(无偏移)", true, "ARCGIS_SATELLITE", "satellite",
    "/arcgis/satellite/", "", IT::Jpg, D::Wgs84, 0, 17, SR::None, false, "server.arcgisonline.com",
    "/ArcGIS/rest/services/World_Imagery/MapServer/tile/%d/%d/%d",
    UF::Plain, TA::ZYX, "", false, OR::None, "", "", TA::None,
    "ARCGIS_SATELLITE", 3, 17, IT::Jpg, "", "Imagery © Esri", "", ""},
{TDTRoadMap, "mtTDTRoadMap", "天地图地图", "天地图", "街道图(无偏移)", true, "TIANDITU_ROAD", "road",
    "/tianditu/roadmap/", "/tianditu/overlay_r/", IT::Png, D::Wgs84, 0, 18, SR::ZeroToSix, false, "t{s}.tianditu.gov.cn",
    "/DataServer?T=vec_w&X=%d&Y=%d&L=%d",
    UF::Tianditu, TA::XYZ, "JSMapZJ", false, OR::Annotation, "t{s}.tianditu.gov.cn", "/DataServer?T=cva_w&x=%d&y=%d&l=%d", TA::XYZ,
    "TDT_ROAD", 3, 18, IT::Png, "", "© 天地图", "TiandituKey", "TiandituKey"},
{TDTSatellite, "mtTDTSatellite", "天地图卫星", "天地图", "卫星图(无偏移)", true, "TIANDITU_SATELLITE", "satellite",
    "/tianditu/satellite/", "", IT::Jpg, D::Wgs84, 0, 18, SR::ZeroToSix, false, "t{s}.tianditu.gov.cn",
    "/DataServer?T=img_w&X=%d&Y=%d&L=%d",
    UF::Tianditu, TA::XYZ, "", false, OR::None, "", "", TA::None,
    "TDT_SATELLITE", 3, 18, IT::Jpg, "", "© 天地图", "TiandituKey", ""},
{TDTHybrid, "mtTDTHybrid", "天地图混合", "天地图", "混合图(无偏移)", true, "TIANDITU_HYBRID", "hybrid",
    "/tianditu/satellite/", "/tianditu/overlay_s/", IT::Jpg, D::Wgs84, 0, 18, SR::ZeroToSix, false, "t{s}.tianditu.gov.cn",
    "/DataServer?T=img_w&X=%d&Y=%d&L=%d",
    UF::Tianditu, TA::XYZ, "", false, OR::Annotation, "t{s}.tianditu.gov.cn", "/DataServer?T=cia_w&x=%d&y=%d&l=%d", TA::XYZ,
    "TDT_HYBRID", 3, 18, IT::Jpg, "", "© 天地图", "TiandituKey", "TiandituKey"},
{TDTTerrain, "mtTDTTerrain", "天地图地形", "天地图", "地形图(无偏移)", true, "TIANDITU_TERRAIN", "terrain",
    "/tianditu/terrain/", "/tianditu/overlay_t/", IT::Jpg, D::Wgs84, 2, 14, SR::ZeroToSix, false, "t{s}.tianditu.gov.cn",
    "/DataServer?T=ter_w&X=%d&Y=%d&L=%d",
    UF::Tianditu, TA::XYZ, "", false, OR::Annotation, "t{s}.tianditu.gov.cn", "/DataServer?T=cta_w&x=%d&y=%d&l=%d", TA::XYZ,
    "TDT_TERRAIN", 3, 18, IT::Jpg, "", "© 天地图", "TiandituKey", "TiandituKey"},
{TopomapperTerrain, "mtTopomapperTerrain", "Topographic", "", "", false, "TOPOMAPPER_TERRAIN", "terrain",
    "/topomapper/terrain/", "", IT::Jpg, D::Gcj02, 1, 13, SR::None, false, "www.topomapper.com",
    "/cgi-bin/tilecache-2.11b/tilecache.py?LAYERS=topomapper_gmerc&FORMAT=image%2Fjpeg&SERVICE=WMS&VERSION=1.1.1&REQUEST=GetMap&STYLES=&SRS=EPSG%3A900913&WIDTH=256&HEIGHT=256&BBOX=",
    UF::Plain, TA::MercatorBox, "", false, OR::None, "", "", TA::None,
    "TOPOMAPPER_TERRAIN", 1, 13, IT::Jpg, "", "© Topomapper", "", ""},
{PhysicalReliefMap, "mtPhysicalReliefMap", "physical_relief", "", "", false, "physical_relief_map", "terrain",
    "/topomapper/physical_relief_map/", "", IT::Jpg, D::Gcj02, 0, 11, SR::None, false, "www.topomapper.com",
    "/cgi-bin/tilecache-2.10/tilecache.py?LAYERS=relief_physical_z&FORMAT=image%2Fjpeg&SERVICE=WMS&VERSION=1.1.1&REQUEST=GetMap&STYLES=&SRS=EPSG%3A900913&WIDTH=256&HEIGHT=256&BBOX=",
    UF::Plain, TA::MercatorBox, "", false, OR::None, "", "", TA::None,
    "PhysicalRelief", 1, 11, IT::Jpg, "", "© Topomapper", "", ""},
{ShipXY, "mtShipXY", "海图", "其他地图", "海图", true, "SHIPXY", "sea chart",
    "/shipxy/terrain/", "/shipxy/overlay/", IT::Jpg, D::Gcj02, 4, 17, SR::None, false, "m12.shipxy.com",
    "/tile.c?l=Na&m=o&z=%d&x=%d&y=%d",
    UF::Plain, TA::ZXY, "", false, OR::OwnHost, "m12.shipxy.com", "/r2/sp.dll?cmd=112&scode={ShipXYServiceCode}&z=%d&x=%d&y=%d", TA::ZXY,
    "SHIPXY", 2, 17, IT::Jpg, "", "© 船讯网", "", "ShipXYServiceCode"},
{OsmRoadMap, "mtOsmRoadMap", "OSM", "其他地图", "Open Street Map", true, "OSM_ROAD", "road",
    "/OSM/roadmap/", "", IT::Png, D::Gcj02, 0, 18, SR::OsmLetter, false, "{s}.tile.openstreetmap.org",
    "/%d/%d/%d.png",
    UF::Plain, TA::ZXY, "", false, OR::None, "", "", TA::None,
    "OSM_ROAD", 3, 18, IT::Png, "", "© OpenStreetMap contributors", "", ""},
{EarthNight, "mtEarthNight", "EARTH_NIGHT", "其他地图", "世界夜间图(2012)", true, "EARTH_NIGHT", "night imagery",
    "/googlemaps/earthnight/", "", IT::Jpg, D::Gcj02, 0, 18, SR::None, true, "mapsengine.google.com",
    "/{EarthNightAssetPath}/2/maptile/maps?v=2&authToken={EarthNightToken}&x=%d&y=%d&z=%d&s=",
    UF::Plain, TA::XYZ, "", false, OR::None, "", "", TA::None,
    "EARTH_NIGHT", 3, 18, IT::Jpg, "/googlemaps/EarthNight_overlay/", "Night lights © NASA, 地图数据 © Google", "EarthNightAssetPath EarthNightToken", ""},
{NavInfoRoadMap, "mtNavInfoRoadMap", "四维地图", "四维图新", "街道图", true, "NAVINFO_ROAD", "road",
    "/NavInfo/roadmap/", "", IT::Png, D::Gcj02, 0, 18, SR::None, false, "image.navinfo.com",
    "/vi/%s.png",
    UF::Plain, TA::NavInfoPath, "", false, OR::None, "", "", TA::None,
    "NAVINFO_ROAD", 3, 18, IT::Png, "", "© 四维图新", "", ""},
{NavInfoHybrid, "mtNavInfoHybrid", "四维影像", "四维图新", "影像图", true, "NAVINFO_HYBRID", "hybrid",
    "/NavInfo/satellite/", "/NavInfo/overlay/", IT::Jpg, D::Gcj02, 0, 18, SR::None, false, "image.navinfo.com",
    "/vis/%s.jpg",
    UF::Plain, TA::NavInfoPath, "", false, OR::SameServer, "", "/vis2/%s.png", TA::NavInfoPath,
    "NAVINFO_HYBRID", 3, 18, IT::Jpg, "", "© 四维图新", "", ""},
{BaiduRoadMap, "mtBaiduRoadMap", "百度地图", "百度地图", "街道图", true, "MAPABC_ROAD", "road",
    "/baidumaps/roadmap/", "", IT::Png, D::Bd09, 1, 19, SR::OneToThree, false, "online{s}.map.bdimg.com",
    "/onlinelabel/?qt=tile&x=%d&y=%d&z=%d&styles=pl&udt=%s",
    UF::Baidu, TA::BaiduRoad, "", true, OR::None, "", "", TA::None,
    "", 0, 0, IT::Png, "", "", "", ""},
{BaiduSatellite, "mtBaiduSatellite", "百度卫星", "百度地图", "卫星图", true, "MAPABC_SATELLITE", "satellite",
    "/baidumaps/satellite/", "", IT::Jpg, D::Bd09, 1, 19, SR::ZeroToTwo, false, "shangetu{s}.map.bdimg.com",
    "/it/u=x=%d;y=%d;z=%d;v=%s;type=sate&fm=46&udt=%s",
    UF::Baidu, TA::BaiduSatellite, "", false, OR::None, "", "", TA::None,
    "", 0, 0, IT::Png, "", "", "", ""},
{BaiduHybrid, "mtBaiduHybrid", "百度混合", "百度地图", "混合图", true, "MAPABC_HYBRID", "hybrid",
    "/baidumaps/satellite/", "/baidumaps/overlay/", IT::Jpg, D::Bd09, 1, 19, SR::ZeroToTwo, false, "shangetu{s}.map.bdimg.com",
    "/it/u=x=%d;y=%d;z=%d;v=%s;type=sate&fm=46&udt=%s",
    UF::Baidu, TA::BaiduSatellite, "", false, OR::BaiduLabels, "", "/onlinelabel/?qt=tile&x=%d&y=%d&z=%d&styles=sl&v=%s&udt=%s", TA::BaiduLabels,
    "", 0, 0, IT::Png, "", "", "", ""},
{Baidu3D, "mtBaidu3D", "百度三维", "百度地图", "三维图", false, "MAPABC_HYBRID", "3D view",
    "/baidumaps/3d/", "", IT::Png, D::Bd09, 0, 18, SR::ZeroToTwo, false, "shangetu{s}.map.bdimg.com",
    "/it/u=x=%d;y=%d;z=%d;v=%s;type=sate&fm=46&udt=%s",
    UF::Baidu, TA::BaiduSatellite, "", false, OR::None, "", "", TA::None,
    "", 0, 0, IT::Png, "", "", "", ""},
{Baidulight, "mtBaidulight", "百度清新蓝", "百度地图", "清新蓝", true, "BMAP_STYLE_LIGHT", "style",
    "/baidumaps/light/", "", IT::Jpg, D::Bd09, 0, 18, SR::ZeroToTwo, false, "api{s}.map.bdimg.com",
    "/customimage/tile?&x=%d&y=%d&z=%d&udt=%s&customid=%s",
    UF::Baidu, TA::BaiduStyle, "light", false, OR::None, "", "", TA::None,
    "", 0, 0, IT::Png, "", "", "", ""},
{Baidudark, "mtBaidudark", "百度黑夜", "百度地图", "黑夜", true, "BMAP_STYLE_DARK", "style",
    "/baidumaps/dark/", "", IT::Jpg, D::Bd09, 0, 18, SR::ZeroToTwo, false, "api{s}.map.bdimg.com",
    "/customimage/tile?&x=%d&y=%d&z=%d&udt=%s&customid=%s",
    UF::Baidu, TA::BaiduStyle, "dark", false, OR::None, "", "", TA::None,
    "", 0, 0, IT::Png, "", "", "", ""},
{Baiduredalert, "mtBaiduredalert", "百度红色", "百度地图", "红色", true, "BMAP_STYLE_REDALERT", "style",
    "/baidumaps/redalert/", "", IT::Jpg, D::Bd09, 0, 18, SR::ZeroToTwo, false, "api{s}.map.bdimg.com",
    "/customimage/tile?&x=%d&y=%d&z=%d&udt=%s&customid=%s",
    UF::Baidu, TA::BaiduStyle, "redalert", false, OR::None, "", "", TA::None,
    "", 0, 0, IT::Png, "", "", "", ""},
{Baidugooglelite, "mtBaidugooglelite", "百度精简", "百度地图", "精简", true, "BMAP_STYLE_GOOGLELITE", "style",
    "/baidumaps/googlelite/", "", IT::Jpg, D::Bd09, 0, 18, SR::ZeroToTwo, false, "api{s}.map.bdimg.com",
    "/customimage/tile?&x=%d&y=%d&z=%d&udt=%s&customid=%s",
    UF::Baidu, TA::BaiduStyle, "googlelite", false, OR::None, "", "", TA::None,
    "", 0, 0, IT::Png, "", "", "", ""},
{Baidugrassgreen, "mtBaidugrassgreen", "百度自然绿", "百度地图", "自然绿", true, "BMAP_STYLE_GRASSGREEN", "style",
    "/baidumaps/grassgreen/", "", IT::Jpg, D::Bd09, 0, 18, SR::ZeroToTwo, false, "api{s}.map.bdimg.com",
    "/customimage/tile?&x=%d&y=%d&z=%d&udt=%s&customid=%s",
    UF::Baidu, TA::BaiduStyle, "grassgreen", false, OR::None, "", "", TA::None,
    "", 0, 0, IT::Png, "", "", "", ""},
{Baidumidnight, "mtBaidumidnight", "百度午夜蓝", "百度地图", "午夜蓝", true, "BMAP_STYLE_MIDNIGHT", "style",
    "/baidumaps/midnight/", "", IT::Jpg, D::Bd09, 0, 18, SR::ZeroToTwo, false, "api{s}.map.bdimg.com",
    "/customimage/tile?&x=%d&y=%d&z=%d&udt=%s&customid=%s",
    UF::Baidu, TA::BaiduStyle, "midnight", false, OR::None, "", "", TA::None,
    "", 0, 0, IT::Png, "", "", "", ""},
{Baidupink, "mtBaidupink", "百度浪漫粉", "百度地图", "浪漫粉", true, "BMAP_STYLE_PINK", "style",
    "/baidumaps/pink/", "", IT::Jpg, D::Bd09, 0, 18, SR::ZeroToTwo, false, "api{s}.map.bdimg.com",
    "/customimage/tile?&x=%d&y=%d&z=%d&udt=%s&customid=%s",
    UF::Baidu, TA::BaiduStyle, "pink", false, OR::None, "", "", TA::None,
    "", 0, 0, IT::Png, "", "", "", ""},
{Baidudarkgreen, "mtBaidudarkgreen", "百度青春绿", "百度地图", "青春绿", true, "BMAP_STYLE_DARKGREEN", "style",
    "/baidumaps/darkgreen/", "", IT::Jpg, D::Bd09, 0, 18, SR::ZeroToTwo, false, "api{s}.map.bdimg.com",
    "/customimage/tile?&x=%d&y=%d&z=%d&udt=%s&customid=%s",
    UF::Baidu, TA::BaiduStyle, "darkgreen", false, OR::None, "", "", TA::None,
    "", 0, 0, IT::Png, "", "", "", ""},
{Baidubluish, "mtBaidubluish", "百度清新蓝绿", "百度地图", "清新蓝绿", true, "BMAP_STYLE_BLUISH", "style",
    "/baidumaps/bluish/", "", IT::Jpg, D::Bd09, 0, 18, SR::ZeroToTwo, false, "api{s}.map.bdimg.com",
    "/customimage/tile?&x=%d&y=%d&z=%d&udt=%s&customid=%s",
    UF::Baidu, TA::BaiduStyle, "bluish", false, OR::None, "", "", TA::None,
    "", 0, 0, IT::Png, "", "", "", ""},
{Baidugrayscale, "mtBaidugrayscale", "百度高端灰", "百度地图", "高端灰", true, "BMAP_STYLE_GRAYSCALE", "style",
    "/baidumaps/grayscale/", "", IT::Jpg, D::Bd09, 0, 18, SR::ZeroToTwo, false, "api{s}.map.bdimg.com",
    "/customimage/tile?&x=%d&y=%d&z=%d&udt=%s&customid=%s",
    UF::Baidu, TA::BaiduStyle, "grayscale", false, OR::None, "", "", TA::None,
    "", 0, 0, IT::Png, "", "", "", ""},
{Baiduhardedge, "mtBaiduhardedge", "百度强边界", "百度地图", "强边界", false, "BMAP_STYLE_HARDEDGE", "style",
    "/baidumaps/hardedge/", "", IT::Jpg, D::Bd09, 0, 18, SR::ZeroToTwo, false, "api{s}.map.bdimg.com",
    "/customimage/tile?&x=%d&y=%d&z=%d&udt=%s&customid=%s",
    UF::Baidu, TA::BaiduStyle, "hardedge", false, OR::None, "", "", TA::None,
    "", 0, 0, IT::Png, "", "", "", ""},
}};
// clang-format on

constexpr std::array<std::string_view, 11> kMenuGroupOrder{"高德地图", "谷歌地图", "腾讯地图", "苹果地图",
                                                           "诺基亚图", "微软地图", "ArcGIS",   "天地图",
                                                           "四维图新", "百度地图", "其他地图"};

// Walks every row and fails on the first whose type ordinal differs from its index. The
// static_assert below evaluates it at compile time, so inserting, removing or reordering a row
// without matching the MapType enumeration stops the build instead of making mapSource return a
// neighbouring row.
constexpr bool tableIsInOrdinalOrder() {
    for (int i = 0; i < kMapTypeCount; ++i) {
        if (static_cast<int>(kSources[i].type) != i) {
            return false;
        }
    }
    return true;
}
static_assert(tableIsInOrdinalOrder(), "map source rows must be in ordinal order");

}  // namespace

// The whole constexpr table, with rows at their type's ordinal. The reference stays valid for the
// life of the program, and iterating it gives the same order the menu scan and the template copy
// use.
const std::array<MapSource, kMapTypeCount>& mapSources() {
    return kSources;
}

// Indexes directly by ordinal, which the compile-time check makes correct. at() throws
// std::out_of_range for a value cast from an ordinal of kMapTypeCount or more, so an unchecked
// cast fails at this point instead of reading past the table. Numbers from outside should go
// through mapTypeFromOrdinal first.
const MapSource& mapSource(MapType type) {
    return kSources.at(static_cast<std::size_t>(type));
}

// Accepts 0 to kMapTypeCount - 1 only. Both -1 and kMapTypeCount give nothing.
std::optional<MapType> mapTypeFromOrdinal(int ordinal) {
    if (ordinal < 0 || ordinal >= kMapTypeCount) {
        return std::nullopt;
    }
    // Every value that reaches this cast has a row, by the range check above and the compile-time
    // order check.
    return static_cast<MapType>(ordinal);
}

// A decimal number is taken as an ordinal. Any other text is taken as an enumerator name, compared
// without regard to case, either whole or without its first two characters. Surrounding whitespace
// is ignored, and empty or unmatched text gives nothing rather than a default type.
std::optional<MapType> parseMapType(std::string_view text) {
    // The explicit length lets text be a view that is not null-terminated. Trimming makes "  5 "
    // and "5" equivalent.
    const QString name = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).trimmed();
    // Tested after trimming, so text made only of whitespace also gives nothing.
    if (name.isEmpty()) {
        return std::nullopt;
    }
    bool isNumber = false;
    // Only base-10 integers count as numbers. "5" gives GoogleRoadMap, the sixth row. "0x5" fails
    // here, goes on to the name search and matches nothing there.
    const int number = name.toInt(&isNumber, 10);
    // A number never falls back to the name search. "99", being out of range, returns nothing
    // without any name being tried.
    if (isNumber) {
        return mapTypeFromOrdinal(number);
    }
    for (const MapSource& source : kSources) {
        // The enumerator strings in the table are ASCII, so Latin-1 decoding reproduces them
        // exactly.
        const QString enumerator =
            QString::fromLatin1(source.enumerator.data(), static_cast<qsizetype>(source.enumerator.size()));
        // mid(2) drops the first two characters, so "mtGoogleHybrid", "MTGOOGLEHYBRID" and
        // "googlehybrid" all select GoogleHybrid. Rows are tried in table order and the first
        // match is returned.
        if (name.compare(enumerator, Qt::CaseInsensitive) == 0 ||
            name.compare(enumerator.mid(2), Qt::CaseInsensitive) == 0) {
            return source.type;
        }
    }
    return std::nullopt;
}

// Decided by the row's URL family, not its name, so Baidu3D and every BaiduStyle row count as
// well.
bool isBaiduMap(MapType type) {
    return mapSource(type).family == UrlFamily::Baidu;
}

// True for rows whose tiles are drawn in WGS-84, such as GoogleSatellite_EN, BingSatellite and the
// TDT rows. GoogleSatellite, drawn in GCJ-02, gives false, and every BD-09 row also counts as
// shifted.
bool isUnshiftedMap(MapType type) {
    return mapSource(type).datum == Datum::Wgs84;
}

// True only for rows of the Tianditu URL family, which are the four TDT rows. GoogleSatellite_EN
// and BingHybrid use the same overlay host as the TDT rows but belong to other families, so they
// give false.
bool isTiandituMap(MapType type) {
    return mapSource(type).family == UrlFamily::Tianditu;
}

std::string_view datumName(Datum datum) {
    switch (datum) {
        case Datum::Wgs84:
            return "WGS84";
        case Datum::Gcj02:
            return "GCJ02";
        case Datum::Bd09:
            return "BD09";
    }
    // Reached only for a Datum value cast from a number outside the three enumerators. Such a
    // value is named like GCJ-02.
    return "GCJ02";
}

// Returns the row's own minZoom and maxZoom. For example, MapAbcRoadMap gives {0, 18}, or {0, 19}
// in big-font mode, and TDTTerrain gives {2, 14} either way.
ZoomRange zoomRange(MapType type, bool bigFontMode) {
    const MapSource& source = mapSource(type);
    // Only this type reacts to big-font mode, and only its upper bound moves. Other rows marked as
    // having a big-font form, such as SosoRoadMap and BaiduRoadMap, get their table range whatever
    // the flag says.
    if (type == MapAbcRoadMap && bigFontMode) {
        return {source.minZoom, 19};
    }
    return {source.minZoom, source.maxZoom};
}

// Builds one group per caption of kMenuGroupOrder, in that order. Each group holds, in table
// order, the rows whose menuGroup equals its caption, so the table is scanned once per caption, 11
// passes in all. Rows scattered through the table, such as Supermap, ShipXY and OsmRoadMap, are
// gathered into the last group. Rows with an empty menuGroup, TopomapperTerrain and
// PhysicalReliefMap, match no caption and never appear.
std::vector<MenuGroup> mapMenu() {
    std::vector<MenuGroup> menu;
    for (std::string_view caption : kMenuGroupOrder) {
        MenuGroup group{caption, {}};
        for (const MapSource& source : kSources) {
            if (source.menuGroup != caption) {
                continue;
            }
            // An entry with an empty type is pushed just ahead of Baidulight. In the group holding
            // BaiduRoadMap it therefore stands between Baidu3D and the first BaiduStyle row.
            if (source.type == Baidulight) {
                group.entries.push_back({std::nullopt});
            }
            // Entries within a group keep table order, which is why the Google group needs the
            // swap below.
            group.entries.push_back({source.type});
        }
        menu.push_back(std::move(group));
    }
    // The Google hybrid item stands before the unshifted hybrid item.
    auto& google = menu[1].entries;
    // menu[1] is the group of the second caption in kMenuGroupOrder. Its entries follow table
    // order: GoogleRoadMap, GoogleSatellite, GoogleSatellite_EN, GoogleHybrid, GoogleTerrain, then
    // the three no-label rows. Both searched rows belong to that group, so each search finds an
    // entry.
    auto hybrid =
        std::find_if(google.begin(), google.end(), [](const MenuEntry& e) { return e.type == GoogleHybrid; });
    auto unshifted = std::find_if(google.begin(), google.end(),
                                  [](const MenuEntry& e) { return e.type == GoogleSatellite_EN; });
    // Exchanges just the two entries in place, giving GoogleRoadMap, GoogleSatellite,
    // GoogleHybrid, GoogleSatellite_EN, GoogleTerrain, and so on. Group size, the other positions
    // and the table itself are unchanged.
    std::iter_swap(hybrid, unshifted);
    return menu;
}

// Reads the variant column, which for the four Nokia rows holds normal, satellite, hybrid or
// terrain. For any other type it returns that row's variant as it stands, such as "style" for
// GoogleRoadMap or empty text for most rows.
std::string_view nokiaScheme(MapType type) {
    return mapSource(type).variant;
}

// Reads the same column as nokiaScheme. For the BaiduStyle rows it gives light, dark, redalert and
// so on, and for BaiduRoadMap, BaiduSatellite, BaiduHybrid and Baidu3D it is empty.
std::string_view baiduStyleId(MapType type) {
    return mapSource(type).variant;
}

// The four schemes in road, satellite, hybrid, terrain order, read from the table so they match
// the Nokia rows' variant values.
std::array<std::string_view, 4> nokiaSchemes() {
    return {nokiaScheme(NokiaRoadMap), nokiaScheme(NokiaSatellite), nokiaScheme(NokiaHybrid),
            nokiaScheme(NokiaTerrain)};
}

}  // namespace korvane

namespace korvane {

// Copies each row's host, path template, https flag and overlay host into owned strings, at the
// slot of the row's type ordinal, so every type gets its built-in server settings. The text is
// copied as written: placeholders such as {s} or {NokiaAppId} and the %d and %s fields stay in
// place. Rows without an overlay host copy empty text.
SourceTemplates builtInSourceTemplates() {
    SourceTemplates templates;
    // mapSources() returns this file's table, so the loop visits every row exactly once.
    for (const MapSource& source : mapSources()) {
        templates[static_cast<std::size_t>(source.type)] = {std::string(source.host),
                                                            std::string(source.pathTemplate), source.https,
                                                            std::string(source.overlayHost)};
    }
    return templates;
}

}  // namespace korvane
