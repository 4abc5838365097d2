/*
 * Turns a tile and a map source into the addresses of its main and overlay layers, and says which
 * provider keys a source needs and which are unset. TileUrlBuilder::build hands the tile, the
 * source's catalogue row and its possibly overridden host and template to a Builder, which picks a
 * URL family and assembles each address in one way: the host gets its server number, the path gets
 * its "{Name}" setting tokens encoded and then its "%d"/"%s" placeholders filled from the tile.
 * The ServerRandom passed in is drawn on once per server number, so two calls for one tile may
 * give different hosts.
 */
#include "download/tile_url_builder.h"

#include <algorithm>
#include <cstdio>
#include <ranges>
#include <string_view>
#include <variant>

#include <QString>

#include "core/tile_math.h"

namespace korvane {
namespace {

using enum MapType;

// Hosts of the servers that no catalogue row names: they serve big-font and provincial variants.
constexpr std::string_view kAmapBigFontRoadHost = "wprd0{s}.is.autonavi.com";
constexpr std::string_view kTiandituProvincialHost = "jiangsu.tianditu.gov.cn";
constexpr std::string_view kBaiduBigFontHost = "online{s}.map.bdimg.com";

constexpr std::string_view kGoogleTerrainNoLabelStyle =
    "&apistyle=s.e%3Al%7Cp.v%3Aoff%2Cs.t%3A3%7Cp.v%3Aoff&style=37%7Csmartmaps";

using Arg = std::variant<long long, std::string>;

// Numbers are written in decimal, strings as they are; which "%" letter stood in the pattern does
// not matter.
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

// The search resumes after the inserted text, so a replacement that contains `from` is not
// replaced again and the loop ends.
void replaceAll(std::string& text, std::string_view from, std::string_view to) {
    for (std::size_t pos = text.find(from); pos != std::string::npos;
         pos = text.find(from, pos + to.size())) {
        text.replace(pos, from.size(), to);
    }
}

// Goes through QString for the case-insensitive match, so "ZH-CN" and "zh-cn" are both replaced.
std::string replaceAllCaseInsensitive(const std::string& text, const char* from, const std::string& to) {
    return QString::fromStdString(text)
        .replace(QString::fromLatin1(from), QString::fromStdString(to), Qt::CaseInsensitive)
        .toStdString();
}

// Setting values placed into a URL keep only unreserved characters literal, so a value
// can never add parameters or path segments of its own.
std::string percentEncode(std::string_view value) {
    // Only letters, digits and "-._~" stay literal; a "%" in a value becomes "%25", so a setting
    // can never form a "%d" that fill() would later consume.
    return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()))
        .toUtf8()
        .toPercentEncoding()
        .toStdString();
}

// Replaces the "{Name}" tokens of a template by the (encoded) setting values.
std::string expandKeys(std::string_view pattern, const UrlSettings& settings) {
    // A name that is not a provider key is copied back with its braces; a "{" with no closing "}"
    // ends the expansion and the rest is copied unchanged.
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

// Each call draws a fresh number from `random` with the bounds its rule names; None gives an empty
// string, which turns "{s}" in a host into nothing.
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
            // One draw picks between the two letters: 0 gives "b", anything else "c".
            return random.next(0, 1) == 0 ? "b" : "c";
    }
    return {};
}

// Hosts take only the "{s}" server token; provider keys are expanded in paths alone.
std::string hostWithServer(std::string_view host, const std::string& server) {
    std::string out(host);
    replaceAll(out, "{s}", server);
    return out;
}

// Builds one tile's addresses from the source's catalogue row (`row`) and its possibly
// overridden host and template (`source`).
struct Builder {
    // References only: a Builder lives for one build() call and must not outlive its arguments.
    const Tile& tile;
    const MapSource& row;
    const UrlSettings& settings;
    ServerRandom& random;
    const SourceTemplates& templates;
    const SourceTemplate& source;

    long long x() const { return tile.x; }
    long long y() const { return tile.y; }
    long long z() const { return tile.z; }

    // The order of each list matches the placeholders of the templates of that kind. MercatorBox
    // gets no arguments because main() appends the box after the path instead.
    std::vector<Arg> args(TileArgs kind) const {
        switch (kind) {
            case TileArgs::None:
            case TileArgs::MercatorBox:
                return {};
            case TileArgs::XYZ:
                return {x(), y(), z()};
            case TileArgs::ZYX:
                return {z(), y(), x()};
            case TileArgs::ZXY:
                return {z(), x(), y()};
            case TileArgs::SchemeZXY:
                return {std::string(row.variant), z(), x(), y()};
            case TileArgs::QuadkeyGeneration:
                return {tileQuadKey(tile), settings.bingMapsTilegeneration};
            case TileArgs::TencentPath:
                return {tencentTilePath(tile, false)};
            case TileArgs::NavInfoPath:
                return {navInfoTilePath(tile)};
            case TileArgs::GoogleRoad:
                return {settings.gRoadMapTileVer, x(), y(), z()};
            case TileArgs::GoogleSatellite:
                return {settings.gSatMapTileVer, x(), y(), z()};
            case TileArgs::GoogleHybrid:
                return {settings.gSatMapTileVer, settings.gRoadMapTileVer, x(), y(), z()};
            case TileArgs::BaiduRoad:
                return {x(), y(), z(), settings.bNormalUDT};
            case TileArgs::BaiduSatellite:
                return {x(), y(), z(), settings.bSatelliteVer, settings.bSatelliteUDT};
            case TileArgs::BaiduStyle:
                return {x(), y(), z(), settings.bNormalUDT, std::string(row.variant)};
            case TileArgs::BaiduLabels:
                return {x(), y(), z(), settings.bSatelliteStreetVer, settings.bSatelliteStreetUDT};
        }
        return {};
    }

    // Keys are expanded before placeholders are filled, so encoded setting values are never read
    // as placeholders.
    std::string url(std::string_view host, const std::string& server, std::string_view path,
                    const std::vector<Arg>& values, bool https = false) const {
        return std::string(https ? "https://" : "http://") + hostWithServer(host, server) +
               fill(expandKeys(path, settings), values);
    }

    std::string main(const std::string& server) const {
        // The main layer always uses the source's (possibly overridden) host, path and scheme.
        std::string out = url(source.host, server, source.path, args(row.args), source.https);
        if (row.args == TileArgs::MercatorBox) {
            out += topomapperBBox(tile);
        }
        return out;
    }

    std::string tianditu(std::string_view host, std::string_view path, const std::vector<Arg>& values) const {
        // Draws its own server number, ignoring the source's rule; the key is appended only when
        // set.
        std::string out = url(host, std::to_string(random.next(0, 6)), path, values);
        if (!settings.tiandituKey.empty()) {
            out += "&tk=" + percentEncode(settings.tiandituKey);
        }
        return out;
    }

    // The second layer by the source's overlay rule; `server` is the main tile's server number.
    std::string overlay(const std::string& server) const {
        // The overlay uses the row's template even when the main layer's host or path was
        // overridden.
        const std::vector<Arg> values = args(row.overlayArgs);
        switch (row.overlay) {
            case OverlayRule::None:
            case OverlayRule::BaiduLabels:
                return {};
            // SameServer reuses the main tile's number, so both layers come from one host;
            // FreshServer draws another one.
            case OverlayRule::SameServer:
                return url(source.host, server, row.overlayTemplate, values, source.https);
            case OverlayRule::FreshServer:
                return url(source.host, serverNumber(row.serverRule, random), row.overlayTemplate, values,
                           source.https);
            case OverlayRule::Annotation:
                return tianditu(source.overlayHost, row.overlayTemplate, values);
            case OverlayRule::OwnHost:
                // OwnHost passes no server, so a "{s}" in that host is removed.
                return url(source.overlayHost, {}, row.overlayTemplate, values);
        }
        return {};
    }

    TileUrls plain() const {
        // One number drawn for the main layer is shared with a SameServer overlay.
        const std::string server = serverNumber(row.serverRule, random);
        std::string first = main(server);
        return {std::move(first), overlay(server)};
    }

    TileUrls amap() const {
        const std::string server = serverNumber(row.serverRule, random);
        TileUrls urls;
        // Big-font tiles need both the row to offer them and the setting to be on; the host is
        // swapped and one fixed query segment is rewritten, and a template without that segment
        // keeps its query.
        if (row.bigFont && settings.bigFontMode) {
            urls.main = url(kAmapBigFontRoadHost, server, source.path, args(row.args), source.https);
            replaceAll(urls.main, "lang=zh_cn&size=1&scale=1&style=8", "style=7");
        } else {
            urls.main = main(server);
        }
        urls.overlay = overlay(server);
        return urls;
    }

    TileUrls google() const {
        const std::string server = serverNumber(row.serverRule, random);
        const std::string language = percentEncode(settings.mapLanguageCode);
        std::string host = source.host;
        // The default language in the template is replaced by the encoded language setting, in the
        // path and in a SameServer overlay alike.
        std::string path = replaceAllCaseInsensitive(source.path, "zh-cn", language);
        // International servers: only the China hosts and their country parameter change.
        if (settings.mapSeverIndex > 0) {
            replaceAll(host, ".google.cn", ".google.com");
            path = replaceAllCaseInsensitive(path, "&gl=cn", "");
        }
        TileUrls urls{url(host, server, path, args(row.args), source.https), {}};

        if (row.overlay == OverlayRule::SameServer) {
            const std::string overlayPath =
                replaceAllCaseInsensitive(std::string(row.overlayTemplate), "zh-cn", language);
            urls.overlay = url(source.host, server, overlayPath, args(row.overlayArgs), source.https) +
                           std::string(kGoogleNoLabelStyle);
        } else if (row.overlay == OverlayRule::Annotation && tile.z < 19) {
            urls.overlay = overlay(server);
        }
        // The variant word names the suffixes of the main layer.
        if (row.variant == "nolabel") {
            urls.main += kGoogleNoLabelStyle;
        }
        // The terrain no-label suffix is added only when labels are switched off in the settings.
        if (row.variant == "terrain-style" && settings.downloadNoLabel) {
            urls.main += kGoogleTerrainNoLabelStyle;
        }
        if (row.variant == "style" || row.variant == "terrain-style") {
            urls.main += settings.styleParamsURL;
        }
        return urls;
    }

    TileUrls tencent() const {
        const std::string server = serverNumber(row.serverRule, random);
        // In HD mode the tile path is built with tencentTilePath(tile, true) and one path segment
        // is renamed.
        const bool hd = row.bigFont && settings.bigFontMode;
        TileUrls urls{url(source.host, server, source.path, {tencentTilePath(tile, hd)}, source.https),
                      overlay(server)};
        if (hd) {
            replaceAll(urls.main, "maptilesv3", "hwaptiles");
        }
        return urls;
    }

    TileUrls tiandituSource() const {
        TileUrls urls;
        // Any nonzero index selects the provincial service, which ignores the source's host and
        // template, draws no server number and appends no key.
        const bool provincial = settings.tiandituIndex != 0;
        if (provincial) {
            urls.main = url(kTiandituProvincialHost, {},
                            "/serviceaccess/wmts/JSRaster?SERVICE=WMTS&REQUEST=GetTile&VERSION=1.0.0&LAYER=0"
                            "&STYLE=default&TILEMATRIXSET=jsvector&TILEMATRIX=%d&TILEROW=%d&TILECOL=%d"
                            "&FORMAT=image/png",
                            {z(), y(), x()});
        } else {
            urls.main = tianditu(source.host, source.path, args(row.args));
        }
        // The provincial label layer exists only for a source whose variant names one; otherwise
        // the national overlay rule applies.
        if (provincial && !row.variant.empty()) {
            urls.overlay = url(kTiandituProvincialHost, {},
                               "/serviceaccess/wmts/" + std::string(row.variant) +
                                   "?SERVICE=WMTS&REQUEST=GetTile&VERSION=1.0.0"
                                   "&LAYER=0&STYLE=default&TILEMATRIXSET=jsvector&TILEMATRIX=%d&TILEROW=%d"
                                   "&TILECOL=%d&FORMAT=image/png",
                               {z(), y(), x()});
        } else {
            urls.overlay = overlay({});
        }
        return urls;
    }

    TileUrls baidu() const {
        TileUrls urls;
        const std::string server = serverNumber(row.serverRule, random);
        // The big-font main layer needs the row's flag and the setting; its arguments are listed
        // here rather than taken from args().
        urls.main = row.bigFont && settings.bigFontMode
                        ? url(kBaiduBigFontHost, server, "/it/u=x=%d;y=%d;z=%d;v=%s;type=web&fm=41&udt=%s",
                              {x(), y(), z(), settings.bNormalVer, settings.bNormalUDT})
                        : main(server);
        if (row.overlay == OverlayRule::BaiduLabels) {
            const std::vector<Arg> labels = args(row.overlayArgs);
            const MapSource& road = mapSource(MapType::BaiduRoadMap);
            // The label overlay's host depends on the big-font setting alone, not on the row's
            // flag. Otherwise it takes the host of the road source's entry in `templates`.
            urls.overlay = settings.bigFontMode
                               ? url(kBaiduBigFontHost, serverNumber(road.serverRule, random),
                                     "/it/u=x=%d;y=%d;z=%d;v=%s;type=web&fm=43&udt=%s", labels)
                               : url(templates[static_cast<std::size_t>(road.type)].host,
                                     serverNumber(row.serverRule, random), row.overlayTemplate, labels);
        }
        return urls;
    }

    TileUrls build() const {
        switch (row.family) {
            case UrlFamily::Plain:
                return plain();
            case UrlFamily::Amap:
                return amap();
            case UrlFamily::Google:
                return google();
            case UrlFamily::Tencent:
                return tencent();
            case UrlFamily::Tianditu:
                return tiandituSource();
            case UrlFamily::Baidu:
                return baidu();
        }
        // A family outside the switch falls back to plain addresses.
        return plain();
    }
};

// Shortest text of at most 15 significant digits with a decimal point where needed.
std::string generalFloat(long double value) {
    char buffer[64];
    // "%.15Lg" drops trailing zeros and prints values below 1e15 in magnitude without an exponent,
    // which covers every coordinate below.
    std::snprintf(buffer, sizeof buffer, "%.15Lg", value);
    return buffer;
}

}  // namespace

TileUrlBuilder::TileUrlBuilder(SourceTemplates templates) : m_templates(std::move(templates)) {}

TileUrls TileUrlBuilder::build(const Tile& tile, MapType type, const UrlSettings& settings,
                               ServerRandom& random) const {
    const Builder builder{tile,   mapSource(type), settings,
                          random, m_templates,     m_templates.at(static_cast<std::size_t>(type))};
    TileUrls urls = builder.build();
    // The overlay is built and then dropped, so its server numbers are still drawn from `random`.
    if (settings.downloadNoLabel) {
        urls.overlay.clear();
    }
    return urls;
}

// Returns "minX,minY,maxX,maxY" of the tile, with row 0 at the top. Example: z=1, x=0, y=0 gives
// n=2, so minX=-e, minY=e-2e·1/2=0, maxX=0, maxY=e: "-20037508.34279,0,0,20037508.34279".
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
    const MapSource& source = mapSource(type);
    // The provincial Tianditu service takes no key. It serves the main layer, and the label layer
    // of a source that names a provincial one; other labels stay on the national service.
    const bool provincial = source.family == UrlFamily::Tianditu && settings.tiandituIndex != 0;
    const bool provincialLabels = provincial && !source.variant.empty();
    std::vector<std::string> keys;
    // Key lists are space-separated; empty names from repeated spaces are skipped and duplicates
    // kept once, in first-seen order.
    const auto add = [&keys](std::string_view names) {
        for (const auto& name : std::views::split(names, ' ')) {
            const std::string key(name.begin(), name.end());
            if (!key.empty() && std::find(keys.begin(), keys.end(), key) == keys.end()) {
                keys.push_back(key);
            }
        }
    };
    if (!provincial) {
        add(source.keys);
    }
    // Overlay keys are not required when labels are off, since build() clears the overlay then.
    if (!settings.downloadNoLabel && !provincialLabels) {
        add(source.overlayKeys);
    }
    return keys;
}

// A key counts as missing when its setting value is empty.
std::vector<std::string> missingProviderKeys(MapType type, const UrlSettings& settings) {
    std::vector<std::string> missing;
    for (const std::string& key : requiredProviderKeys(type, settings)) {
        if (settings.get(key).empty()) {
            missing.push_back(key);
        }
    }
    return missing;
}

// Empty when nothing is missing; otherwise one message naming the source and the missing keys,
// joined by ", ".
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
           "（“设置”→“密钥”），未设置时服务器会拒绝下载请求。";
}

}  // namespace korvane
