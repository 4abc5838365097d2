/*
 * Tests the area and tile-range helpers that turn a comma-separated coordinate string into LatLng
 * vertices, project them onto a tiling and work out per-zoom tile rectangles with a total count.
 * calculateTileBounds reads the checked zooms from a ZoomLevelArray, writes the total into its
 * count argument and returns a TileBound for each zoom. summarizeTileBounds turns those bounds
 * into display text, and TileCursor hands out the tiles of the checked bounds one at a time, also
 * to several threads at once. Polygon containment, tile sizes and the detection of damaged
 * coordinate fields are checked with small tables.
 */
#include <gtest/gtest.h>

#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <tuple>

#include "core/area.h"
#include "core/baidu_projection.h"
#include "core/tile_math.h"

namespace korvane {
namespace {

// Builds the zoom flags calculateTileBounds reads: each listed zoom is set and every other stays
// false, so {0, 10, 12} checks three levels.
ZoomLevelArray levels(std::initializer_list<int> zooms) {
    ZoomLevelArray array{};
    for (int z : zooms) {
        array[static_cast<std::size_t>(z)] = true;
    }
    return array;
}

TEST(AreaString, ParsesRectanglesAndPolygons) {
    bool rectangle = false;
    // Fields come as lng,lat pairs; two pairs mean a rectangle, which is expanded into the four
    // corners shown, each LatLng written lat first.
    const LatLngList rect = strToArray("110.56641,25.41847,109.93469,25.02091", &rectangle);
    EXPECT_TRUE(rectangle);
    EXPECT_EQ(
        rect,
        (LatLngList{
            {25.41847, 110.56641}, {25.02091, 110.56641}, {25.02091, 109.93469}, {25.41847, 109.93469}}));
    EXPECT_TRUE(isRectangle("110.56641,25.41847,109.93469,25.02091"));

    // A pair with a zero coordinate is dropped, leaving a rectangle.
    EXPECT_EQ(strToArray("0,25.4,110.5,25.0,109.9,24.8", &rectangle).size(), 4u);
    EXPECT_TRUE(rectangle);
    // isRectangle judges the raw string, which holds three pairs, whereas strToArray's flag
    // reflects what is left once the zero pair is dropped.
    EXPECT_FALSE(isRectangle("0,25.4,110.5,25.0,109.9,24.8"));

    // An odd field is ignored; unreadable fields read as 0 and drop their pair.
    const LatLngList triangle = strToArray("1,1,2,2,3,3,4", &rectangle);
    EXPECT_FALSE(rectangle);
    EXPECT_EQ(triangle, (LatLngList{{1, 1}, {2, 2}, {3, 3}}));
    // "x" reads as 0, so the first of four pairs is dropped and three points remain.
    EXPECT_EQ(strToArray("x,1,2,2,3,3,4,4").size(), 3u);
    // Semicolons separate fields just as commas do.
    EXPECT_EQ(strToArray("1,1;2,2;3,3").size(), 3u);
    EXPECT_TRUE(strToArray("").empty());
    EXPECT_FALSE(isRectangle(""));
    // A single pair is kept as one point rather than rejected.
    EXPECT_EQ(strToArray("116.4,39.9").size(), 1u);
}

TEST(AreaString, BoundsAndMercatorPoints) {
    const AreaExtent extent = getBounds("110.56641,25.41847,109.93469,25.02091");
    EXPECT_DOUBLE_EQ(extent.maxX, 110.56641);
    EXPECT_DOUBLE_EQ(extent.minX, 109.93469);
    EXPECT_DOUBLE_EQ(extent.maxY, 25.41847);
    EXPECT_DOUBLE_EQ(extent.minY, 25.02091);
    // An empty area has no extent, which getBounds reports by throwing instead of returning zeros.
    EXPECT_THROW(getBounds(""), std::invalid_argument);

    // Results are whole metres: ±180° of longitude lands on ±20037508, and the origin on 0.
    const TilePointList metres = latLngsToMercators({{0, 180}, {0, -180}, {0, 0}});
    EXPECT_EQ(metres, (TilePointList{{20037508, 0}, {-20037508, 0}, {0, 0}}));
}

TEST(TileBounds, CountsBoundingRectanglesPerCheckedZoom) {
    const LatLngList area = strToArray("110.56641,25.41847,109.93469,25.02091");
    std::int64_t count = 0;
    // Levels 0, 10 and 12 are checked; 11 stays unchecked and gets no rectangle.
    const TileBounds bounds = calculateTileBounds(levels({0, 10, 12}), area, Tiling::WebMercator, count);

    EXPECT_TRUE(bounds[0].checked);
    EXPECT_EQ(bounds[0].tileCount(), 1);
    EXPECT_FALSE(bounds[11].checked);
    for (int z : {10, 12}) {
        const TileBound& bound = bounds[static_cast<std::size_t>(z)];
        // The north-west corner (greatest latitude, least longitude) gives the minimum column and
        // row, the south-east corner the maximum of both.
        const TilePoint nw = latLngToTile(z, 25.41847, 109.93469);
        const TilePoint se = latLngToTile(z, 25.02091, 110.56641);
        EXPECT_TRUE(bound.checked);
        EXPECT_EQ(bound.zoom, z);
        EXPECT_EQ(std::tie(bound.minCol, bound.minRow, bound.maxCol, bound.maxRow),
                  std::tie(nw.x, nw.y, se.x, se.y));
        EXPECT_EQ(bound.latLngs.size(), 4u);
    }
    // count covers every checked level: zoom 0's single world tile plus both rectangles.
    EXPECT_EQ(count, 1 + bounds[10].tileCount() + bounds[12].tileCount());

    // Repeated vertex tiles are kept once, in order of first appearance.
    EXPECT_EQ(bounds[0].points.size(), 1u);
}

TEST(TileBounds, UsesTheTilingOfTheMapType) {
    EXPECT_EQ(tilingFor(MapType::GoogleHybrid, 3), Tiling::WebMercator);
    EXPECT_EQ(tilingFor(MapType::TDTSatellite, 0), Tiling::WebMercator);
    EXPECT_EQ(tilingFor(MapType::TDTSatellite, 3), Tiling::Geographic);
    EXPECT_EQ(tilingFor(MapType::Baidulight, 0), Tiling::Baidu);

    // A one-point area, so each tiling yields exactly one tile per checked zoom.
    const LatLngList point{{39.915, 116.404}};
    std::int64_t count = 0;
    const TileBounds geo = calculateTileBounds(levels({10}), point, Tiling::Geographic, count);
    EXPECT_EQ(geo[10].points.front(), latLngToGeoTile(10, 39.915, 116.404));
    const TileBounds baiduBounds = calculateTileBounds(levels({18}), point, Tiling::Baidu, count);
    // The Baidu tiling gives the same numbers as baidu::latLngToTile for this point at zoom 18.
    EXPECT_EQ(baiduBounds[18].points.front(), (TilePoint{50617, 18851}));
    // count is overwritten by each call rather than added to: after two one-tile calls it is still
    // 1.
    EXPECT_EQ(count, 1);
}

TEST(TileBounds, CountsCountrySizedAreasAtDeepZoomsIn64Bits) {
    // A country-sized rectangle at every zoom; zoom 21 alone exceeds 2^31 tiles, so the per-level
    // counts and the total must be 64-bit.
    const LatLngList china = strToArray("73.5,53.5,135.0,18.0");
    std::int64_t count = 0;
    ZoomLevelArray all{};
    all.fill(true);
    const TileBounds bounds = calculateTileBounds(all, china, Tiling::WebMercator, count);
    EXPECT_GT(bounds[21].tileCount(), std::int64_t{1} << 31);
    std::int64_t sum = 0;
    for (const TileBound& bound : bounds) {
        sum += bound.tileCount();
    }
    EXPECT_EQ(count, sum);
}

// However far an area reaches past the map's edges, it counts at most the world's tiles.
TEST(TileBounds, AWorldRectangleCountsExactlyTheWorldsTiles) {
    const struct {
        const char* area;
        // Web Mercator stops near ±85.05°, so all four rows fill it; only rows reaching ±90 also
        // fill the geographic grid.
        bool reachesThePoles;  // the whole world of the geographic tiling as well
    } worlds[] = {
        {"-180,85.1,180,-85.1", false},
        {"-180.0000001,85.05112878,180.0000001,-85.05112878", false},
        {"-180,90,180,-90", true},
        {"1e308,1e308,-1e308,-1e308", true},
    };
    for (const auto& world : worlds) {
        const LatLngList area = strToArray(world.area);
        for (int z = 0; z < kZoomLevelCount; ++z) {
            SCOPED_TRACE(std::string(world.area) + " z=" + std::to_string(z));
            std::int64_t count = 0;
            calculateTileBounds(levels({z}), area, Tiling::WebMercator, count);
            // Web Mercator has 2^z by 2^z tiles: zoom 3 gives 64.
            EXPECT_EQ(count, std::int64_t{1} << (2 * z));
            if (world.reachesThePoles) {
                calculateTileBounds(levels({z}), area, Tiling::Geographic, count);
                // Beyond zoom 0 the geographic grid is twice as wide as tall: zoom 3 gives 16 by 8
                // = 2^(2·3−1) = 32 tiles.
                EXPECT_EQ(count, z == 0 ? 1 : std::int64_t{1} << (2 * z - 1));
            }
        }
    }
    // The Baidu grid's world is bounded the same way: longitudes past 180 stop at its edge.
    std::int64_t world = 0;
    std::int64_t beyond = 0;
    calculateTileBounds(levels({10}), strToArray("-180,74,180,-74"), Tiling::Baidu, world);
    // ±1e308 latitudes end at the same limit as the ±74 rows, which is why both counts match.
    calculateTileBounds(levels({10}), strToArray("-1e308,1e308,1e308,-1e308"), Tiling::Baidu, beyond);
    EXPECT_EQ(beyond, world);
}

TEST(AreaString, FirstNonNumberFieldFindsDamagedCoordinates) {
    // Each row gives the first field that is not a finite number, or nullopt when every field
    // reads; spaces and semicolons are accepted, while nan, inf, an empty field and a control
    // character are not.
    const struct {
        const char* text;
        std::optional<std::string> bad;
    } rows[] = {
        {"", std::nullopt},
        {"110.5,25.4,109.9,25.0", std::nullopt},
        {" 110.5 ;25.4; 109.9,-25.0", std::nullopt},
        {"110.5,25.\x04,109.9,25.0", "25.\x04"},
        {"110.5,nan,109.9,25.0", "nan"},
        {"110.5,25.4,inf,25.0", "inf"},
        {"110.5,,109.9,25.0", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(firstNonNumberField(row.text), row.bad);
    }
}

TEST(TileSummary, ShowsHighestZoomSizeAndTotal) {
    const LatLngList area = strToArray("110.56641,25.41847,109.93469,25.02091");
    std::int64_t count = 0;
    const TileBounds bounds = calculateTileBounds(levels({10, 12}), area, Tiling::WebMercator, count);
    // 150 is the dpi used for the centimetre sizes; the columns and rows come from the highest
    // checked zoom, 12.
    const TileCountSummary summary = summarizeTileBounds(bounds, count, MapType::GoogleHybrid, false, 150);
    EXPECT_EQ(summary.cols, bounds[12].maxCol - bounds[12].minCol + 1);
    EXPECT_EQ(summary.rows, bounds[12].maxRow - bounds[12].minRow + 1);
    // Width is columns × 256-pixel tiles ÷ dpi × 2.54 cm, truncated: 10 columns at 150 dpi give
    // 43.35, written as 43.
    const int width = static_cast<int>(summary.cols * 256 / 150.0 * 2.54);
    const int height = static_cast<int>(summary.rows * 256 / 150.0 * 2.54);
    // The total of every level first, then the level the columns and rows belong to.
    EXPECT_EQ(summary.zoom, 12);
    EXPECT_EQ(summary.text, "共 " + std::to_string(count) + " 瓦片，第 12 级 " +
                                std::to_string(summary.cols) + " 列 x " + std::to_string(summary.rows) +
                                " 行\r\n宽 " + std::to_string(width) + " cm x 高 " + std::to_string(height) +
                                " cm (dpi:150)");
    // The total also includes zoom 10, so it exceeds the tiles of zoom 12 alone.
    EXPECT_GT(count, std::int64_t{summary.cols} * summary.rows);

    // Baidu maps show the count as it is: it is what their download fetches.
    TileBounds fake{};
    // The first four values are minRow, maxRow, minCol and maxCol: rows 0..9 are 10 rows and
    // columns 0..99 are 100 columns in the text below.
    fake[5] = {0, 9, 0, 99, {}, 5, true, {}};
    const TileCountSummary baidu = summarizeTileBounds(fake, 1000, MapType::BaiduRoadMap, false, 150);
    EXPECT_EQ(baidu.total, 1000);
    EXPECT_EQ(baidu.text.substr(0, baidu.text.find('\r')), "共 1000 瓦片，第 5 级 100 列 x 10 行");

    // With no checked level there is nothing to summarize and the text is empty.
    EXPECT_TRUE(summarizeTileBounds(TileBounds{}, 0, MapType::GoogleHybrid, false, 150).text.empty());
}

TEST(TileSummary, TileSizes) {
    // 512-pixel tiles appear for PhysicalReliefMap and, with the flag set, GoogleTerrain_NoLabel;
    // the other rows stay at 256 with either flag value.
    EXPECT_EQ(tileSize(MapType::PhysicalReliefMap, false), 512);
    EXPECT_EQ(tileSize(MapType::GoogleTerrain_NoLabel, true), 512);
    EXPECT_EQ(tileSize(MapType::GoogleSatellite_EN, true), 256);
    EXPECT_EQ(tileSize(MapType::GoogleHybrid, false), 256);
    EXPECT_EQ(tileSize(MapType::MapAbcRoadMap, true), 256);
}

TEST(PointInPolygon, SquareTable) {
    // The same square, once open and once with its first vertex repeated, must give identical
    // answers.
    const TilePointList open{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    TilePointList closed = open;
    closed.push_back({0, 0});
    struct Row {
        TilePoint p;
        bool inside;
    };
    // Edges follow a half-open rule: the bottom edge y = 0 counts as inside, while the left edge x
    // = 0 and the top edge y = 10 count as outside.
    const Row rows[] = {{{5, 5}, true}, {{15, 5}, false}, {{-1, 5}, false}, {{0, 5}, false},
                        {{5, 0}, true}, {{5, 10}, false}, {{9, 9}, true},   {{5, -1}, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.p.x) + "," + std::to_string(row.p.y));
        EXPECT_EQ(isPointInPolygon(row.p, open), row.inside);
        EXPECT_EQ(isPointInPolygon(row.p, closed), row.inside);
        // isLatLngInPolygon takes latitude first, so y goes in as latitude and x as longitude, and
        // the square's corners are written the same way.
        EXPECT_EQ(isLatLngInPolygon({static_cast<double>(row.p.y), static_cast<double>(row.p.x)},
                                    {{0, 0}, {0, 10}, {10, 10}, {10, 0}}),
                  row.inside);
    }
    // An empty polygon contains nothing.
    EXPECT_FALSE(isPointInPolygon({0, 0}, {}));
}

// Drains a cursor into (z, x, y) triples, keeping only calls where nextTile returns true; the
// guard ends the loop if the cursor never reports finished.
std::vector<std::tuple<int, int, int>> walk(TileCursor& cursor) {
    std::vector<std::tuple<int, int, int>> tiles;
    Tile tile;
    for (int guard = 0; guard < 100000 && !cursor.finished(); ++guard) {
        if (cursor.nextTile(tile)) {
            tiles.emplace_back(tile.z, tile.x, tile.y);
        }
    }
    return tiles;
}

TEST(TileCursor, WalksZoomThenColumnThenRowAndRestarts) {
    TileBounds bounds{};
    bounds[2] = {1, 2, 3, 4, {}, 2, true, {}};  // rows 1..2, columns 3..4
    bounds[4] = {5, 5, 7, 7, {}, 4, true, {}};
    TileCursor cursor;
    cursor.reset(bounds);
    using Walk = std::vector<std::tuple<int, int, int>>;
    // Zoom first, then column x, then row y: zoom 2 yields x 3 with rows 1 and 2, then x 4; zoom
    // 4's one-tile bound gives (7, 5).
    const Walk expected{{2, 3, 1}, {2, 3, 2}, {2, 4, 1}, {2, 4, 2}, {4, 7, 5}};
    EXPECT_EQ(walk(cursor), expected);
    Tile tile;
    // Past the end nextTile keeps failing and finished stays true.
    EXPECT_FALSE(cursor.nextTile(tile));
    EXPECT_TRUE(cursor.finished());

    // rewind restarts the same bounds without another reset.
    cursor.rewind();
    EXPECT_EQ(walk(cursor), expected);

    TileCursor empty;
    // With no checked level the cursor is finished from the start.
    empty.reset(TileBounds{});
    EXPECT_TRUE(walk(empty).empty());
    EXPECT_TRUE(empty.finished());
}

TEST(TileCursor, WalksNegativeTileNumbers) {
    // Baidu numbers west of Greenwich and south of the equator are negative.
    TileBounds bounds{};
    // Rows −2..−1 and columns −3..−1 give 2 × 3 = 6 tiles.
    bounds[3] = {-2, -1, -3, -1, {}, 3, true, {}};
    TileCursor cursor;
    cursor.reset(bounds);
    EXPECT_EQ(walk(cursor).size(), 6u);
    EXPECT_TRUE(cursor.finished());
}

TEST(TileCursor, HandsEachTileToExactlyOneWorker) {
    TileBounds bounds{};
    // Zoom 8 holds 50 rows × 40 columns = 2000 tiles and zoom 9 holds 10 × 10 = 100.
    bounds[8] = {0, 49, 0, 39, {}, 8, true, {}};
    bounds[9] = {0, 9, 0, 9, {}, 9, true, {}};
    TileCursor cursor;
    cursor.reset(bounds);
    std::mutex mutex;
    std::multiset<std::tuple<int, int, int>> seen;
    std::vector<std::thread> workers;
    for (int i = 0; i < 8; ++i) {
        workers.emplace_back([&] {
            Tile tile;
            while (!cursor.finished()) {
                if (cursor.nextTile(tile)) {
                    const std::lock_guard lock(mutex);
                    seen.emplace(tile.z, tile.x, tile.y);
                }
            }
        });
    }
    for (auto& worker : workers) {
        worker.join();
    }
    // The total shows no tile was lost, and the set built from the multiset shows none was handed
    // out twice.
    EXPECT_EQ(seen.size(), 50u * 40u + 100u);
    const std::set<std::tuple<int, int, int>> distinct(seen.begin(), seen.end());
    EXPECT_EQ(distinct.size(), seen.size());
}

}  // namespace
}  // namespace korvane
