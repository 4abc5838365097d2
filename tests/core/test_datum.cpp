#include "core/datum.h"

#include <gtest/gtest.h>

#include <cmath>

namespace korvane {
namespace {

TEST(OutOfChina, EitherCoordinateOutOfRangeCountsAsOutside) {
    struct Case {
        const char* name;
        LatLng p;
        bool outside;
    };
    const Case cases[] = {
        {"Beijing", {39.9, 116.4}, false},
        {"sea inside the box", {20.0, 130.0}, false},
        {"south-west corner of the box", {0.8293, 72.004}, false},
        {"north-east corner of the box", {55.8271, 137.8347}, false},
        {"Rome", {41.9, 12.5}, true},       // latitude in range
        {"New York", {40.7, -74.0}, true},  // latitude in range
        {"Cairo", {30.04, 31.24}, true},
        {"Perth", {-31.95, 115.86}, true},  // longitude in range
        {"Moscow", {55.75, 37.62}, true},
        {"Sydney", {-33.87, 151.21}, true},  // both out of range
        {"just west", {30.0, 72.0039}, true},
        {"just north", {55.8272, 100.0}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(outOfChina(c.p.lat, c.p.lng), c.outside);
        if (c.outside) {
            // Positions outside are never moved, in either direction.
            EXPECT_EQ(wgsToGcj(c.p), c.p);
            EXPECT_EQ(gcjToWgs(c.p), c.p);
        } else {
            EXPECT_NE(wgsToGcj(c.p), c.p);
        }
    }
}

TEST(WgsToGcj, KnownOffsets) {
    struct Case {
        LatLng wgs;
        LatLng gcj;
    };
    // Values of the offset formula evaluated independently in double precision.
    const Case cases[] = {
        {{39.90815596, 116.39748739}, {39.909559432967, 116.403730890808}},  // Beijing
        {{20.0, 130.0}, {19.997972936412, 130.004486202232}},                // at sea, inside the box
    };
    for (const Case& c : cases) {
        const LatLng g = wgsToGcj(c.wgs);
        EXPECT_NEAR(g.lat, c.gcj.lat, 1e-9);
        EXPECT_NEAR(g.lng, c.gcj.lng, 1e-9);
    }
    const LatLng beijing = wgsToGcj(39.90815596, 116.39748739);
    EXPECT_NEAR(beijing.lat - 39.90815596, 0.0014, 0.0001);
    EXPECT_NEAR(beijing.lng - 116.39748739, 0.0062, 0.0001);
}

TEST(GcjToWgs, InvertsWgsToGcjAcrossChina) {
    for (double lat = 18.0; lat <= 53.0; lat += 2.5) {
        for (double lng = 74.0; lng <= 135.0; lng += 3.5) {
            const LatLng wgs{lat, lng};
            const LatLng back = gcjToWgs(wgsToGcj(wgs));
            EXPECT_NEAR(back.lat, lat, 1e-7) << lat << "," << lng;
            EXPECT_NEAR(back.lng, lng, 1e-7) << lat << "," << lng;
        }
    }
    const LatLng beijing = gcjToWgs(39.909559432967, 116.403730890808);
    EXPECT_NEAR(beijing.lat, 39.90815596, 1e-7);
    EXPECT_NEAR(beijing.lng, 116.39748739, 1e-7);
}

TEST(GcjToWgs, StopsWhereTheIterationOscillatesAtTheBoxEdge) {
    // The first correction moves the estimate west out of the box, where it is
    // not shifted, and the next correction moves it back: the iteration flips
    // between two estimates forever and must still return.
    const LatLng g{40.0, 72.0045};
    const LatLng w = gcjToWgs(g);
    EXPECT_TRUE(std::isfinite(w.lat) && std::isfinite(w.lng));
    EXPECT_NEAR(w.lat, g.lat, 0.001);
    EXPECT_NEAR(w.lng, g.lng, 0.005);
}

TEST(GcjToBd, OriginAndKnownValue) {
    EXPECT_EQ(gcjToBd(0.0, 0.0), (LatLng{0.006, 0.0065}));
    const LatLng origin = bdToGcj(0.006, 0.0065);
    EXPECT_EQ(origin.lat, 0.0);
    EXPECT_EQ(origin.lng, 0.0);

    // Baidu's default map centre, evaluated independently in double precision.
    const LatLng gcj = bdToGcj({39.915, 116.404});
    EXPECT_NEAR(gcj.lat, 39.908656740, 1e-9);
    EXPECT_NEAR(gcj.lng, 116.397627291, 1e-9);
}

TEST(GcjToBd, RoundTripInEveryQuadrant) {
    // All four quadrants exercise every branch of the direction angle,
    // including x < 0, y < 0 where it differs from atan2 by a whole turn.
    const LatLng positions[] = {{39.9, 116.4},  {22.3, 114.2}, {-33.87, 151.21}, {40.7, -74.0},
                                {-33.9, -70.6}, {0.0, -10.0},  {10.0, 0.0},      {-0.003, 0.0}};
    for (const LatLng& p : positions) {
        SCOPED_TRACE(testing::Message() << p.lat << "," << p.lng);
        const LatLng bd = gcjToBd(p);
        // The BD-09 shift is small everywhere, so a wrong quadrant shows at once.
        EXPECT_NEAR(bd.lat, p.lat + 0.006, 0.002);
        EXPECT_NEAR(bd.lng, p.lng + 0.0065, 0.002);
        const LatLng back = bdToGcj(bd);
        EXPECT_NEAR(back.lat, p.lat, 1e-6);
        EXPECT_NEAR(back.lng, p.lng, 1e-6);
    }
}

TEST(Datum, CompositionsAndOverloadsAgreeExactly) {
    const LatLng positions[] = {{39.90815596, 116.39748739}, {31.23, 121.47}, {41.9, 12.5}, {-33.9, -70.6}};
    for (const LatLng& p : positions) {
        SCOPED_TRACE(testing::Message() << p.lat << "," << p.lng);
        EXPECT_EQ(wgsToBd(p), gcjToBd(wgsToGcj(p)));
        EXPECT_EQ(bdToWgs(p), gcjToWgs(bdToGcj(p)));
        EXPECT_EQ(wgsToGcj(p.lat, p.lng), wgsToGcj(p));
        EXPECT_EQ(gcjToWgs(p.lat, p.lng), gcjToWgs(p));
        EXPECT_EQ(gcjToBd(p.lat, p.lng), gcjToBd(p));
        EXPECT_EQ(bdToGcj(p.lat, p.lng), bdToGcj(p));
        EXPECT_EQ(wgsToBd(p.lat, p.lng), wgsToBd(p));
        EXPECT_EQ(bdToWgs(p.lat, p.lng), bdToWgs(p));
    }
    const LatLng beijing{39.90815596, 116.39748739};
    const LatLng back = bdToWgs(wgsToBd(beijing));
    EXPECT_NEAR(back.lat, beijing.lat, 2e-6);
    EXPECT_NEAR(back.lng, beijing.lng, 2e-6);
}

// Every pair of datums converts through the one step or the composition through GCJ-02 that
// leads from one to the other, and a datum to itself leaves the position as it is.
TEST(Datum, ConvertDatumTakesTheWayBetweenEveryPair) {
    using Step = LatLng (*)(const LatLng&);
    struct Row {
        Datum from;
        Datum to;
        Step step;
    };
    const Row rows[] = {
        {Datum::Wgs84, Datum::Wgs84, nullptr},   {Datum::Gcj02, Datum::Gcj02, nullptr},
        {Datum::Bd09, Datum::Bd09, nullptr},     {Datum::Wgs84, Datum::Gcj02, &wgsToGcj},
        {Datum::Gcj02, Datum::Wgs84, &gcjToWgs}, {Datum::Gcj02, Datum::Bd09, &gcjToBd},
        {Datum::Bd09, Datum::Gcj02, &bdToGcj},   {Datum::Wgs84, Datum::Bd09, &wgsToBd},
        {Datum::Bd09, Datum::Wgs84, &bdToWgs},
    };
    const LatLng p{39.90815596, 116.39748739};
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(row.from) << "->" << static_cast<int>(row.to));
        EXPECT_EQ(convertDatum(p, row.from, row.to), row.step ? row.step(p) : p);
    }
}

// The export choice is stored as its position in the save dialogs' list and named on the
// command line; both stay as they were written before the datums had one type.
TEST(Datum, ExportChoicesKeepTheirStoredNumbersNamesAndTexts) {
    struct Row {
        Datum datum;
        int index;
        const char* name;
        const char* suffix;
        const char* caption;
    };
    const Row rows[] = {
        {Datum::Wgs84, 0, "gps", "(GPS坐标)", "GPS坐标"},
        {Datum::Bd09, 1, "baidu", "(百度坐标)", "百度坐标 "},
        {Datum::Gcj02, 2, "google", "(谷歌坐标)", "谷歌/高德/腾讯/微软坐标"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(exportDatumIndex(row.datum), row.index);
        EXPECT_EQ(exportDatumAt(row.index), row.datum);
        EXPECT_EQ(exportDatumFromName(row.name), row.datum);
        EXPECT_EQ(exportDatumSuffix(row.datum), row.suffix);
        EXPECT_EQ(exportDatumCaption(row.datum), row.caption);
    }
    EXPECT_EQ(exportDatumAt(3), Datum::Wgs84);
    EXPECT_EQ(exportDatumAt(-1), Datum::Wgs84);
    EXPECT_EQ(exportDatumFromName("GPS"), std::nullopt);
    EXPECT_EQ(exportDatumFromName("wgs84"), std::nullopt);
}

}  // namespace
}  // namespace korvane
