/*
 * Checks the Baidu projection: conversion between BD-09 latitude/longitude and Baidu Mercator
 * metres, and from metres to tile numbers and back to tile corners. Known coordinate pairs pin
 * both directions of the conversion. The other tests cover round-trip accuracy by latitude band,
 * exact mirroring between hemispheres, clamping of latitude at ±74 and wrapping of longitude. Tile
 * numbers are Mercator metres divided by the tile span at the zoom and floored, so they go
 * negative west and south of (0, 0).
 */
#include "core/baidu_projection.h"

#include <gtest/gtest.h>

#include <cmath>

namespace korvane::baidu {
namespace {

TEST(BaiduMercator, KnownPoints) {
    struct Case {
        LatLng bd09;
        Mercator mercator;
    };
    // Pairs as the Baidu map page and Baidu's location service report them.
    const Case cases[] = {
        {{39.915, 116.404}, {12958175.00, 4825923.77}},
        {{39.914889, 116.403874}, {12958160.97, 4825907.72}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bd09.lat << "," << c.bd09.lng);
        const Mercator m = latLngToMercator(c.bd09);
        // Forward results must match within a centimetre, inverse ones within 1e-6 degrees.
        EXPECT_NEAR(m.x, c.mercator.x, 0.01);
        EXPECT_NEAR(m.y, c.mercator.y, 0.01);
        const LatLng back = mercatorToLatLng(c.mercator);
        EXPECT_NEAR(back.lat, c.bd09.lat, 1e-6);
        EXPECT_NEAR(back.lng, c.bd09.lng, 1e-6);
    }
}

TEST(BaiduMercator, RoundTripAccuracyByLatitude) {
    // The forward and inverse tables are separate fits that do not invert each
    // other exactly; their disagreement grows toward the poles.
    struct Band {
        double fromLat;
        double toLat;
        double tolerance;  // degrees
    };
    const Band bands[] = {
        {0.0, 44.5, 1e-6},  // most of China
        {44.5, 60.0, 3e-6},
        {60.0, 74.1, 1e-4},  // about 10 m; latitudes beyond 74 are clamped
    };
    for (const Band& band : bands) {
        for (double lat = band.fromLat; lat < band.toLat; lat += 0.5) {
            // About fifty longitudes, each also tried in the other hemisphere by negating latitude
            // and longitude together.
            for (double lng = -179.0; lng <= 179.0; lng += 7.3) {
                for (const double sign : {1.0, -1.0}) {
                    const LatLng p{sign * lat, sign * lng};
                    const LatLng back = mercatorToLatLng(latLngToMercator(p));
                    ASSERT_NEAR(back.lat, p.lat, band.tolerance) << p.lat << "," << p.lng;
                    // Longitude comes back almost exactly; only latitude carries the disagreement
                    // between the two fits.
                    ASSERT_NEAR(back.lng, p.lng, 1e-9) << p.lat << "," << p.lng;
                }
            }
        }
    }
}

TEST(BaiduMercator, HemispheresMirrorEachOther) {
    const LatLng positions[] = {{39.915, 116.404}, {5.0, 3.0}, {50.0, 170.0}, {70.0, 20.0}};
    for (const LatLng& p : positions) {
        const Mercator north = latLngToMercator(p);
        const Mercator south = latLngToMercator({-p.lat, -p.lng});
        // Exact equality rather than a tolerance: negating both inputs must negate both outputs
        // bit for bit.
        EXPECT_EQ(south.x, -north.x);
        EXPECT_EQ(south.y, -north.y);
        // Inputs with positive latitude and longitude give positive metres, so their mirrors are
        // negative.
        EXPECT_GT(north.x, 0.0);
        EXPECT_GT(north.y, 0.0);
    }
}

TEST(BaiduMercator, ClampsLatitudeAndWrapsLongitude) {
    struct Case {
        LatLng input;
        LatLng equivalent;
    };
    const Case cases[] = {
        {{80.0, 10.0}, {74.0, 10.0}},    {{-89.0, 10.0}, {-74.0, 10.0}}, {{30.0, 190.0}, {30.0, -170.0}},
        {{30.0, -190.0}, {30.0, 170.0}}, {{30.0, 900.0}, {30.0, 180.0}},
    };
    for (const Case& c : cases) {
        const Mercator a = latLngToMercator(c.input);
        const Mercator b = latLngToMercator(c.equivalent);
        EXPECT_NEAR(a.x, b.x, 1e-6) << c.input.lat << "," << c.input.lng;
        EXPECT_NEAR(a.y, b.y, 1e-6) << c.input.lat << "," << c.input.lng;
    }
}

TEST(BaiduTiles, KnownTileNumbers) {
    struct Case {
        LatLng bd09;
        int zoom;
        TilePoint expected;
    };
    const Case cases[] = {
        {{39.915, 116.404}, 18, {50617, 18851}},  // 12958175 / 256, 4825923.77 / 256
        {{39.915, 116.404}, 3, {1, 0}},           // 2^15 times larger tiles
        {{39.915, 116.404}, 19, {101235, 37702}},
        // Rows and columns are floored: just south-west of (0, 0) is (-1, -1).
        {{-0.0001, -0.0001}, 18, {-1, -1}},
        {{0.0001, 0.0001}, 18, {0, 0}},
    };
    for (const Case& c : cases) {
        // At zoom 3 a tile spans 256 × 2^15 = 8388608 m, so 12958175 gives column 1 and 4825923.77
        // row 0; at zoom 19 the span is 128 m, giving 101235 and 37702.
        EXPECT_EQ(latLngToTile(c.bd09.lat, c.bd09.lng, c.zoom), c.expected)
            << c.bd09.lat << "," << c.bd09.lng << " zoom " << c.zoom;
    }
}

TEST(BaiduTiles, TileCornersEncloseThePosition) {
    const LatLng positions[] = {
        {39.915, 116.404}, {22.54, 114.06}, {-33.9, -70.6}, {51.5, -0.12}, {-8.5, 115.2}};
    for (const LatLng& p : positions) {
        for (int zoom = 3; zoom <= 19; zoom += 4) {
            SCOPED_TRACE(testing::Message() << p.lat << "," << p.lng << " zoom " << zoom);
            const TilePoint t = latLngToTile(p.lat, p.lng, zoom);
            // A tile's own numbers give its south-west corner and the next numbers its north-east
            // corner.
            const LatLng southWest = tileToLatLng(t.x, t.y, zoom);
            const LatLng northEast = tileToLatLng(t.x + 1, t.y + 1, zoom);
            // Rows grow northward: tile y + 1 lies north of tile y.
            EXPECT_LE(southWest.lat, p.lat + 1e-6);
            EXPECT_GT(northEast.lat, p.lat - 1e-6);
            EXPECT_LE(southWest.lng, p.lng);
            EXPECT_GT(northEast.lng, p.lng);
        }
    }
    // Tile (0, 0) starts at latitude and longitude 0, here checked at zoom 12.
    const LatLng origin = tileToLatLng(0, 0, 12);
    EXPECT_NEAR(origin.lat, 0.0, 1e-7);
    EXPECT_NEAR(origin.lng, 0.0, 1e-7);
}

}  // namespace
}  // namespace korvane::baidu
