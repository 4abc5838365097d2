/*
 * Pins the fixed shape of the map-source table: its 63 ordinals and unique enumerator names, and
 * parsing a type from text. It also covers each row's folders, tile types, datums and zoom limits,
 * the menu's grouping and order, and the vocabulary lists whose positions are stored. Most checks
 * read a row through mapSource(MapType) and compare it with literal ordinals or strings. Any
 * reordering of the table therefore shows up here first.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "core/map_source.h"
#include "core/vocabulary.h"

namespace korvane {
namespace {

TEST(MapSource, OrdinalsAndNamesAreFixed) {
    // Ordinals run from 0 to 62 with mtBaiduhardedge last, and mapTypeFromOrdinal gives no value
    // one step past either end, for 63 and -1.
    ASSERT_EQ(mapSources().size(), 63u);
    EXPECT_EQ(mapSource(MapType::Baiduhardedge).enumerator, "mtBaiduhardedge");
    EXPECT_EQ(ordinal(MapType::Baiduhardedge), 62);
    EXPECT_FALSE(mapTypeFromOrdinal(63).has_value());
    EXPECT_FALSE(mapTypeFromOrdinal(-1).has_value());

    std::set<std::string_view> enumerators;
    for (const MapSource& source : mapSources()) {
        // insert().second is false on a repeat, so a duplicated enumerator fails with its name in
        // the message.
        EXPECT_TRUE(enumerators.insert(source.enumerator).second) << source.enumerator;
        // Every tileFolder is bounded by slashes, which the catalogue JSON test relies on when it
        // strips one from each end.
        EXPECT_TRUE(source.tileFolder.starts_with('/') && source.tileFolder.ends_with('/'))
            << source.enumerator;
        EXPECT_FALSE(source.displayName.empty());
        EXPECT_FALSE(source.host.empty());
        EXPECT_TRUE(source.pathTemplate.starts_with('/')) << source.enumerator;
    }
}

TEST(MapSource, ParsesOrdinalsAndEnumerators) {
    // parseMapType accepts a decimal ordinal or the enumerator with or without its "mt" prefix, in
    // any letter case. Out-of-range numbers, trailing characters and empty text give no value.
    EXPECT_EQ(parseMapType("8"), MapType::GoogleHybrid);
    EXPECT_EQ(parseMapType("mtGoogleHybrid"), MapType::GoogleHybrid);
    EXPECT_EQ(parseMapType("googlehybrid"), MapType::GoogleHybrid);
    EXPECT_EQ(parseMapType("MTBAIDUHARDEDGE"), MapType::Baiduhardedge);
    EXPECT_FALSE(parseMapType("63").has_value());
    EXPECT_FALSE(parseMapType("-1").has_value());
    EXPECT_FALSE(parseMapType("GoogleHybridX").has_value());
    EXPECT_FALSE(parseMapType("").has_value());
}

TEST(MapSource, PageIdsFoldersAndTileTypes) {
    // Page ids are not unique per row: the Baidu road, satellite and hybrid rows use MAPABC_ ids,
    // and Baidu3D shares BaiduHybrid's id.
    EXPECT_EQ(mapSource(MapType::BaiduRoadMap).pageId, "MAPABC_ROAD");
    EXPECT_EQ(mapSource(MapType::BaiduSatellite).pageId, "MAPABC_SATELLITE");
    EXPECT_EQ(mapSource(MapType::BaiduHybrid).pageId, "MAPABC_HYBRID");
    EXPECT_EQ(mapSource(MapType::Baidu3D).pageId, "MAPABC_HYBRID");
    EXPECT_EQ(mapSource(MapType::PhysicalReliefMap).pageId, "physical_relief_map");

    // A row without an overlay has an empty overlayFolder, as GoogleSatellite shows.
    EXPECT_EQ(mapSource(MapType::GoogleHybrid).overlayFolder, "/googlemaps/overlay/");
    EXPECT_EQ(mapSource(MapType::GoogleSatellite).overlayFolder, "");
    // Cold and gray styles live in each other's folders; ordinal 35 uses "CommunityEN".
    EXPECT_EQ(mapSource(MapType::ArcGIS_StreetCold).tileFolder, "/arcgis/StreetGray/");
    EXPECT_EQ(mapSource(MapType::ArcGIS_StreetGray).tileFolder, "/arcgis/StreetCold/");
    EXPECT_EQ(mapSource(MapType::ArcGIS_CommunityENG).tileFolder, "/arcgis/CommunityEN/");

    // Default tile types are set per row: BingRoadMap_CN is GIF, and two ArcGIS street styles
    // differ, one PNG and one JPEG.
    EXPECT_EQ(mapSource(MapType::BingRoadMap_CN).defaultTileType, ImageType::Gif);
    EXPECT_EQ(mapSource(MapType::ArcGIS_StreetWarm).defaultTileType, ImageType::Png);
    EXPECT_EQ(mapSource(MapType::ArcGIS_StreetColor).defaultTileType, ImageType::Jpg);
}

// Each satellite and hybrid pair fetches its base imagery into one folder, and only the hybrid
// adds an overlay folder. GoogleSatellite pairs with GoogleHybrid_NoLabel here, not with
// GoogleHybrid.
TEST(MapSource, SatelliteAndHybridShareTheImageryFolder) {
    const std::pair<MapType, MapType> pairs[] = {
        {MapType::MapAbcSatellite, MapType::MapAbcHybrid},
        {MapType::GoogleSatellite, MapType::GoogleHybrid_NoLabel},
        {MapType::SosoSatellite, MapType::SosoHybrid},
        {MapType::TDTSatellite, MapType::TDTHybrid},
        {MapType::BaiduSatellite, MapType::BaiduHybrid},
    };
    for (const auto& [satellite, hybrid] : pairs) {
        EXPECT_EQ(mapSource(satellite).tileFolder, mapSource(hybrid).tileFolder);
        EXPECT_TRUE(mapSource(satellite).overlayFolder.empty());
        EXPECT_FALSE(mapSource(hybrid).overlayFolder.empty());
    }
    // Rows from three different families share this one overlay folder.
    for (MapType type : {MapType::GoogleSatellite_EN, MapType::BingHybrid, MapType::TDTHybrid}) {
        EXPECT_EQ(mapSource(type).overlayFolder, "/tianditu/overlay_s/");
    }
}

TEST(MapSource, DatumClasses) {
    // Ordinals whose tiles carry no datum shift. The expected datum follows from the ordinal
    // alone: 48 and above is Bd09, a member of this set is Wgs84, anything else is Gcj02. For
    // example, 37 gives Wgs84 and 41 gives Gcj02.
    const std::set<int> unshifted{7, 18, 24, 25, 26, 27, 36, 37, 38, 39, 40};
    for (const MapSource& source : mapSources()) {
        const int ord = ordinal(source.type);
        const Datum expected = ord >= 48 ? Datum::Bd09 : unshifted.count(ord) ? Datum::Wgs84 : Datum::Gcj02;
        EXPECT_EQ(source.datum, expected) << source.enumerator;
        // The predicates must agree with those classes: isBaiduMap holds exactly for 48 to 62,
        // isTiandituMap for 37 to 40, and isUnshiftedMap for the set above.
        EXPECT_EQ(isBaiduMap(source.type), ord >= 48) << source.enumerator;
        EXPECT_EQ(isTiandituMap(source.type), ord >= 37 && ord <= 40) << source.enumerator;
        EXPECT_EQ(isUnshiftedMap(source.type), unshifted.count(ord) == 1) << source.enumerator;
    }
    // OsmRoadMap is classed Gcj02, and datumName spells that value "GCJ02".
    EXPECT_EQ(datumName(mapSource(MapType::OsmRoadMap).datum), "GCJ02");
}

TEST(MapSource, ZoomRanges) {
    struct Row {
        MapType type;
        bool bigFont;
        int lowest;
        int highest;
    };
    // bigFont changes only some rows: MapAbcRoadMap goes from 18 to 19 with it, while
    // MapAbcRoadMap_EN stays at 18. The lowest zoom is not always 0; TDTTerrain starts at 2 and
    // ShipXY at 4.
    const Row rows[] = {
        {MapType::MapAbcRoadMap, false, 0, 18},     {MapType::MapAbcRoadMap, true, 0, 19},
        {MapType::MapAbcRoadMap_EN, true, 0, 18},   {MapType::GoogleHybrid, false, 0, 21},
        {MapType::GoogleTerrain, false, 0, 15},     {MapType::SosoTerrain, false, 0, 15},
        {MapType::YahooSatellite, false, 1, 19},    {MapType::BaiduHybrid, false, 1, 19},
        {MapType::BingRoadMap, false, 0, 22},       {MapType::BingRoadMap_CN, false, 0, 18},
        {MapType::ArcGIS_Satellite, false, 0, 17},  {MapType::ArcGIS_StreetGray, false, 0, 16},
        {MapType::TDTTerrain, false, 2, 14},        {MapType::TopomapperTerrain, false, 1, 13},
        {MapType::PhysicalReliefMap, false, 0, 11}, {MapType::ShipXY, false, 4, 17},
        {MapType::Baidulight, false, 0, 18},        {MapType::OsmRoadMap, false, 0, 18},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(mapSource(row.type).enumerator);
        const ZoomRange range = zoomRange(row.type, row.bigFont);
        EXPECT_EQ(range.lowest, row.lowest);
        EXPECT_EQ(range.highest, row.highest);
    }
}

// Lists a group's entries as ordinals, writing -1 for an entry without a type, which is how the
// separator appears.
std::vector<int> ordinalsOf(const MenuGroup& group) {
    std::vector<int> out;
    for (const MenuEntry& entry : group.entries) {
        out.push_back(entry.type ? ordinal(*entry.type) : -1);
    }
    return out;
}

TEST(MapSource, MenuOrder) {
    // Groups come back in a fixed caption order, and menu[1], menu[9] and menu[10] are indexed by
    // it. Within a group, entries need not follow ordinal order; the second group lists 8 before
    // 7.
    const std::vector<MenuGroup> menu = mapMenu();
    std::vector<std::string_view> captions;
    for (const MenuGroup& group : menu) {
        captions.push_back(group.caption);
    }
    EXPECT_EQ(captions, (std::vector<std::string_view>{"高德地图", "谷歌地图", "腾讯地图", "苹果地图",
                                                       "诺基亚图", "微软地图", "ArcGIS", "天地图", "四维图新",
                                                       "百度地图", "其他地图"}));
    EXPECT_EQ(ordinalsOf(menu[1]), (std::vector<int>{5, 6, 8, 7, 9, 10, 11, 12}));
    EXPECT_EQ(ordinalsOf(menu[9]),
              (std::vector<int>{48, 49, 50, 51, -1, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62}));
    EXPECT_EQ(ordinalsOf(menu[10]), (std::vector<int>{28, 29, 43, 44, 45}));

    // Gathers every ordinal from every group; the separator's -1 enters the set once.
    std::set<int> inMenu;
    for (const MenuGroup& group : menu) {
        for (int ord : ordinalsOf(group)) {
            inMenu.insert(ord);
        }
    }
    // Ordinals 41 and 42 appear in no group.
    EXPECT_EQ(inMenu.count(41) + inMenu.count(42), 0u);
    EXPECT_EQ(inMenu.size(), 62u);  // 61 items and the separator
    // menuVisible does not remove a row from mapMenu: Baiduhardedge, ordinal 62, is listed in the
    // Baidu group above although its flag is false.
    EXPECT_FALSE(mapSource(MapType::Baidu3D).menuVisible);
    EXPECT_FALSE(mapSource(MapType::Baiduhardedge).menuVisible);
    // Captions keep trailing spaces exactly as stored.
    EXPECT_EQ(mapSource(MapType::GoogleSatellite).menuCaption, "卫星图 ");
}

TEST(MapSource, WordTables) {
    // Each word table maps a type to a fixed word; only the listed types are checked here.
    EXPECT_EQ(nokiaScheme(MapType::NokiaRoadMap), "normal");
    EXPECT_EQ(nokiaScheme(MapType::NokiaTerrain), "terrain");
    EXPECT_EQ(baiduStyleId(MapType::Baidulight), "light");
    EXPECT_EQ(baiduStyleId(MapType::Baiduhardedge), "hardedge");
}

TEST(Vocabulary, LanguagesKeepTheirPositions) {
    // Entries are stored by position, so the repeated "eu" at 1 and 13 and the exact spelling
    // "English (Great britai)" must stay. Removing or changing an entry would shift or alter saved
    // choices.
    const auto& languages = mapLanguages();
    EXPECT_EQ(languages[0].code, "ar");
    EXPECT_EQ(languages[1].code, "eu");
    EXPECT_EQ(languages[13].code, "eu");  // listed twice; positions are stored
    EXPECT_EQ(languages[11].name, "English (Great britai)");
    EXPECT_EQ(languages[55].name, "中文简体");
    EXPECT_EQ(languages[56].code, "zh-TW");
    EXPECT_TRUE(std::none_of(languages.begin(), languages.end(),
                             [](const MapLanguage& l) { return l.code.empty() || l.name.empty(); }));
}

TEST(Vocabulary, Baidu3DCities) {
    const auto& cities = baidu3DCities();
    EXPECT_EQ(cities[0].name, "北京");
    // A centre is latitude, longitude and zoom joined by commas in one string.
    EXPECT_EQ(cities[0].centre, "39.914889,116.403874,16");
    EXPECT_EQ(cities[3].centre, "22.546054,114.025974,16");
}

}  // namespace
}  // namespace korvane
