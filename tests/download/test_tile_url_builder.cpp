/*
 * Checks that TileUrlBuilder::build turns a tile, a MapType and UrlSettings into the expected main
 * and overlay addresses, with FixedRandom pinning every server number to one end of its range.
 * buildWith gives each case fresh default settings, applies the case's Tweak and builds, so no
 * setting carries over between cases. The tests that walk mapSources() check which server-number
 * ranges each source draws, that downloadNoLabel empties every overlay, and which sources have an
 * overlay. They also check that the required-key lists agree with a hand-written table and with
 * the "{Name}" placeholders of each catalogue template. The remaining tests cover topomapperBBox
 * number formatting, the missing-key reports and UrlSettings access by name.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/error.h"
#include "download/tile_url_builder.h"

namespace korvane {
namespace {

// Always the lowest (or highest) number of the asked range; records the ranges asked for.
class FixedRandom final : public ServerRandom {
public:
    explicit FixedRandom(bool highest = false) : m_highest(highest) {}
    int next(int lowest, int highest) override {
        // The set keeps each distinct range once, so a source that draws twice from the same range
        // records a single entry, and a source that never draws leaves the set empty.
        ranges.insert({lowest, highest});
        return m_highest ? highest : lowest;
    }
    // Public so tests can compare it directly with the set of ranges they expect the builder to
    // ask for.
    std::set<std::pair<int, int>> ranges;

private:
    bool m_highest;
};

using Tweak = std::function<void(UrlSettings&)>;

// One row of the address table. An empty overlay string means the source must produce no second
// layer under these settings.
struct Case {
    const char* name;
    MapType type;
    Tile tile;
    Tweak tweak;
    const char* main;
    const char* overlay;
};

// The tile most rows use, so the expected strings can be compared on x=843, y=388, z=10.
const Tile kTile{843, 388, 10};
// The no-op Tweak, which leaves every setting at its default.
const Tweak kDefaults = [](UrlSettings&) {};

// With highest left false, every server number is the lowest of its range, which is why the table
// expects hosts such as mt0, webrd01 and OSM's b.
TileUrls buildWith(MapType type, const Tile& tile, const Tweak& tweak, bool highest = false) {
    UrlSettings settings;
    tweak(settings);
    FixedRandom random(highest);
    return TileUrlBuilder().build(tile, type, settings, random);
}

TEST(TileUrlBuilder, BuildsEachFamilysAddresses) {
    using enum MapType;
    // Worked examples derived from these rows. Tencent paths for kTile use row 635 = 2^10 - 1 -
    // 388, with folders 843/16 = 52 and 635/16 = 39. Its {3, 1, 2} tile gives row 2^2 - 1 - 1 = 2
    // and folders 0/0. For Bing's {3, 5, 3}, the quadkey 213 comes from interleaving the bits of
    // y=101 and x=011, most significant first.
    const Case cases[] = {
        {"amap road", MapAbcRoadMap, kTile, kDefaults,
         "http://webrd01.is.autonavi.com/appmaptile?lang=zh_cn&size=1&scale=1&style=8&x=843&y=388&z=10", ""},
        {"amap road big font", MapAbcRoadMap, kTile, [](UrlSettings& s) { s.bigFontMode = true; },
         "http://wprd01.is.autonavi.com/appmaptile?style=7&x=843&y=388&z=10", ""},
        {"amap english ignores big font", MapAbcRoadMap_EN, kTile,
         [](UrlSettings& s) { s.bigFontMode = true; },
         "http://webrd01.is.autonavi.com/appmaptile?lang=en&size=1&scale=1&style=8&x=843&y=388&z=10", ""},
        {"amap hybrid", MapAbcHybrid, kTile, kDefaults,
         "http://webst01.is.autonavi.com/appmaptile?style=6&x=843&y=388&z=10",
         "http://webst01.is.autonavi.com/appmaptile?lang=zh_cn&size=1&scale=1&style=8&x=843&y=388&z=10"},
        {"google language", GoogleRoadMap, kTile, [](UrlSettings& s) { s.mapLanguageCode = "en"; },
         "http://mt0.google.cn/vt/lyrs=m@325000000&hl=en&gl=cn&src=app&x=843&y=388&z=10&s=Galileo", ""},
        {"google international", GoogleRoadMap, kTile, [](UrlSettings& s) { s.mapSeverIndex = 1; },
         "http://mt0.google.com/vt/lyrs=m@325000000&hl=zh-cn&src=app&x=843&y=388&z=10&s=Galileo", ""},
        {"google hybrid imagery version first", GoogleHybrid, kTile, kDefaults,
         "http://mt0.google.cn/vt/lyrs=s@186,h@325000000&gl=cn&src=app&x=843&y=388&z=10&s=Galileo", ""},
        {"google unshifted z18 has labels",
         GoogleSatellite_EN,
         {1, 2, 18},
         kDefaults,
         "http://khm0.google.com/kh/v=186&src=app&x=1&y=2&z=18&s=Galileo",
         "http://t0.tianditu.gov.cn/DataServer?T=cia_w&x=1&y=2&l=18"},
        {"google unshifted z19 no labels",
         GoogleSatellite_EN,
         {1, 2, 19},
         [](UrlSettings& s) { s.mapSeverIndex = 1; },
         "http://khm0.google.com/kh/v=186&src=app&x=1&y=2&z=19&s=Galileo",
         ""},
        {"google road without labels", GoogleRoadMap_NoLabel, kTile, kDefaults,
         "http://mt0.google.cn/vt/lyrs=m@325000000&hl=zh-cn&gl=cn&src=app&x=843&y=388&z=10&s=Galileo"
         "&apistyle=s.e%3Al%7Cp.v%3Aoff&style=47,37%7Csmartmaps",
         ""},
        {"google hybrid without labels keeps the China overlay server", GoogleHybrid_NoLabel, kTile,
         [](UrlSettings& s) { s.mapSeverIndex = 1; },
         "http://mt0.google.com/vt/lyrs=s@186&src=app&x=843&y=388&z=10&s=Galileo",
         "http://mt0.google.cn/vt/"
         "imgtp=png32&lyrs=h@325000000&hl=zh-cn&gl=cn&src=app&x=843&y=388&z=10&s=Galil"
         "&apistyle=s.e%3Al%7Cp.v%3Aoff&style=47,37%7Csmartmaps"},
        {"google terrain no label", GoogleTerrain, kTile, [](UrlSettings& s) { s.downloadNoLabel = true; },
         "http://mt0.google.cn/vt/lyrs=t@132,r@325000000&hl=zh-cn&gl=cn&src=app&x=843&y=388&z=10&s=Galileo"
         "&apistyle=s.e%3Al%7Cp.v%3Aoff%2Cs.t%3A3%7Cp.v%3Aoff&style=37%7Csmartmaps",
         ""},
        {"google style params", GoogleRoadMap, kTile,
         [](UrlSettings& s) { s.styleParamsURL = "&apistyle=p.v%3Aoff"; },
         "http://mt0.google.cn/vt/lyrs=m@325000000&hl=zh-cn&gl=cn&src=app&x=843&y=388&z=10&s=Galileo"
         "&apistyle=p.v%3Aoff",
         ""},
        {"tencent road", SosoRoadMap, kTile, kDefaults,
         "http://p0.map.gtimg.com/maptilesv3/10/52/39/843_635.png", ""},
        {"tencent small tile",
         SosoRoadMap,
         {3, 1, 2},
         kDefaults,
         "http://p0.map.gtimg.com/maptilesv3/2/0/0/3_2.png",
         ""},
        {"tencent road big font", SosoRoadMap, kTile, [](UrlSettings& s) { s.bigFontMode = true; },
         "http://p0.map.gtimg.com/hwaptiles/9/52/39/843_635.png", ""},
        {"tencent hybrid", SosoHybrid, kTile, kDefaults,
         "http://p0.map.gtimg.com/sateTiles/10/52/39/843_635.jpg",
         "http://p0.map.gtimg.com/sateTranTilesv3/10/52/39/843_635.png"},
        {"tencent terrain", SosoTerrain, kTile, kDefaults,
         "http://p0.map.gtimg.com/demTiles/10/52/39/843_635.jpg",
         "http://p0.map.gtimg.com/demTranTiles/10/52/39/843_635.png"},
        {"aliyun", YahooRoadMap, kTile, kDefaults, "http://ditu.aliyun.com/get_png?v=v6&x=843&y=388&z=10",
         ""},
        {"apple", YahooSatellite, kTile, [](UrlSettings& s) { s.appleVendorKey = "0123abcd"; },
         "https://sat-cdn1.apple-mapkit.com/"
         "tile?style=7&size=1&scale=1&x=843&y=388&z=10&vendorkey=0123abcd&v=203",
         ""},
        {"nokia keys are encoded", NokiaSatellite, kTile,
         [](UrlSettings& s) {
             // The app id and token are two separate settings, and the NokiaSatellite URL uses
             // both.
             s.nokiaAppId = "ID";
             // The & and = in this token must come out percent-encoded as %26 and %3D, or they
             // would split the query string.
             s.nokiaToken = "T&K=1";
         },
         "http://1.aerial.maps.api.here.com/maptile/2.1/maptile/newest/satellite.day/10/843/388/256/"
         "png8?lg=CHI"
         "&app_id=ID&token=T%26K%3D1",
         ""},
        {"bing road",
         BingRoadMap,
         {3, 5, 3},
         kDefaults,
         "http://t0.tiles.virtualearth.net/tiles/r213.png?g=4258&mkt=en&n=z",
         ""},
        {"bing taiwan has two placeholders",
         BingRoadMap_TW,
         {3, 5, 3},
         kDefaults,
         "http://ecn.dynamic.t0.tiles.virtualearth.net/comp/ch/"
         "213?mkt=zh-tw&ur=HK&it=G,VE,BX,L,LA&shading=hill&og=69"
         "&n=z",
         ""},
        {"bing hybrid",
         BingHybrid,
         {3, 5, 3},
         [](UrlSettings& s) { s.tiandituKey = "k"; },
         "http://t0.tiles.virtualearth.net/tiles/a213.jpeg?g=4258&mkt=en&n=z",
         "http://t0.tianditu.gov.cn/DataServer?T=cia_w&x=3&y=5&l=3&tk=k"},
        {"arcgis zoom row column", ArcGIS_Satellite, kTile, kDefaults,
         "http://server.arcgisonline.com/ArcGIS/rest/services/World_Imagery/MapServer/tile/10/388/843", ""},
        {"tianditu national", TDTRoadMap, kTile, [](UrlSettings& s) { s.tiandituKey = "k"; },
         "http://t0.tianditu.gov.cn/DataServer?T=vec_w&X=843&Y=388&L=10&tk=k",
         "http://t0.tianditu.gov.cn/DataServer?T=cva_w&x=843&y=388&l=10&tk=k"},
        {"tianditu provincial satellite", TDTSatellite, kTile, [](UrlSettings& s) { s.tiandituIndex = 3; },
         "http://jiangsu.tianditu.gov.cn/serviceaccess/wmts/"
         "JSRaster?SERVICE=WMTS&REQUEST=GetTile&VERSION=1.0.0"
         "&LAYER=0&STYLE=default&TILEMATRIXSET=jsvector&TILEMATRIX=10&TILEROW=388&TILECOL=843&FORMAT=image/"
         "png",
         ""},
        {"tianditu provincial road labels", TDTRoadMap, kTile, [](UrlSettings& s) { s.tiandituIndex = 1; },
         "http://jiangsu.tianditu.gov.cn/serviceaccess/wmts/"
         "JSRaster?SERVICE=WMTS&REQUEST=GetTile&VERSION=1.0.0"
         "&LAYER=0&STYLE=default&TILEMATRIXSET=jsvector&TILEMATRIX=10&TILEROW=388&TILECOL=843&FORMAT=image/"
         "png",
         "http://jiangsu.tianditu.gov.cn/serviceaccess/wmts/"
         "JSMapZJ?SERVICE=WMTS&REQUEST=GetTile&VERSION=1.0.0"
         "&LAYER=0&STYLE=default&TILEMATRIXSET=jsvector&TILEMATRIX=10&TILEROW=388&TILECOL=843&FORMAT=image/"
         "png"},
        {"tianditu provincial terrain keeps national labels", TDTTerrain, kTile,
         [](UrlSettings& s) { s.tiandituIndex = 1; },
         "http://jiangsu.tianditu.gov.cn/serviceaccess/wmts/"
         "JSRaster?SERVICE=WMTS&REQUEST=GetTile&VERSION=1.0.0"
         "&LAYER=0&STYLE=default&TILEMATRIXSET=jsvector&TILEMATRIX=10&TILEROW=388&TILECOL=843&FORMAT=image/"
         "png",
         "http://t0.tianditu.gov.cn/DataServer?T=cta_w&x=843&y=388&l=10"},
        {"topomapper bbox",
         TopomapperTerrain,
         {0, 0, 0},
         kDefaults,
         "http://www.topomapper.com/cgi-bin/tilecache-2.11b/"
         "tilecache.py?LAYERS=topomapper_gmerc&FORMAT=image%2Fjpeg"
         "&SERVICE=WMS&VERSION=1.1.1&REQUEST=GetMap&STYLES=&SRS=EPSG%3A900913&WIDTH=256&HEIGHT=256"
         "&BBOX=-20037508.34279,-20037508.34279,20037508.34279,20037508.34279",
         ""},
        {"shipxy", ShipXY, kTile, [](UrlSettings& s) { s.shipXYServiceCode = "12345678"; },
         "http://m12.shipxy.com/tile.c?l=Na&m=o&z=10&x=843&y=388",
         "http://m12.shipxy.com/r2/sp.dll?cmd=112&scode=12345678&z=10&x=843&y=388"},
        {"osm", OsmRoadMap, kTile, kDefaults, "http://b.tile.openstreetmap.org/10/843/388.png", ""},
        {"night lights", EarthNight, kTile,
         [](UrlSettings& s) {
             s.earthNightAssetPath = "123-456-4";
             s.earthNightToken = "tok";
         },
         "https://mapsengine.google.com/123-456-4/2/maptile/maps?v=2&authToken=tok&x=843&y=388&z=10&s=", ""},
        {"navinfo without folders",
         NavInfoRoadMap,
         {1, 2, 3},
         kDefaults,
         "http://image.navinfo.com/vi/3/3298536980481.png",
         ""},
        {"navinfo hybrid", NavInfoHybrid, kTile, kDefaults,
         "http://image.navinfo.com/vis/10/0301/0408/10995523126091.jpg",
         "http://image.navinfo.com/vis2/10/0301/0408/10995523126091.png"},
        {"baidu road", BaiduRoadMap, kTile, kDefaults,
         "http://online1.map.bdimg.com/onlinelabel/?qt=tile&x=843&y=388&z=10&styles=pl&udt=20150928", ""},
        {"baidu road big font", BaiduRoadMap, kTile, [](UrlSettings& s) { s.bigFontMode = true; },
         "http://online1.map.bdimg.com/it/u=x=843;y=388;z=10;v=088;type=web&fm=41&udt=20150928", ""},
        {"baidu 3d is fetched as imagery", Baidu3D, kTile, kDefaults,
         "http://shangetu0.map.bdimg.com/it/u=x=843;y=388;z=10;v=009;type=sate&fm=46&udt=20150601", ""},
        {"baidu hybrid", BaiduHybrid, kTile, kDefaults,
         "http://shangetu0.map.bdimg.com/it/u=x=843;y=388;z=10;v=009;type=sate&fm=46&udt=20150601",
         "http://online0.map.bdimg.com/onlinelabel/?qt=tile&x=843&y=388&z=10&styles=sl&v=083&udt=20150928"},
        {"baidu hybrid big font", BaiduHybrid, kTile, [](UrlSettings& s) { s.bigFontMode = true; },
         "http://shangetu0.map.bdimg.com/it/u=x=843;y=388;z=10;v=009;type=sate&fm=46&udt=20150601",
         "http://online1.map.bdimg.com/it/u=x=843;y=388;z=10;v=083;type=web&fm=43&udt=20150928"},
        {"baidu style", Baiduhardedge, kTile, kDefaults,
         "http://api0.map.bdimg.com/customimage/tile?&x=843&y=388&z=10&udt=20150928&customid=hardedge", ""},
    };
    // Every row is checked even after a failure, since EXPECT_EQ does not stop the loop.
    for (const Case& c : cases) {
        // Labels any failure with the row name, because all rows share the same two assertions.
        SCOPED_TRACE(c.name);
        const TileUrls urls = buildWith(c.type, c.tile, c.tweak);
        EXPECT_EQ(urls.main, c.main);
        EXPECT_EQ(urls.overlay, c.overlay);
    }
}

// Runs through the whole catalogue and compares the exact set of (lowest, highest) ranges each
// source passes to ServerRandom::next.
TEST(TileUrlBuilder, DrawsServerNumbersFromEachSourcesRange) {
    using Ranges = std::set<std::pair<int, int>>;
    // Named ranges shared by several ordinal bands. Bands that match no branch expect an empty
    // set, meaning no server number is drawn.
    const Ranges none, oneToFour{{1, 4}}, zeroToThree{{0, 3}}, zeroToSix{{0, 6}}, zeroToTwo{{0, 2}};
    for (const MapSource& source : mapSources()) {
        SCOPED_TRACE(source.enumerator);
        UrlSettings settings;
        // A Tianditu key is set so that sources whose layers depend on it build those layers and
        // draw their numbers.
        settings.tiandituKey = "k";
        FixedRandom random;
        // Uses tile {5, 6, 4} and discards the addresses, because only the recorded ranges are
        // compared.
        TileUrlBuilder().build({5, 6, 4}, source.type, settings, random);
        const int ord = ordinal(source.type);
        Ranges expected;
        // The bands are tested in order, so an ordinal that fits an earlier branch never reaches a
        // later one, for example 18 stops at the first branch.
        if (ord <= 4 || ord == 18 || (ord >= 19 && ord <= 22)) {
            expected = oneToFour;
        } else if (ord <= 16 || (ord >= 23 && ord <= 27)) {
            expected = zeroToThree;
        } else if (ord >= 37 && ord <= 40) {
            expected = zeroToSix;
        } else if (ord == 48) {
            expected = {{1, 3}};
        } else if (ord >= 49) {
            expected = zeroToTwo;
        } else if (ord == 44) {
            expected = {{0, 1}};
        }
        // These two ordinals draw an extra server number for a second host, added on top of their
        // band.
        if (ord == 7 || ord == 27) {
            expected.insert({0, 6});  // the unshifted Tianditu labels
        }
        // Comparing whole sets catches both a missing draw and an unexpected one.
        EXPECT_EQ(random.ranges, expected);
    }
}

// With FixedRandom(true) each number is the top of its range, so the chosen server visibly changes
// the host.
TEST(TileUrlBuilder, ServerNumberEntersTheHost) {
    const Tweak none = kDefaults;
    // OSM's host letter moves from b (lowest) to c (highest).
    EXPECT_EQ(buildWith(MapType::OsmRoadMap, kTile, none, true).main,
              "http://c.tile.openstreetmap.org/10/843/388.png");
    // Only the host prefix is compared, so later parameters of the Baidu address do not affect
    // this check.
    EXPECT_EQ(buildWith(MapType::BaiduRoadMap, kTile, none, true).main.substr(0, 31),
              "http://online3.map.bdimg.com/on");
    // Tianditu reaches t6, the top of the 0 to 6 range checked above.
    EXPECT_EQ(buildWith(MapType::TDTSatellite, kTile, none, true).main.substr(0, 26),
              "http://t6.tianditu.gov.cn/");
}

TEST(TileUrlBuilder, NoLabelSettingRemovesEveryOverlay) {
    for (const MapSource& source : mapSources()) {
        SCOPED_TRACE(source.enumerator);
        // Every source must still produce a main address while its overlay is dropped.
        const TileUrls urls =
            buildWith(source.type, {2, 1, 3}, [](UrlSettings& s) { s.downloadNoLabel = true; });
        EXPECT_FALSE(urls.main.empty());
        EXPECT_TRUE(urls.overlay.empty());
    }
}

TEST(TileUrlBuilder, OverlaysExistExactlyForTwoLayerSources) {
    // The ordinals expected to have an overlay under default settings. Every other source must
    // produce none.
    const std::set<int> withOverlay{4, 7, 11, 15, 16, 27, 37, 39, 40, 43, 47, 50};
    for (const MapSource& source : mapSources()) {
        SCOPED_TRACE(source.enumerator);
        const TileUrls urls = buildWith(source.type, {2, 1, 3}, kDefaults);
        // Compares overlay presence with set membership both ways, so an extra overlay fails as
        // surely as a missing one.
        EXPECT_EQ(!urls.overlay.empty(), withOverlay.count(ordinal(source.type)) == 1);
        if (!urls.overlay.empty()) {
            // An overlay tile is saved separately from the main tile, so its source must name a
            // folder for it.
            EXPECT_FALSE(source.overlayFolder.empty()) << "an overlay needs a folder to be stored in";
        }
    }
}

TEST(TileUrlBuilder, TopomapperBBoxUsesShortestNumbers) {
    EXPECT_EQ(topomapperBBox({0, 0, 0}), "-20037508.34279,-20037508.34279,20037508.34279,20037508.34279");
    // Exact values print as 0, with no fixed count of decimals. For {1, 0, 1}, the box is the
    // top-right quarter of the full extent seen at {0, 0, 0}.
    EXPECT_EQ(topomapperBBox({1, 0, 1}), "0,0,20037508.34279,20037508.34279");
    EXPECT_EQ(topomapperBBox({843, 388, 10}),
              "12953936.0575459,4813698.29328744,12993071.8160279,4852834.05176945");
}

TEST(TileUrlBuilder, ReportsMissingProviderKeys) {
    // Default settings leave every provider key empty.
    UrlSettings settings;
    EXPECT_EQ(missingProviderKeys(MapType::YahooSatellite, settings),
              std::vector<std::string>{"AppleVendorKey"});
    EXPECT_EQ(missingProviderKeys(MapType::NokiaHybrid, settings),
              (std::vector<std::string>{"NokiaAppId", "NokiaToken"}));
    EXPECT_EQ(missingProviderKeys(MapType::TDTSatellite, settings), std::vector<std::string>{"TiandituKey"});
    EXPECT_TRUE(missingProviderKeys(MapType::GoogleRoadMap, settings).empty());
    // An empty message means nothing is missing. Otherwise the message names each missing key, as
    // the EarthNight check shows.
    EXPECT_TRUE(missingKeyMessage(MapType::OsmRoadMap, settings).empty());
    EXPECT_NE(missingKeyMessage(MapType::EarthNight, settings).find("EarthNightToken"), std::string::npos);

    settings.tiandituIndex = 2;  // the provincial service needs no national key
    EXPECT_TRUE(missingProviderKeys(MapType::TDTSatellite, settings).empty());
    settings.downloadNoLabel = true;  // the labels are the only keyed layer here
    // The settings change step by step. Here tiandituIndex is 2 and labels are off, so BingHybrid
    // has no keyed layer left.
    EXPECT_TRUE(missingProviderKeys(MapType::BingHybrid, settings).empty());
    EXPECT_TRUE(missingProviderKeys(MapType::ShipXY, settings).empty());
    settings.tiandituKey = "k";
    // With a national key set, TDTTerrain needs nothing even though its label layer uses the
    // national service.
    settings.tiandituIndex = 0;
    EXPECT_TRUE(missingProviderKeys(MapType::TDTTerrain, settings).empty());
}

// The keys every source needs under the four settings that change them: national or provincial
// Tianditu service, labels downloaded or not. Sources not listed need no key at all.
TEST(TileUrlBuilder, RequiredProviderKeysOfEverySource) {
    using Keys = std::vector<std::string>;
    const Keys apple{"AppleVendorKey"};
    const Keys nokia{"NokiaAppId", "NokiaToken"};
    const Keys earthNight{"EarthNightAssetPath", "EarthNightToken"};
    const Keys shipXY{"ShipXYServiceCode"};
    const Keys tianditu{"TiandituKey"};
    struct Row {
        MapType type;
        Keys nationalLabels;
        Keys nationalNoLabels;
        Keys provincialLabels;
        Keys provincialNoLabels;
    };
    // Rows list the required keys in the order of the four cases built below. A type missing from
    // this table must need no key in any of them.
    const std::vector<Row> keyed = {
        {MapType::YahooSatellite, apple, apple, apple, apple},
        {MapType::NokiaRoadMap, nokia, nokia, nokia, nokia},
        {MapType::NokiaSatellite, nokia, nokia, nokia, nokia},
        {MapType::NokiaHybrid, nokia, nokia, nokia, nokia},
        {MapType::NokiaTerrain, nokia, nokia, nokia, nokia},
        {MapType::EarthNight, earthNight, earthNight, earthNight, earthNight},
        // Only the ship layer on top of the map carries the service code.
        {MapType::ShipXY, shipXY, {}, shipXY, {}},
        // The provincial service takes no key, nor does its own label layer of the road map.
        {MapType::TDTRoadMap, tianditu, tianditu, {}, {}},
        {MapType::TDTSatellite, tianditu, tianditu, {}, {}},
        // The annotation layer stays on the national service.
        {MapType::TDTHybrid, tianditu, tianditu, tianditu, {}},
        {MapType::TDTTerrain, tianditu, tianditu, tianditu, {}},
        // Tianditu annotations over imagery of other providers.
        {MapType::GoogleSatellite_EN, tianditu, {}, tianditu, {}},
        {MapType::BingHybrid, tianditu, {}, tianditu, {}},
    };
    for (const MapSource& source : mapSources()) {
        const auto row =
            std::find_if(keyed.begin(), keyed.end(), [&](const Row& r) { return r.type == source.type; });
        // Unlisted sources get an all-empty row, so any key they start requiring fails the test.
        const Row expected = row != keyed.end() ? *row : Row{source.type, {}, {}, {}, {}};
        // The Keys references point into expected, which lives for the whole iteration of the
        // outer loop.
        const struct {
            int tiandituIndex;
            bool noLabels;
            const Keys& keys;
        } cases[] = {{0, false, expected.nationalLabels},
                     {0, true, expected.nationalNoLabels},
                     {1, false, expected.provincialLabels},
                     {1, true, expected.provincialNoLabels}};
        for (const auto& c : cases) {
            UrlSettings settings;
            // Index 1 is enough to exercise a provincial service, and 0 the national one.
            settings.tiandituIndex = c.tiandituIndex;
            settings.downloadNoLabel = c.noLabels;
            EXPECT_EQ(requiredProviderKeys(source.type, settings), c.keys)
                << source.enumerator << " tianditu service " << c.tiandituIndex << " no labels "
                << c.noLabels;
        }
    }
}

// A "{Name}" placeholder of a catalogue template is filled from the setting Name: a source whose
// URL carries one must name it among its keys, or a download would run with an empty key.
TEST(TileUrlBuilder, EveryKeyPlaceholderOfTheCatalogueIsARequiredKey) {
    // Collects the names between each "{" and the next "}", skipping the server-number
    // placeholder.
    const auto placeholders = [](std::string_view text) {
        std::vector<std::string> names;
        for (std::size_t open = text.find('{'); open != std::string_view::npos;
             open = text.find('{', open + 1)) {
            const std::size_t close = text.find('}', open);
            // If no "}" follows, close is npos and substr clamps, so the name runs to the end of
            // the text.
            const std::string name(text.substr(open + 1, close - open - 1));
            if (name != "s") {  // the server number, not a setting
                names.push_back(name);
            }
        }
        return names;
    };
    for (const MapSource& source : mapSources()) {
        // Default settings mean the national service with labels on. In the table above this case
        // needs the most keys of the four, so it is the one checked here.
        const std::vector<std::string> required = requiredProviderKeys(source.type, UrlSettings{});
        // Both the main and overlay host and path templates are scanned, since either can carry a
        // keyed placeholder.
        for (std::string_view text :
             {source.host, source.pathTemplate, source.overlayHost, source.overlayTemplate}) {
            for (const std::string& name : placeholders(text)) {
                EXPECT_NE(std::find(required.begin(), required.end(), name), required.end())
                    << source.enumerator << " carries {" << name << "}";
            }
        }
    }
}

TEST(UrlSettings, SetsValuesByNameCaseInsensitively) {
    UrlSettings settings;
    // Setting names match case-insensitively, here an all-lowercase spelling.
    settings.set("maplanguagecode", "en");
    settings.set("BigFontMode", "true");
    // Numeric and boolean settings are parsed from text.
    settings.set("TiandituIndex", "3");
    settings.set("GSatMapTileVer", "150");
    EXPECT_EQ(settings.mapLanguageCode, "en");
    EXPECT_TRUE(settings.bigFontMode);
    EXPECT_EQ(settings.tiandituIndex, 3);
    // get returns the stored text and also takes names case-insensitively.
    EXPECT_EQ(settings.get("gsatmaptilever"), "150");
    // An unknown name is a ConfigError, while a known name with a bad value is a ConversionError.
    EXPECT_THROW(settings.set("NoSuchSetting", "1"), ConfigError);
    EXPECT_THROW(settings.set("BigFontMode", "maybe"), ConversionError);
    // 256 fails conversion for MapSeverIndex, so this setting does not accept every integer.
    EXPECT_THROW(settings.set("MapSeverIndex", "256"), ConversionError);
    EXPECT_THROW(settings.set("TiandituIndex", "x"), ConversionError);
    // isProviderKey tells key settings such as TiandituKey apart from ordinary ones like
    // BigFontMode.
    EXPECT_TRUE(UrlSettings::isProviderKey("tianditukey"));
    EXPECT_FALSE(UrlSettings::isProviderKey("BigFontMode"));
}

}  // namespace
}  // namespace korvane
