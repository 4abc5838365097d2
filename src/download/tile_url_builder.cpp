#include "download/tile_url_builder.h"

#include <cstdio>
#include <variant>

#include <QString>

#include "core/tile_math.h"

namespace korvane {
namespace {

using enum MapType;

// Hosts of the servers that no catalogue row names: they serve second layers or variants.
constexpr std::string_view kAmapBigFontRoadHost = "wprd0{s}.is.autonavi.com";
constexpr std::string_view kTiandituAnnotationHost = "t{s}.tianditu.gov.cn";
constexpr std::string_view kTiandituProvincialHost = "jiangsu.tianditu.gov.cn";
constexpr std::string_view kShipXYOverlayHost = "m12.shipxy.com";
constexpr std::string_view kBaiduBigFontHost = "online{s}.map.bdimg.com";

constexpr std::string_view kGoogleNoLabelStyle = "&apistyle=s.e%3Al%7Cp.v%3Aoff&style=47,37%7Csmartmaps";
constexpr std::string_view kGoogleTerrainNoLabelStyle =
    "&apistyle=s.e%3Al%7Cp.v%3Aoff%2Cs.t%3A3%7Cp.v%3Aoff&style=37%7Csmartmaps";

using Arg = std::variant<long long, std::string>;

std::string argText(const Arg& arg) {
    if (const auto* number = std::get_if<long long>(&arg)) {
        return std::to_string(*number);
    }
    return std::get<std::string>(arg);
}

// Fills "%d" and "%s" in order; other "%" sequences (escaped URL characters) stay as they
// are. Arguments beyond the placeholders are ignored, as a template may use fewer.
std::string fill(std::string_view pattern, const std::vector<Arg>& args) {
    std::string out;
    out.reserve(pattern.size() + 32);
    std::size_t next = 0;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '%' && i + 1 < pattern.size() && (pattern[i + 1] == 'd' || pattern[i + 1] == 's') &&
            next < args.size()) {
            out += argText(args[next++]);
            ++i;
        } else {
            out += pattern[i];
        }
    }
    return out;
}

void replaceAll(std::string& text, std::string_view from, std::string_view to) {
    for (std::size_t pos = text.find(from); pos != std::string::npos;
         pos = text.find(from, pos + to.size())) {
        text.replace(pos, from.size(), to);
    }
}

std::string replaceAllCaseInsensitive(const std::string& text, const char* from, const std::string& to) {
    return QString::fromStdString(text)
        .replace(QString::fromLatin1(from), QString::fromStdString(to), Qt::CaseInsensitive)
        .toStdString();
}

// Setting values placed into a URL keep only unreserved characters literal, so a value
// can never add parameters or path segments of its own.
std::string percentEncode(std::string_view value) {
    return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()))
        .toUtf8()
        .toPercentEncoding()
        .toStdString();
}

// Replaces the "{Name}" tokens of a template by the (encoded) setting values.
std::string expandKeys(std::string_view pattern, const UrlSettings& settings) {
    std::string out;
    std::size_t pos = 0;
    while (pos < pattern.size()) {
        const std::size_t open = pattern.find('{', pos);
        const std::size_t close = open == std::string_view::npos ? open : pattern.find('}', open);
        if (close == std::string_view::npos) {
            out.append(pattern.substr(pos));
            break;
        }
        out.append(pattern.substr(pos, open - pos));
        const std::string_view name = pattern.substr(open + 1, close - open - 1);
        if (UrlSettings::isProviderKey(name)) {
            out += percentEncode(settings.get(name));
        } else {
            out.append(pattern.substr(open, close - open + 1));
        }
        pos = close + 1;
    }
    return out;
}

std::string serverNumber(ServerRule rule, ServerRandom& random) {
    switch (rule) {
        case ServerRule::None:
            return {};
        case ServerRule::OneToFour:
            return std::to_string(random.next(1, 4));
        case ServerRule::ZeroToThree:
            return std::to_string(random.next(0, 3));
        case ServerRule::ZeroToSix:
            return std::to_string(random.next(0, 6));
        case ServerRule::OneToThree:
            return std::to_string(random.next(1, 3));
        case ServerRule::ZeroToTwo:
            return std::to_string(random.next(0, 2));
        case ServerRule::OsmLetter:
            return random.next(0, 1) == 0 ? "b" : "c";
    }
    return {};
}

std::string hostWithServer(std::string_view host, const std::string& server) {
    std::string out(host);
    replaceAll(out, "{s}", server);
    return out;
}

struct Builder {
    const Tile& tile;
    MapType type;
    const UrlSettings& settings;
    ServerRandom& random;
    const SourceTemplates& templates;
    const SourceTemplate& source;

    long long x() const { return tile.x; }
    long long y() const { return tile.y; }
    long long z() const { return tile.z; }

    std::string url(std::string_view host, const std::string& server, std::string_view path,
                    const std::vector<Arg>& args, bool https = false) const {
        return std::string(https ? "https://" : "http://") + hostWithServer(host, server) +
               fill(expandKeys(path, settings), args);
    }

    std::string main(const std::string& server, const std::vector<Arg>& args) const {
        return url(source.host, server, source.path, args, source.https);
    }

    std::string tianditu(std::string_view host, std::string_view path, const std::vector<Arg>& args) const {
        std::string out = url(host, std::to_string(random.next(0, 6)), path, args);
        if (!settings.tiandituKey.empty()) {
            out += "&tk=" + percentEncode(settings.tiandituKey);
        }
        return out;
    }

    std::string tiandituAnnotation(std::string_view layer) const {
        return tianditu(kTiandituAnnotationHost, "/DataServer?T=" + std::string(layer) + "&x=%d&y=%d&l=%d",
                        {x(), y(), z()});
    }

    TileUrls amap() const {
        const std::string server = serverNumber(ServerRule::OneToFour, random);
        TileUrls urls;
        if (type == MapAbcRoadMap && settings.bigFontMode) {
            urls.main = url(kAmapBigFontRoadHost, server, source.path, {x(), y(), z()}, source.https);
            replaceAll(urls.main, "lang=zh_cn&size=1&scale=1&style=8", "style=7");
        } else {
            urls.main = main(server, {x(), y(), z()});
        }
        if (type == MapAbcHybrid) {
            urls.overlay = url(source.host, serverNumber(ServerRule::OneToFour, random),
                               "/appmaptile?lang=zh_cn&size=1&scale=1&style=8&x=%d&y=%d&z=%d",
                               {x(), y(), z()}, source.https);
        }
        return urls;
    }

    TileUrls google() const {
        const std::string server = serverNumber(ServerRule::ZeroToThree, random);
        const std::string language = percentEncode(settings.mapLanguageCode);
        std::string host = source.host;
        std::string path = replaceAllCaseInsensitive(source.path, "zh-cn", language);
        if (settings.mapSeverIndex > 0 && type != GoogleSatellite_EN) {
            replaceAll(host, ".google.cn", ".google.com");
            path = replaceAllCaseInsensitive(path, "&gl=cn", "");
        }
        std::vector<Arg> args;
        switch (type) {
            case GoogleHybrid:
                args = {settings.gSatMapTileVer, settings.gRoadMapTileVer, x(), y(), z()};
                break;
            case GoogleRoadMap:
            case GoogleRoadMap_NoLabel:
            case GoogleTerrain:
            case GoogleTerrain_NoLabel:
                args = {settings.gRoadMapTileVer, x(), y(), z()};
                break;
            default:
                args = {settings.gSatMapTileVer, x(), y(), z()};
                break;
        }
        TileUrls urls{url(host, server, path, args, source.https), {}};

        if (type == GoogleHybrid_NoLabel) {
            const std::string overlayPath = replaceAllCaseInsensitive(
                "/vt/imgtp=png32&lyrs=h@%s&hl=zh-cn&gl=cn&src=app&x=%d&y=%d&z=%d&s=Galil", "zh-cn", language);
            urls.overlay = url(source.host, server, overlayPath, {settings.gRoadMapTileVer, x(), y(), z()},
                               source.https) +
                           std::string(kGoogleNoLabelStyle);
        } else if (type == GoogleSatellite_EN && tile.z < 19) {
            urls.overlay = tiandituAnnotation("cia_w");
        }
        if (type == GoogleRoadMap_NoLabel || type == GoogleTerrain_NoLabel) {
            urls.main += kGoogleNoLabelStyle;
        }
        if (type == GoogleTerrain && settings.downloadNoLabel) {
            urls.main += kGoogleTerrainNoLabelStyle;
        }
        if (type == GoogleRoadMap || type == GoogleHybrid || type == GoogleTerrain) {
            urls.main += settings.styleParamsURL;
            if (!urls.overlay.empty()) {
                urls.overlay += settings.styleParamsURL;
            }
        }
        return urls;
    }

    TileUrls tencent() const {
        const std::string server = serverNumber(ServerRule::ZeroToThree, random);
        const bool hd = type == SosoRoadMap && settings.bigFontMode;
        TileUrls urls{main(server, {tencentTilePath(tile, hd)}), {}};
        if (type == SosoHybrid) {
            urls.overlay = url(source.host, server, "/sateTranTilesv3/%s.png", {tencentTilePath(tile, false)},
                               source.https);
        } else if (type == SosoTerrain) {
            urls.overlay = url(source.host, server, "/demTranTiles/%s.png", {tencentTilePath(tile, false)},
                               source.https);
        }
        if (hd) {
            replaceAll(urls.main, "maptilesv3", "hwaptiles");
        }
        return urls;
    }

    TileUrls tiandituSource() const {
        TileUrls urls;
        const bool provincial = settings.tiandituIndex != 0;
        if (provincial) {
            urls.main = url(kTiandituProvincialHost, {},
                            "/serviceaccess/wmts/JSRaster?SERVICE=WMTS&REQUEST=GetTile&VERSION=1.0.0&LAYER=0"
                            "&STYLE=default&TILEMATRIXSET=jsvector&TILEMATRIX=%d&TILEROW=%d&TILECOL=%d"
                            "&FORMAT=image/png",
                            {z(), y(), x()});
        } else {
            urls.main = tianditu(source.host, source.path, {x(), y(), z()});
        }
        if (type == TDTRoadMap) {
            urls.overlay = provincial
                               ? url(kTiandituProvincialHost, {},
                                     "/serviceaccess/wmts/JSMapZJ?SERVICE=WMTS&REQUEST=GetTile&VERSION=1.0.0"
                                     "&LAYER=0&STYLE=default&TILEMATRIXSET=jsvector&TILEMATRIX=%d&TILEROW=%d"
                                     "&TILECOL=%d&FORMAT=image/png",
                                     {z(), y(), x()})
                               : tiandituAnnotation("cva_w");
        } else if (type == TDTHybrid) {
            urls.overlay = tiandituAnnotation("cia_w");
        } else if (type == TDTTerrain) {
            urls.overlay = tiandituAnnotation("cta_w");
        }
        return urls;
    }

    TileUrls baidu() const {
        TileUrls urls;
        if (type == BaiduRoadMap) {
            const std::string server = serverNumber(ServerRule::OneToThree, random);
            urls.main = settings.bigFontMode ? url(kBaiduBigFontHost, server,
                                                   "/it/u=x=%d;y=%d;z=%d;v=%s;type=web&fm=41&udt=%s",
                                                   {x(), y(), z(), settings.bNormalVer, settings.bNormalUDT})
                                             : main(server, {x(), y(), z(), settings.bNormalUDT});
        } else if (type == BaiduSatellite || type == BaiduHybrid || type == Baidu3D) {
            urls.main = main(serverNumber(ServerRule::ZeroToTwo, random),
                             {x(), y(), z(), settings.bSatelliteVer, settings.bSatelliteUDT});
        } else {
            urls.main = main(serverNumber(ServerRule::ZeroToTwo, random),
                             {x(), y(), z(), settings.bNormalUDT, std::string(baiduStyleId(type))});
        }
        if (type == BaiduHybrid) {
            const std::vector<Arg> args{x(), y(), z(), settings.bSatelliteStreetVer,
                                        settings.bSatelliteStreetUDT};
            urls.overlay = settings.bigFontMode
                               ? url(kBaiduBigFontHost, serverNumber(ServerRule::OneToThree, random),
                                     "/it/u=x=%d;y=%d;z=%d;v=%s;type=web&fm=43&udt=%s", args)
                               : url(templates[static_cast<std::size_t>(BaiduRoadMap)].host,
                                     serverNumber(ServerRule::ZeroToTwo, random),
                                     "/onlinelabel/?qt=tile&x=%d&y=%d&z=%d&styles=sl&v=%s&udt=%s", args);
        }
        return urls;
    }

    TileUrls build() const {
        const int ord = ordinal(type);
        if (ord <= ordinal(MapAbcHybrid)) {
            return amap();
        }
        if (ord <= ordinal(GoogleTerrain_NoLabel)) {
            return google();
        }
        if (ord <= ordinal(SosoTerrain)) {
            return tencent();
        }
        if (ord >= ordinal(TDTRoadMap) && ord <= ordinal(TDTTerrain)) {
            return tiandituSource();
        }
        if (ord >= ordinal(BaiduRoadMap)) {
            return baidu();
        }
        if (ord >= ordinal(NokiaRoadMap) && ord <= ordinal(NokiaTerrain)) {
            return {main(serverNumber(ServerRule::OneToFour, random),
                         {std::string(nokiaScheme(type)), z(), x(), y()}),
                    {}};
        }
        if (ord >= ordinal(BingRoadMap_CN) && ord <= ordinal(BingHybrid)) {
            TileUrls urls{main(serverNumber(ServerRule::ZeroToThree, random),
                               {tileQuadKey(tile), settings.bingMapsTilegeneration}),
                          {}};
            if (type == BingHybrid) {
                urls.overlay = tiandituAnnotation("cia_w");
            }
            return urls;
        }
        if (ord >= ordinal(ArcGIS_Community) && ord <= ordinal(ArcGIS_Satellite)) {
            return {main({}, {z(), y(), x()}), {}};
        }
        switch (type) {
            case YahooRoadMap:
            case Supermap:
            case Smartearth:
            case EarthNight:
                return {main({}, {x(), y(), z()}), {}};
            case YahooSatellite:
                return {main(serverNumber(ServerRule::OneToFour, random), {x(), y(), z()}), {}};
            case TopomapperTerrain:
            case PhysicalReliefMap:
                return {main({}, {}) + topomapperBBox(tile), {}};
            case ShipXY:
                return {main({}, {z(), x(), y()}),
                        url(kShipXYOverlayHost, {},
                            "/r2/sp.dll?cmd=112&scode={ShipXYServiceCode}&z=%d&x=%d&y=%d", {z(), x(), y()})};
            case OsmRoadMap:
                return {main(serverNumber(ServerRule::OsmLetter, random), {z(), x(), y()}), {}};
            case NavInfoRoadMap:
                return {main({}, {navInfoTilePath(tile)}), {}};
            case NavInfoHybrid:
                return {main({}, {navInfoTilePath(tile)}),
                        url(source.host, {}, "/vis2/%s.png", {navInfoTilePath(tile)}, source.https)};
            default:
                return {main({}, {x(), y(), z()}), {}};
        }
    }
};

// Shortest text of at most 15 significant digits with a decimal point where needed.
std::string generalFloat(long double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.15Lg", value);
    return buffer;
}

}  // namespace

TileUrlBuilder::TileUrlBuilder(SourceTemplates templates) : m_templates(std::move(templates)) {}

TileUrls TileUrlBuilder::build(const Tile& tile, MapType type, const UrlSettings& settings,
                               ServerRandom& random) const {
    const Builder builder{tile,   type,        settings,
                          random, m_templates, m_templates.at(static_cast<std::size_t>(type))};
    TileUrls urls = builder.build();
    if (settings.downloadNoLabel) {
        urls.overlay.clear();
    }
    return urls;
}

std::string topomapperBBox(const Tile& tile) {
    constexpr long double e = 20037508.34279L;
    const long double n = static_cast<long double>(1LL << tile.z);
    const long double minX = 2 * e * tile.x / n - e;
    const long double minY = e - 2 * e * (tile.y + 1LL) / n;
    const long double maxX = 2 * e * (tile.x + 1LL) / n - e;
    const long double maxY = e - 2 * e * tile.y / n;
    return generalFloat(minX) + "," + generalFloat(minY) + "," + generalFloat(maxX) + "," +
           generalFloat(maxY);
}

std::vector<std::string> requiredProviderKeys(MapType type, const UrlSettings& settings) {
    std::vector<std::string> keys;
    const bool overlays = !settings.downloadNoLabel;
    switch (type) {
        case YahooSatellite:
            keys = {"AppleVendorKey"};
            break;
        case NokiaRoadMap:
        case NokiaSatellite:
        case NokiaHybrid:
        case NokiaTerrain:
            keys = {"NokiaAppId", "NokiaToken"};
            break;
        case EarthNight:
            keys = {"EarthNightAssetPath", "EarthNightToken"};
            break;
        case ShipXY:
            if (overlays) {
                keys = {"ShipXYServiceCode"};
            }
            break;
        case TDTRoadMap:
        case TDTSatellite:
            if (settings.tiandituIndex == 0) {
                keys = {"TiandituKey"};
            }
            break;
        case TDTHybrid:
        case TDTTerrain:
            if (settings.tiandituIndex == 0 || overlays) {
                keys = {"TiandituKey"};
            }
            break;
        case GoogleSatellite_EN:
        case BingHybrid:
            if (overlays) {
                keys = {"TiandituKey"};
            }
            break;
        default:
            break;
    }
    return keys;
}

std::vector<std::string> missingProviderKeys(MapType type, const UrlSettings& settings) {
    std::vector<std::string> missing;
    for (const std::string& key : requiredProviderKeys(type, settings)) {
        if (settings.get(key).empty()) {
            missing.push_back(key);
        }
    }
    return missing;
}

std::string missingKeyMessage(MapType type, const UrlSettings& settings) {
    const std::vector<std::string> missing = missingProviderKeys(type, settings);
    if (missing.empty()) {
        return {};
    }
    std::string names;
    for (const std::string& key : missing) {
        names += (names.empty() ? "" : ", ") + key;
    }
    return "地图源 \"" + std::string(mapSource(type).displayName) + "\" 需要设置 " + names +
           "，未设置时服务器会拒绝下载请求。";
}

}  // namespace korvane
