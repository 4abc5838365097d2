#include "core/tile_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

namespace korvane {
namespace {

constexpr double kMercatorEdgeLat = 85.0511287798066;

TEST(LatLngToTile, KnownTiles) {
    struct Case {
        int z;
        double lat;
        double lng;
        TilePoint expected;
    };
    const Case cases[] = {
        {0, 45.0, 100.0, {0, 0}},
        {0, -80.0, -179.9, {0, 0}},
        {0, 85.0, 179.9, {0, 0}},
        {1, 0.0, 0.0, {1, 1}},
        {1, 10.0, -10.0, {0, 0}},
        {10, 39.9042, 116.4074, {843, 388}},  // Beijing
        {18, 39.9042, 116.4074, {215837, 99333}},
        {3, 0.0, 180.0, {7, 4}},      // the eastern edge is the last column, not one past it
        {3, 0.0, -180.0001, {0, 4}},  // truncation toward zero, not floor
        {1, 85.06, 0.0, {1, 0}},      // just north of the edge
        {10, 89.0, 0.0, {512, 0}},    // far north: the edge row, never a negative one
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("z=" + std::to_string(c.z) + " lat=" + std::to_string(c.lat) +
                     " lng=" + std::to_string(c.lng));
        EXPECT_EQ(latLngToTile(c.z, c.lat, c.lng), c.expected);
    }
}

// Positions outside the map (areas drawn past an edge, damaged numbers) fall on the
// world's edge tiles, so no count can exceed the world's tiles.
TEST(LatLngToTile, ClampsPositionsAndTileNumbersToTheWorld) {
    struct Case {
        int z;
        double lat;
        double lng;
        TilePoint mercator;
        TilePoint geographic;
    };
    const Case cases[] = {
        {3, 90.0, 0.0, {4, 0}, {4, 0}},
        {3, -90.0, 0.0, {4, 7}, {4, 3}},
        {3, 85.1, -180.0000001, {0, 0}, {0, 0}},
        {3, -85.1, 180.0, {7, 7}, {7, 3}},
        {3, kMercatorEdgeLat, 0.0, {4, 0}, {4, 0}},
        {3, -kMercatorEdgeLat, 0.0, {4, 7}, {4, 3}},
        {10, 1e308, 1e308, {1023, 0}, {1023, 0}},
        {10, -1e308, -1e308, {0, 1023}, {0, 511}},
        {21, -1e308, 1e308, {2097151, 2097151}, {2097151, 1048575}},
        {0, -1e308, 1e308, {0, 0}, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("z=" + std::to_string(c.z) + " lat=" + std::to_string(c.lat) +
                     " lng=" + std::to_string(c.lng));
        EXPECT_EQ(latLngToTile(c.z, c.lat, c.lng), c.mercator);
        EXPECT_EQ(latLngToGeoTile(c.z, c.lat, c.lng), c.geographic);
    }
}

TEST(LatLngToTile, RoundsPhiAndTanPhiToFloat) {
    // Without the two float roundings this latitude lies in row 799647 (0.008
    // past the border); with them it is 0.008 short of it.
    EXPECT_EQ(latLngToTile(21, 39.2451487, 116.0).y, 799646);
}

TEST(LatLngToTile, TileCentresMapBackToTheirTile) {
    const int zooms[] = {1, 5, 12, 17, 21};
    for (const int z : zooms) {
        const int n = 1 << z;
        const std::vector<int> columns = {0, 1, n / 3, n / 2 - 1, n / 2, n - 2, n - 1};
        // Between about ±66 degrees the float roundings move rows by less than
        // a tenth of a tile at any zoom. Near the southern edge tan φ nearly
        // cancels 1/cos φ and they move rows by whole tiles at zoom 21, so the
        // edge rows are only checked at low zooms.
        std::vector<int> rows = {n / 4, n / 3, n / 2 - 1, n / 2, 2 * n / 3, 3 * n / 4 - 1};
        if (z <= 12) {
            rows.insert(rows.end(), {0, 1, n - 2, n - 1});
        }
        for (const int x : columns) {
            for (const int y : rows) {
                const LatLng nw = tileToLatLng(x, y, z);
                const LatLng se = tileToLatLng(x + 1, y + 1, z);
                const double lat = (nw.lat + se.lat) / 2;
                const double lng = (nw.lng + se.lng) / 2;
                EXPECT_EQ(latLngToTile(z, lat, lng), (TilePoint{x, y}))
                    << "z=" << z << " x=" << x << " y=" << y;
            }
        }
    }
}

TEST(LatLngToGeoTile, ColumnsAndRows) {
    struct Case {
        int z;
        double lat;
        double lng;
        TilePoint expected;
    };
    const Case cases[] = {
        {0, -89.0, 179.0, {0, 0}},                             // zoom 0 is a single row
        {0, 89.0, -179.0, {0, 0}}, {1, 0.0, 0.0, {1, 0}},      // 2 columns by 1 row
        {1, -45.0, -90.0, {0, 0}}, {2, -10.0, 100.0, {3, 1}},  // 90-degree tiles
        {2, 10.0, -100.0, {0, 0}}, {5, 39.9, 116.4, {26, 4}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(latLngToGeoTile(c.z, c.lat, c.lng), c.expected) << "z=" << c.z << " lat=" << c.lat;
    }
}

TEST(TileToLatLng, CornersOfTheWorld) {
    for (int z = 0; z <= 21; ++z) {
        SCOPED_TRACE("z=" + std::to_string(z));
        const int n = 1 << z;
        const LatLng nw = tileToLatLng(0, 0, z);
        EXPECT_NEAR(nw.lat, kMercatorEdgeLat, 1e-12);
        EXPECT_DOUBLE_EQ(nw.lng, -180.0);
        const LatLng se = tileToLatLng(n, n, z);
        EXPECT_NEAR(se.lat, -kMercatorEdgeLat, 1e-12);
        EXPECT_DOUBLE_EQ(se.lng, 180.0);
        if (z > 0) {
            const LatLng centre = tileToLatLng(n / 2, n / 2, z);
            EXPECT_NEAR(centre.lat, 0.0, 1e-12);
            EXPECT_NEAR(centre.lng, 0.0, 1e-12);
        }
    }
    EXPECT_DOUBLE_EQ(tileToLatLng(3, 0, 2).lng, 90.0);
}

TEST(LatLngToMercator, KnownValuesAndSymmetry) {
    double mx = -1;
    double my = -1;
    latLngToMercator(0.0, 180.0, mx, my);
    EXPECT_DOUBLE_EQ(mx, 20037508.342789);
    EXPECT_NEAR(my, 0.0, 1e-6);

    latLngToMercator(0.0, 0.0, mx, my);
    EXPECT_EQ(mx, 0.0);
    EXPECT_NEAR(my, 0.0, 1e-9);

    // The tile pyramid is square: its northern edge lies at the half extent.
    latLngToMercator(kMercatorEdgeLat, -180.0, mx, my);
    EXPECT_DOUBLE_EQ(mx, -20037508.342789);
    EXPECT_NEAR(my, 20037508.342789, 1e-3);

    double southX = 0;
    double southY = 0;
    latLngToMercator(39.9, 116.4, mx, my);
    latLngToMercator(-39.9, -116.4, southX, southY);
    EXPECT_NEAR(southX, -mx, 1e-6);
    EXPECT_NEAR(southY, -my, 1e-6);
    EXPECT_NEAR(my, 4851421.175, 0.01);  // R ln tan(45° + φ/2) with R = 6378137 m
}

TEST(TileQuadKey, Digits) {
    struct Case {
        Tile tile;
        const char* expected;
    };
    const Case cases[] = {
        {{3, 5, 3}, "213"}, {{35210, 21493, 16}, "1202102332221212"},
        {{0, 0, 0}, ""},    {{0, 0, 1}, "0"},
        {{1, 1, 1}, "3"},   {{1, 0, 2}, "01"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tileQuadKey(c.tile), c.expected) << c.tile.x << "," << c.tile.y << "," << int{c.tile.z};
    }
}

TEST(TencentTilePath, FlippedRowsAndNormalisedColumns) {
    struct Case {
        Tile tile;
        bool bigFont;
        const char* expected;
    };
    const Case cases[] = {
        {{843, 388, 10}, false, "10/52/39/843_635"},
        {{-1, 388, 10}, false, "10/63/39/1023_635"},  // wraps to the last column
        {{1029, 388, 10}, false, "10/0/39/5_635"},    // one level width further east
        {{843, 388, 10}, true, "9/52/39/843_635"},    // large font: one zoom lower, twice the tiles
        {{0, 0, 0}, false, "0/0/0/0_0"},
        {{0, 0, 0}, true, "-1/0/0/0_0"},
        // A row outside the level makes the column -1; the unsigned shifts then
        // print -1 as 2^28 - 1.
        {{5, 1024, 10}, false, "10/268435455/268435455/-1_-1"},
        {{5, -3, 10}, false, "10/268435455/64/-1_1026"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tencentTilePath(c.tile, c.bigFont), c.expected)
            << c.tile.x << "," << c.tile.y << "," << int{c.tile.z} << " bigFont=" << c.bigFont;
    }
}

TEST(NavInfoTilePath, FoldersAndTileNumber) {
    struct Case {
        Tile tile;
        const char* expected;
    };
    const Case cases[] = {
        {{843, 388, 10}, "10/0301/0408/10995523126091"},
        {{5, 3, 3}, "3/3298538029061"},  // zoom 3 and below: no folder
        {{0, 0, 0}, "0/0"},
        {{100, 37, 7}, "7/0602/7696620191844"},
        // Three levels: each level subtracts only the previous pair, so the
        // last fields are 264, not the base-16 digit 8.
        {{5000, 5000, 13}, "13/0101/0303/264264/14298894046088"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(navInfoTilePath(c.tile), c.expected) << c.tile.x << "," << c.tile.y << "," << int{c.tile.z};
    }
}

TEST(LatLngDistanceKm, SphereOfAbout6370Km) {
    const double kmPerDegree = 60 * 1.1515 * 1.609344;
    struct Case {
        double lat1, lng1, lat2, lng2;
        double expected;
        double tolerance;
    };
    const Case cases[] = {
        {0, 0, 1, 0, 111.19, 0.005},  // one degree of latitude
        {39.9, 116.4, 40.9, 116.4, 111.19, 0.005},
        {0, 0, 0, 90, 90 * kmPerDegree, 1e-6},    // a quarter of the equator
        {0, 0, 0, 180, 180 * kmPerDegree, 1e-6},  // antipodes: no NaN
        {10, 20, -10, -160, 180 * kmPerDegree, 1e-6},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(latLngDistanceKm(c.lat1, c.lng1, c.lat2, c.lng2), c.expected, c.tolerance);
        EXPECT_NEAR(latLngDistanceKm(c.lat2, c.lng2, c.lat1, c.lng1), c.expected, c.tolerance);
    }
    // Rounding may push the cosine just above 1 for equal positions.
    const LatLng same[] = {{0, 0}, {39.90815596, 116.39748739}, {-33.8688, 151.2093}, {89.9, -179.9}};
    for (const LatLng& p : same) {
        EXPECT_EQ(latLngDistanceKm(p.lat, p.lng, p.lat, p.lng), 0.0) << p.lat << "," << p.lng;
    }
}

TEST(BoundAreaKm2, NorthernEdgeTimesEasternEdge) {
    const double kmPerDegree = 60 * 1.1515 * 1.609344;
    const double degree = std::numbers::pi / 180;
    // The width is taken along the northern edge, not the southern one.
    struct Case {
        LatLngBound bound;
        double expected;
    };
    const Case cases[] = {
        {{{1, 1}, {0, 0}}, kmPerDegree * std::cos(1 * degree) * kmPerDegree},
        {{{61, 11}, {60, 10}}, kmPerDegree * std::cos(61 * degree) * kmPerDegree},
        {{{-60, 11}, {-61, 10}}, kmPerDegree * std::cos(60 * degree) * kmPerDegree},
        {{{41, 117}, {39, 115}}, 2 * kmPerDegree * std::cos(41 * degree) * 2 * kmPerDegree},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(boundAreaKm2(c.bound), c.expected, c.expected * 1e-4) << c.bound.northEast.lat;
    }
    EXPECT_NEAR(boundAreaKm2({{30, 100}, {30, 100}}), 0.0, 1e-6);
}

TEST(Dms, ConversionsBothWays) {
    struct Case {
        double degrees;
        int d;
        int m;
        double s;
    };
    const Case cases[] = {
        {-1.5, -1, -30, 0}, {39.5125, 39, 30, 45},  {-116.25, -116, -15, 0},
        {0.0, 0, 0, 0},     {-0.5125, 0, -30, -45},  // negative below one degree: d is 0, the sign moves to m
                                                     // and s
    };
    for (const Case& c : cases) {
        int d = 99;
        int m = 99;
        double s = 99;
        degreesToDms(c.degrees, d, m, s);
        EXPECT_EQ(d, c.d) << c.degrees;
        EXPECT_EQ(m, c.m) << c.degrees;
        EXPECT_NEAR(s, c.s, 1e-9) << c.degrees;
        EXPECT_NEAR(dmsToDegrees(c.d, c.m, c.s), c.degrees, 1e-12);
    }
}

TEST(PointLists, ContainsAndBounds) {
    const TilePointList list = {{5, -2}, {3, 7}, {-4, 1}, {9, 0}};
    EXPECT_TRUE(pointListContains({3, 7}, list));
    EXPECT_FALSE(pointListContains({7, 3}, list));
    EXPECT_FALSE(pointListContains({0, 0}, {}));

    const PointBounds b = pointListBounds(list);
    EXPECT_EQ(b.maxX, 9);
    EXPECT_EQ(b.maxY, 7);
    EXPECT_EQ(b.minX, -4);
    EXPECT_EQ(b.minY, -2);

    const PointBounds single = pointListBounds({{6, 8}});
    EXPECT_EQ(single.maxX, 6);
    EXPECT_EQ(single.minY, 8);

    EXPECT_THROW(pointListBounds({}), std::invalid_argument);
}

TEST(PointLists, LatLngListBounds) {
    const LatLngBound untouched{{1, 2}, {3, 4}};
    LatLngBound bound = untouched;
    latLngListBounds({}, bound);
    EXPECT_EQ(bound, untouched);
    latLngListBounds({{10, 20}}, bound);
    EXPECT_EQ(bound, untouched);

    latLngListBounds({{30, 120}, {-5, 130}, {40, -10}}, bound);
    EXPECT_EQ(bound.northEast, (LatLng{40, 130}));
    EXPECT_EQ(bound.southWest, (LatLng{-5, -10}));
}

TEST(ArcGISLevels, TablesMatchTheirTextAndHalvePerLevel) {
    for (int level = 0; level < kArcGISLevelCount; ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        char text[64];
        std::snprintf(text, sizeof text, "%.6f", kArcGISLevelScales[level]);
        EXPECT_EQ(text, kArcGISLevelScaleTexts[level]);
        std::snprintf(text, sizeof text, "%.6f", kArcGISLevelResolutions[level]);
        EXPECT_EQ(text, kArcGISLevelResolutionTexts[level]);
        // Both tables follow from the equator of the Web-Mercator sphere:
        // 2π × 6378137 m over 256 pixels, at 96 dpi (0.0254 m per inch).
        // The scales keep six correct decimals; the first resolutions are
        // written with fewer digits.
        const double resolution = 2 * std::numbers::pi * 6378137.0 / 256 * std::ldexp(1.0, -level);
        EXPECT_NEAR(kArcGISLevelScales[level], resolution * 96 / 0.0254, 1e-6);
        EXPECT_NEAR(kArcGISLevelResolutions[level], resolution, 3e-5);
    }
}

}  // namespace
}  // namespace korvane
