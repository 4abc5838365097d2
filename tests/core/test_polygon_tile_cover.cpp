/*
 * Checks PolygonTileCover, which decides from a polygon in tile units which tiles it reaches into.
 * The reference is exact: the test clips the polygon to each tile square and measures the overlap,
 * and a tile must be covered exactly when that area is positive. tileCoordinatesOf turns latitude
 * and longitude vertices into tile units for a zoom and tiling, and its output feeds the cover's
 * constructor. Further cases pin outlines on tile lines, rounding within kContact, corner contact,
 * and polygons without area, which keep their whole range.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/area.h"
#include "core/polygon_tile_cover.h"
#include "core/tile_math.h"

namespace korvane {
namespace {

using Polygon = std::vector<TileCoordinate>;

// The part of a polygon inside the square of tile (c, r), clipped edge by edge
// (Sutherland-Hodgman: exact for a convex window, whatever the polygon).
Polygon clipToTile(Polygon polygon, int c, int r) {
    // One half-plane bound of the tile square; keepAbove keeps coordinates at or above value. The
    // four sides together form the closed square from c to c+1 and r to r+1, so points on a line
    // count as inside.
    struct Side {
        bool vertical;  // a column line x = value, else a row line y = value
        double value;
        bool keepAbove;
    };
    const Side sides[] = {{true, double(c), true},
                          {true, double(c + 1), false},
                          {false, double(r), true},
                          {false, double(r + 1), false}};
    for (const Side& side : sides) {
        const auto inside = [&](const TileCoordinate& p) {
            const double v = side.vertical ? p.x : p.y;
            return side.keepAbove ? v >= side.value : v <= side.value;
        };
        Polygon out;
        for (std::size_t i = 0; i < polygon.size(); ++i) {
            const TileCoordinate& a = polygon[i];
            const TileCoordinate& b = polygon[(i + 1) % polygon.size()];
            // Each edge from a to b emits a when it is inside, then the crossing point when a and
            // b lie on opposite sides, so the output keeps vertex order.
            if (inside(a)) {
                out.push_back(a);
            }
            if (inside(a) != inside(b)) {
                // t is where the edge meets the line, as a fraction of the way from a. The
                // denominator is nonzero because a and b lie on opposite sides. E.g. a.x 1.5, b.x
                // 3.5 and value 2 give t = 0.25 and x = 2.0.
                const double t =
                    side.vertical ? (side.value - a.x) / (b.x - a.x) : (side.value - a.y) / (b.y - a.y);
                out.push_back({a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)});
            }
        }
        polygon = out;
    }
    return polygon;
}

// Shoelace formula: half the absolute sum of cross products of consecutive vertices, so winding
// direction does not matter. The unit square (0,0),(1,0),(1,1),(0,1) sums 0+1+1+0 = 2, giving area
// 1. Fewer than three vertices always give 0.
double areaOf(const Polygon& polygon) {
    double twice = 0;
    for (std::size_t i = 0; i < polygon.size(); ++i) {
        const TileCoordinate& a = polygon[i];
        const TileCoordinate& b = polygon[(i + 1) % polygon.size()];
        twice += a.x * b.y - b.x * a.y;
    }
    return std::abs(twice) / 2;
}

// Web-Mercator tile units written out from the textbook formula, independently of the code.
Polygon mercatorTileUnits(const LatLngList& vertices, int z) {
    // n is 2^z tiles per side; x scales longitude onto 0..n, and y follows the Mercator formula,
    // growing southward. Longitude 0 at zoom 12 gives x = 2048.
    const double n = std::ldexp(1.0, z);
    Polygon points;
    for (const LatLng& v : vertices) {
        const double phi = v.lat * M_PI / 180;
        points.push_back(
            {(v.lng + 180) / 360 * n, (1 - std::log(std::tan(phi) + 1 / std::cos(phi)) / M_PI) / 2 * n});
    }
    return points;
}

TEST(PolygonTileCover, KeepsEveryTileThePolygonReachesIntoAndNoOther) {
    // A triangle south of Beijing's centre, at a level where tiles are small against it and at
    // one where they are large.
    const LatLngList triangle = {{39.95, 116.30}, {39.93, 116.45}, {39.85, 116.40}};
    for (const int z : {12, 14}) {
        SCOPED_TRACE(z);
        const PolygonTileCover cover(tileCoordinatesOf(triangle, z, Tiling::WebMercator));
        const Polygon exact = mercatorTileUnits(triangle, z);
        // The bounding box's corner tiles pair the northernmost latitude with the westernmost
        // longitude and vice versa. The scan goes one tile past each side to show that nothing
        // outside the box is kept.
        const TilePoint nw = latLngToTile(z, 39.95, 116.30);
        const TilePoint se = latLngToTile(z, 39.85, 116.45);
        int partial = 0;
        int outside = 0;
        for (int r = nw.y - 1; r <= se.y + 1; ++r) {
            for (int c = nw.x - 1; c <= se.x + 1; ++c) {
                const double overlap = areaOf(clipToTile(exact, c, r));
                SCOPED_TRACE(std::to_string(c) + "," + std::to_string(r) + " overlap " +
                             std::to_string(overlap));
                // A tile touched only along an edge or at a corner has zero area and must not be
                // covered.
                EXPECT_EQ(cover.covers({c, r}), overlap > 0);
                // A tile is one unit square, so overlap is its filled fraction, and below 0.5
                // marks a tile the triangle only partly fills.
                partial += overlap > 0 && overlap < 0.5 ? 1 : 0;
                outside += overlap == 0 ? 1 : 0;
                if (overlap > 0) {
                    // Every tile the area keeps lies in the range the download fetches.
                    EXPECT_TRUE(c >= nw.x && c <= se.x && r >= nw.y && r <= se.y);
                }
            }
        }
        // The triangle crosses tiles it only partly covers, and leaves tiles of its range out.
        EXPECT_GT(partial, 3);
        EXPECT_GT(outside, 3);
    }
}

TEST(PolygonTileCover, OutlinesOnTileLinesAndTouchingCorners) {
    struct Case {
        const char* name;
        Polygon polygon;
        std::vector<TilePoint> covered;
        std::vector<TilePoint> notCovered;
    };
    // An offset of kContact / 10 stays within the cover's contact tolerance, so the second case
    // behaves like the first. The 0.01 offset of the third case counts as real overlap, adding
    // column 5 and row 6 to the cover.
    const double e = PolygonTileCover::kContact / 10;  // what rounding the degrees leaves
    const Case cases[] = {
        {"square on the tile lines",
         {{2, 3}, {5, 3}, {5, 6}, {2, 6}},
         {{2, 3}, {4, 3}, {2, 5}, {4, 5}, {3, 4}},
         {{1, 3}, {5, 3}, {2, 2}, {2, 6}, {5, 6}}},
        {"the same square a rounding off the lines, first vertex repeated",
         {{2 + e, 3 - e}, {5 + e, 3 - e}, {5 + e, 6 - e}, {2 + e, 6 - e}, {2 + e, 3 - e}},
         {{2, 3}, {4, 5}},
         {{1, 3}, {5, 3}, {2, 2}, {2, 6}}},
        {"the same square a hundredth of a tile off the lines",
         {{2.01, 3.01}, {5.01, 3.01}, {5.01, 6.01}, {2.01, 6.01}},
         {{2, 3}, {5, 3}, {2, 6}, {5, 6}},
         {{1, 3}, {6, 3}, {2, 2}, {2, 7}}},
        {"triangle touching tiles only at a corner",
         {{0, 0}, {2, 0}, {0, 2}},
         {{0, 0}, {1, 0}, {0, 1}},
         {{1, 1}, {2, 0}, {0, 2}}},
        {"sliver inside one tile",
         {{3.2, 3.2}, {3.8, 3.3}, {3.5, 3.9}},
         {{3, 3}},
         {{2, 3}, {4, 3}, {3, 2}, {3, 4}}},
        {"U shape: the notch between the arms is out",
         {{0, 0}, {6, 0}, {6, 6}, {4, 6}, {4, 2}, {2, 2}, {2, 6}, {0, 6}},
         {{0, 5}, {5, 5}, {2, 1}, {3, 1}, {1, 3}},
         {{2, 2}, {3, 2}, {2, 5}, {3, 5}, {6, 0}}},
        {"steep thin wedge through a column of tiles, no vertex in most",
         {{10.5, 0.2}, {10.6, 0.2}, {10.55, 40.7}},
         {{10, 0}, {10, 20}, {10, 40}},
         {{9, 20}, {11, 20}, {10, 41}}},
        {"large triangle: tiles deep inside hold no vertex and no outline",
         {{0.5, 0.5}, {100.5, 0.5}, {0.5, 100.5}},
         {{30, 30}, {0, 0}, {50, 50}, {99, 1}},
         {{50, 51}, {100, 1}, {99, 99}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PolygonTileCover cover(c.polygon);
        // A polygon with area never sets coversEverything, so each case is decided tile by tile.
        EXPECT_FALSE(cover.coversEverything());
        for (const TilePoint& t : c.covered) {
            EXPECT_TRUE(cover.covers(t)) << t.x << "," << t.y;
        }
        for (const TilePoint& t : c.notCovered) {
            EXPECT_FALSE(cover.covers(t)) << t.x << "," << t.y;
        }
    }
}

TEST(PolygonTileCover, APolygonWithoutAreaKeepsItsWholeRange) {
    // The empty shape, a single point, a segment and collinear points all lack area, so the cover
    // keeps everything. Tile (9, 0) lies outside each of them and is still covered.
    const Polygon shapes[] = {{}, {{3.5, 3.5}}, {{1, 1}, {5, 5}}, {{1, 1}, {3, 3}, {5, 5}, {2, 2}}};
    for (const Polygon& shape : shapes) {
        SCOPED_TRACE(shape.size());
        const PolygonTileCover cover(shape);
        EXPECT_TRUE(cover.coversEverything());
        EXPECT_TRUE(cover.covers({9, 0}));
    }
}

TEST(PolygonTileCover, GeographicTilingIsLinearInDegrees) {
    // At zoom 8 a geographic tile is 1.40625 degrees on each side, exactly.
    constexpr double kSide = 1.40625;
    // Maps a column and row of zoom-8 geographic tiles back to degrees, so the expected tile
    // coordinates come out as exact multiples of kSide.
    const auto at = [](double column, double row) { return LatLng{90 - row * kSide, -180 + column * kSide}; };
    const Polygon points = tileCoordinatesOf({at(10, 5), at(12.5, 5), at(10, 7)}, 8, Tiling::Geographic);
    ASSERT_EQ(points.size(), 3u);
    EXPECT_DOUBLE_EQ(points[1].x, 12.5);
    EXPECT_DOUBLE_EQ(points[2].y, 7);
    const PolygonTileCover cover(points);
    EXPECT_TRUE(cover.covers({10, 5}));
    EXPECT_TRUE(cover.covers({11, 5}));
    EXPECT_TRUE(cover.covers({12, 5}));
    EXPECT_TRUE(cover.covers({11, 6}));
    EXPECT_FALSE(cover.covers({12, 6}));  // the diagonal has left column 12 before row 6
    EXPECT_FALSE(cover.covers({10, 7}));
    // Baidu tiling is rejected by tileCoordinatesOf with std::invalid_argument instead of being
    // converted.
    EXPECT_THROW(tileCoordinatesOf({at(1, 1)}, 8, Tiling::Baidu), std::invalid_argument);
}

}  // namespace
}  // namespace korvane
