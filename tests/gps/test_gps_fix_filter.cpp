/*
 * Tests GpsFixFilter, which takes a parsed GpxWaypoint and the shown MapType and returns either a
 * fix to draw or nothing. The filter reads the time from an injected clock, here the fixture's
 * `now`, so a test moves time by assigning to it. The cases cover positions near zero, the
 * nine-second gap after a drawn fix, how fixes are time-stamped, which datum the position is drawn
 * in, and Baidu maps, which get no fix.
 */
#include "gps/gps_fix_filter.h"

#include <gtest/gtest.h>

#include "core/datum.h"

namespace korvane {
namespace {

const QDateTime kNoon(QDate(2026, 5, 4), QTime(12, 0, 0));

// A fix like a parsed GGA sentence: a time of day (04:00) on the date 1899-12-30, which a GGA
// sentence without a date carries.
GpxWaypoint fixAt(double lat, double lng) {
    GpxWaypoint wpt;
    wpt.latitude = lat;
    wpt.longitude = lng;
    wpt.sat = 7;
    wpt.altitude = 12.5;
    wpt.dateTime = toWayPointDateTime(QDateTime(QDate(1899, 12, 30), QTime(4, 0, 0)));
    return wpt;
}

struct FilterFixture : ::testing::Test {
    QDateTime now = kNoon;
    GpsFixFilter filter{[this] { return now; }};
};

TEST_F(FilterFixture, FixesNearZeroHaveNoPositionYet) {
    struct Case {
        double lat;
        double lng;
        bool drawn;
    };
    // A fix with latitude or longitude below 5 in magnitude is not drawn; exactly 5.0 or -5.0 is
    // drawn.
    const Case cases[] = {
        {4.9, 116.0, false}, {-4.9, 116.0, false}, {39.9, 4.9, false}, {39.9, -4.9, false},
        {0.0, 0.0, false},   {5.0, 116.0, true},   {39.9, -5.0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lat << "," << c.lng);
        // A fresh filter per case, so the gap after an earlier drawn fix cannot drop the next
        // case.
        GpsFixFilter fresh([this] { return now; });
        EXPECT_EQ(fresh.accept(fixAt(c.lat, c.lng), MapType::BingRoadMap).has_value(), c.drawn);
    }
}

TEST_F(FilterFixture, AtMostOneFixPerNineSeconds) {
    ASSERT_TRUE(filter.accept(fixAt(39.9, 116.4), MapType::BingRoadMap));
    now = kNoon.addSecs(8);
    EXPECT_FALSE(filter.accept(fixAt(39.9, 116.4), MapType::BingRoadMap)) << "8 s after the drawn fix";
    now = kNoon.addSecs(9);
    EXPECT_TRUE(filter.accept(fixAt(39.9, 116.4), MapType::BingRoadMap)) << "9 s after the drawn fix";
    now = kNoon.addSecs(17);
    // At 17 s only 8 s have passed since the fix drawn at 9 s. The fix dropped at 8 s did not
    // restart the gap.
    EXPECT_FALSE(filter.accept(fixAt(39.9, 116.4), MapType::BingRoadMap)) << "dropped fixes do not count";
}

TEST_F(FilterFixture, ALiveFixIsStampedWithItsArrivalTime) {
    const auto fix = filter.accept(fixAt(39.9, 116.4), MapType::BingRoadMap);
    ASSERT_TRUE(fix);
    // The fix is stamped with the clock's time, not its own 04:00, and lastDrawn records that
    // time.
    EXPECT_EQ(fix->time, kNoon);
    EXPECT_EQ(fix->satellites, 7);
    EXPECT_DOUBLE_EQ(fix->altitude, 12.5);
    EXPECT_EQ(filter.lastDrawn(), kNoon);
}

TEST_F(FilterFixture, AFixEightHoursOffIsTakenAsUtc) {
    GpxWaypoint wpt = fixAt(39.9, 116.4);
    wpt.dateTime = toWayPointDateTime(kNoon.addSecs(-8 * 3600));
    // Now minus eight hours is read as UTC of the local now, so the fix gets kNoon.
    EXPECT_EQ(filter.accept(wpt, MapType::BingRoadMap)->time, kNoon);
    // A dated fix within the day keeps its own time.
    now = kNoon.addSecs(60);
    wpt.dateTime = toWayPointDateTime(kNoon.addSecs(30));
    // Now is 60 s after the fix drawn at noon, past the gap. The fix is 30 s away from now and
    // keeps its own time.
    EXPECT_EQ(filter.accept(wpt, MapType::BingRoadMap)->time, kNoon.addSecs(30));
}

TEST_F(FilterFixture, ThePositionFollowsTheDatumOfTheShownMap) {
    const LatLng wgs{39.9, 116.4};
    const LatLng gcj = wgsToGcj(wgs);
    ASSERT_NE(gcj, wgs);
    struct Case {
        MapType type;
        std::optional<LatLng> drawnAt;
    };
    // Maps drawn on WGS-84 get the position as received, GCJ maps get wgsToGcj of it, and Baidu
    // maps get no fix.
    const Case cases[] = {
        {MapType::BingRoadMap, wgs},
        {MapType::BingSatellite, wgs},
        {MapType::TDTHybrid, wgs},
        {MapType::GoogleSatellite_EN, wgs},
        {MapType::YahooSatellite, wgs},
        {MapType::ArcGIS_StreetColor, gcj},
        {MapType::ArcGIS_Satellite, gcj},
        {MapType::GoogleRoadMap, gcj},
        {MapType::BaiduRoadMap, std::nullopt},
        {MapType::Baidudark, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ordinal(c.type));
        GpsFixFilter fresh([this] { return now; });
        const auto fix = fresh.accept(fixAt(wgs.lat, wgs.lng), c.type);
        ASSERT_EQ(fix.has_value(), c.drawnAt.has_value());
        if (fix) {
            EXPECT_DOUBLE_EQ(fix->latitude, c.drawnAt->lat);
            EXPECT_DOUBLE_EQ(fix->longitude, c.drawnAt->lng);
        }
    }
}

TEST_F(FilterFixture, AFixDroppedOnABaiduMapDoesNotHoldBackTheNext) {
    EXPECT_FALSE(filter.accept(fixAt(39.9, 116.4), MapType::BaiduRoadMap));
    // The fix dropped on the Baidu map did not start the nine-second gap, so a Bing fix at the
    // same moment is drawn.
    EXPECT_TRUE(filter.accept(fixAt(39.9, 116.4), MapType::BingRoadMap));
}

}  // namespace
}  // namespace korvane
