#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/datum.h"
#include "core/image_type.h"

namespace korvane {

// The 63 map sources. Ordinals are stored in settings and task profiles and are the
// menu items' tags, so the order is fixed.
enum class MapType : std::uint8_t {
    MapAbcRoadMap,
    MapAbcRoadMap_EN,
    MapAbcRoadMap_ZH_EN,
    MapAbcSatellite,
    MapAbcHybrid,
    GoogleRoadMap,
    GoogleSatellite,
    GoogleSatellite_EN,
    GoogleHybrid,
    GoogleTerrain,
    GoogleRoadMap_NoLabel,
    GoogleHybrid_NoLabel,
    GoogleTerrain_NoLabel,
    SosoRoadMap,
    SosoSatellite,
    SosoHybrid,
    SosoTerrain,
    YahooRoadMap,
    YahooSatellite,
    NokiaRoadMap,
    NokiaSatellite,
    NokiaHybrid,
    NokiaTerrain,
    BingRoadMap_CN,
    BingRoadMap,
    BingRoadMap_TW,
    BingSatellite,
    BingHybrid,
    Supermap,
    Smartearth,
    ArcGIS_Community,
    ArcGIS_StreetColor,
    ArcGIS_StreetWarm,
    ArcGIS_StreetCold,
    ArcGIS_StreetGray,
    ArcGIS_CommunityENG,
    ArcGIS_Satellite,
    TDTRoadMap,
    TDTSatellite,
    TDTHybrid,
    TDTTerrain,
    TopomapperTerrain,
    PhysicalReliefMap,
    ShipXY,
    OsmRoadMap,
    EarthNight,
    NavInfoRoadMap,
    NavInfoHybrid,
    BaiduRoadMap,
    BaiduSatellite,
    BaiduHybrid,
    Baidu3D,
    Baidulight,
    Baidudark,
    Baiduredalert,
    Baidugooglelite,
    Baidugrassgreen,
    Baidumidnight,
    Baidupink,
    Baidudarkgreen,
    Baidubluish,
    Baidugrayscale,
    Baiduhardedge,
};

constexpr int kMapTypeCount = 63;

// How a random server number enters a tile host.
enum class ServerRule : std::uint8_t {
    None,
    OneToFour,    // 1..4
    ZeroToThree,  // 0..3
    ZeroToSix,    // 0..6
    OneToThree,   // 1..3
    ZeroToTwo,    // 0..2
    OsmLetter,    // "b" or "c"
};

// How a tile URL is put together; each family has one builder function.
enum class UrlFamily : std::uint8_t {
    Plain,     // host with the server number, template filled with the arguments
    Amap,      // plain, with a big-font road server
    Google,    // language, China or international servers, style suffixes
    Tencent,   // plain, with a high-definition road folder
    Tianditu,  // national service with its key, or the provincial WMTS service
    Baidu,     // versions and update dates of the Baidu tiles, big-font servers; Baidu's tile grid
};

// The values that fill a template's "%d"/"%s" placeholders, in order.
enum class TileArgs : std::uint8_t {
    None,
    XYZ,
    ZYX,
    ZXY,
    SchemeZXY,          // the source's variant word (Nokia scheme), z, x, y
    QuadkeyGeneration,  // Bing quadkey, tile generation
    TencentPath,
    NavInfoPath,
    MercatorBox,      // the tile's box is appended to the template
    GoogleRoad,       // road version, x, y, z
    GoogleSatellite,  // imagery version, x, y, z
    GoogleHybrid,     // imagery version, road version, x, y, z
    BaiduRoad,        // x, y, z, road update date
    BaiduSatellite,   // x, y, z, imagery version, imagery update date
    BaiduStyle,       // x, y, z, road update date, the source's variant word (style id)
    BaiduLabels,      // x, y, z, label version, label update date
};

// Where the second (label) layer of a two-layer source comes from.
enum class OverlayRule : std::uint8_t {
    None,
    SameServer,   // the main host with the server number of the main tile
    FreshServer,  // the main host with a server number of its own
    Annotation,   // the Tianditu annotation host (overlay host), server 0..6, with the Tianditu key
    OwnHost,      // the overlay host, no server number
    BaiduLabels,  // the Baidu road host (or the big-font server)
};

// Fixed properties of one map source. Folders use "/" and start and end with it.
// In `host`, "{s}" stands for the server number; in `pathTemplate`, "%d" and "%s" are
// filled by the tile URL builder and "{Name}" is replaced by the setting Name (a key or
// token of the provider).
struct MapSource {
    MapType type;
    std::string_view enumerator;   // documented name, "mtMapAbcRoadMap"
    std::string_view displayName;  // "高德地图"
    std::string_view menuGroup;    // caption of the "地图(&M)" sub-menu; empty: no menu item
    std::string_view menuCaption;  // caption of the item
    bool menuVisible;              // the item exists but may be hidden
    std::string_view pageId;       // identifier handed to the map page
    std::string_view kind;         // road, satellite, hybrid, ...
    std::string_view tileFolder;
    std::string_view overlayFolder;  // empty when the source has no overlay layer
    ImageType defaultTileType;
    Datum datum;
    int minZoom;
    int maxZoom;  // may be 22 although the zoom list ends at 21
    ServerRule serverRule;
    bool https;
    std::string_view host;
    std::string_view pathTemplate;
    UrlFamily family;
    TileArgs args;
    // Nokia scheme, Baidu style id, provincial Tianditu label layer, Google suffixes ("style",
    // "terrain-style", "nolabel")
    std::string_view variant;
    bool bigFont;  // in big-font mode the tiles come from the big-font server
    OverlayRule overlay;
    std::string_view overlayHost;  // empty: the main host
    std::string_view overlayTemplate;
    TileArgs overlayArgs;
    // The map page (ordinals 0..47; empty for the Baidu family, which has its own page).
    std::string_view pageConstant;  // name of the page's ordinal constant, "TDT_ROAD"
    int pageMinZoom;
    int pageMaxZoom;
    ImageType pageTileType;              // extension of offline base tiles on the page
    std::string_view pageOverlayFolder;  // empty: overlayFolder
    std::string_view credit;             // the provider's attribution line
    // Settings (provider keys and tokens, blank-separated) that the main layer's URLs carry,
    // and those of the overlay layer's; empty when the layer needs none.
    std::string_view keys;
    std::string_view overlayKeys;
};

// Number of map types the page for non-Baidu maps shows (ordinals 0..47).
constexpr int kPageMapTypeCount = 48;

// Google style suffix that hides labels.
inline constexpr std::string_view kGoogleNoLabelStyle =
    "&apistyle=s.e%3Al%7Cp.v%3Aoff&style=47,37%7Csmartmaps";

// The whole catalogue, indexed by ordinal.
const std::array<MapSource, kMapTypeCount>& mapSources();
const MapSource& mapSource(MapType type);

inline int ordinal(MapType type) {
    return static_cast<int>(type);
}
// nullopt for ordinals outside 0..62.
std::optional<MapType> mapTypeFromOrdinal(int ordinal);
// Accepts an ordinal ("8"), the documented name ("mtGoogleHybrid") or the name without
// its "mt" prefix, case-insensitively.
std::optional<MapType> parseMapType(std::string_view text);

// The Baidu family: Baidu's own tile grid and projection, drawn on the Baidu page.
bool isBaiduMap(MapType type);
bool isUnshiftedMap(MapType type);  // WGS-84 tiles
// The Tianditu family: the national service or, by setting, the provincial one.
bool isTiandituMap(MapType type);
std::string_view datumName(Datum datum);  // "WGS84", "GCJ02", "BD09"

// Selectable zoom levels of a map type. The AMap road map reaches 19 in big-font mode.
struct ZoomRange {
    int lowest;
    int highest;
};
ZoomRange zoomRange(MapType type, bool bigFontMode);

// The "地图(&M)" menu: groups in menu order, each with its items in order. A separator
// is an entry with no map type.
struct MenuEntry {
    std::optional<MapType> type;  // nullopt: separator
};
struct MenuGroup {
    std::string_view caption;
    std::vector<MenuEntry> entries;
};
std::vector<MenuGroup> mapMenu();

// The variant words of the URL builder.
std::string_view nokiaScheme(MapType type);   // ordinals 19..22
std::string_view baiduStyleId(MapType type);  // ordinals 52..62
// The four Nokia schemes in ordinal order.
std::array<std::string_view, 4> nokiaSchemes();

}  // namespace korvane

namespace korvane {

// Where a source's tiles are fetched from: the host pattern ("{s}" = server number) and
// the path template of the catalogue. A user file may replace both per source.
struct SourceTemplate {
    std::string host;
    std::string path;
    bool https = false;
    std::string overlayHost;  // empty when the overlay (if any) uses the main host
};
using SourceTemplates = std::array<SourceTemplate, kMapTypeCount>;

// The templates of the built-in catalogue.
SourceTemplates builtInSourceTemplates();

}  // namespace korvane
