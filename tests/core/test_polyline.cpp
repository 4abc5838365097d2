#include "core/polyline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/error.h"

namespace korvane {
namespace {

// The text the map page receives once the JavaScript literal is parsed.
std::string undoubleBackslashes(const std::string& text) {
    std::string plain;
    for (std::size_t i = 0; i < text.size(); ++i) {
        plain.push_back(text[i]);
        if (text[i] == '\\') {
            ++i;
        }
    }
    return plain;
}

struct Units {
    std::int64_t lat;
    std::int64_t lng;
};

std::vector<Units> decodeUnits(const std::string& encodedForJs) {
    std::vector<Units> units;
    for (const LatLng& p : decodePolyline(undoubleBackslashes(encodedForJs))) {
        units.push_back({std::llround(p.lat * 1e5), std::llround(p.lng * 1e5)});
    }
    return units;
}

TEST(EncodePointsEx, LngLatPairs) {
    struct Case {
        const char* track;
        const char* expected;
    };
    const Case cases[] = {
        {"110.56641,25.41847,109.93469,25.02091", "mpczCa_zaTvslAfkzB"},
        {"-120.2,38.5,-120.95,40.7", "_p~iF~ps|U_ulLnnqC"},  // the published example
        {"0,0,116.39,39.9", "??_~orFolkeU"},                 // zero and negative pairs are written
        // A latitude difference of -15 is the single character '\', doubled.
        {"116.0,39.00015,116.0,39.0", R"(}e`mF_g_cU\\?)"},
        {"", ""},
        {"116.39", ""},                   // a single field is ignored
        {"116.39,39.9,7", "_~orFolkeU"},  // and so is a trailing one
        {"116.39,39.9,", "_~orFolkeU"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(encodePointsEx(c.track), c.expected) << '"' << c.track << '"';
    }
}

TEST(EncodePointsEx, FieldThatIsNotANumberThrows) {
    const char* const tracks[] = {
        "110.5,,25.4", "1.2.3,4", "-,5",     "abc,1", "116.39,39.9,3,x",
        ",",           "1,2;3,4", "1e400,2", "inf,2", "nan,2",
    };
    for (const char* track : tracks) {
        EXPECT_THROW(encodePointsEx(track), ConversionError) << '"' << track << '"';
    }
}

TEST(EncodePoints, PairsSeparatedBySemicolons) {
    struct Case {
        const char* track;
        bool lngAtFront;
        const char* expected;
    };
    const Case cases[] = {
        {"110.56641,25.41847;109.93469,25.02091", true, "mpczCa_zaTvslAfkzB"},
        {"25.41847,110.56641;25.02091,109.93469", false, "mpczCa_zaTvslAfkzB"},
        {"-120.2,38.5;-120.95,40.7", true, ""},  // west of Greenwich: dropped
        {"0,0;116.39,39.9", true, "_~orFolkeU"},
        {"116.39,-39.9", true, ""},
        {"x,39.9;116.39,39.9", true, "_~orFolkeU"},  // a bad field reads as 0: dropped
        {"116.39,39.9,99;5;;", true, "_~orFolkeU"},  // extra fields ignored, short pieces skipped
        // Differences are taken against the last written point, not a dropped one.
        {"110.56641,25.41847;-5,10;109.93469,25.02091", true, "mpczCa_zaTvslAfkzB"},
        {"116.0,39.00015;116.0,39.0", true, R"(}e`mF_g_cU\\?)"},
        {"", true, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(encodePoints(c.track, c.lngAtFront), c.expected) << '"' << c.track << '"';
    }
}

TEST(PolylineRounding, HalfToEvenOfTheDoubleProduct) {
    struct Case {
        const char* track;  // lng,lat
        Units expected;
    };
    const Case cases[] = {
        {"0.000025,0.000005", {0, 2}},      // 0.5 -> 0 and 2.5 -> 2
        {"0.000015,0.000045", {4, 2}},      // 4.5 -> 4 and 1.5 -> 2
        {"-0.000025,-0.000015", {-2, -2}},  // -1.5 -> -2 and -2.5 -> -2
        // 0.000035 * 100000 is 3.4999999999999996 as a double: 3, not 4.
        {"0.000035,0", {0, 3}},
    };
    for (const Case& c : cases) {
        const std::vector<Units> units = decodeUnits(encodePointsEx(c.track));
        ASSERT_EQ(units.size(), 1u) << c.track;
        EXPECT_EQ(units[0].lat, c.expected.lat) << c.track;
        EXPECT_EQ(units[0].lng, c.expected.lng) << c.track;
    }
}

TEST(PolylineRounding, EveryPointRoundsOnItsOwn) {
    // Steps smaller than half a unit would vanish if each difference were
    // rounded on its own; rounding against the written sum keeps every point
    // on its nearest 1e-5 degree.
    std::string track;
    std::vector<Units> expected;
    for (int i = 0; i < 40; ++i) {
        const double lat = 30.0 + 0.000004 * i;
        const double lng = 100.0 - 0.000006 * i;
        char pair[64];
        std::snprintf(pair, sizeof pair, "%s%.6f,%.6f", i == 0 ? "" : ",", lng, lat);
        track += pair;
        expected.push_back({std::llround(lat * 1e5), std::llround(lng * 1e5)});
    }
    const std::vector<Units> units = decodeUnits(encodePointsEx(track));
    ASSERT_EQ(units.size(), expected.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
        EXPECT_EQ(units[i].lat, expected[i].lat) << i;
        EXPECT_EQ(units[i].lng, expected[i].lng) << i;
    }
}

TEST(DecodePolyline, PublishedExampleAndRoundTrip) {
    const LatLngList points = decodePolyline("_p~iF~ps|U_ulLnnqC_mqNvxq`@");
    const LatLngList expected = {{38.5, -120.2}, {40.7, -120.95}, {43.252, -126.453}};
    ASSERT_EQ(points.size(), expected.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        EXPECT_DOUBLE_EQ(points[i].lat, expected[i].lat);
        EXPECT_DOUBLE_EQ(points[i].lng, expected[i].lng);
    }
    EXPECT_TRUE(decodePolyline("").empty());

    const LatLngList back = decodePolyline(undoubleBackslashes(encodePointsEx("116.0,39.00015,116.0,39.0")));
    ASSERT_EQ(back.size(), 2u);
    EXPECT_DOUBLE_EQ(back[0].lat, 39.00015);
    EXPECT_DOUBLE_EQ(back[0].lng, 116.0);
    EXPECT_DOUBLE_EQ(back[1].lat, 39.0);
    EXPECT_DOUBLE_EQ(back[1].lng, 116.0);
}

TEST(DecodePolyline, MalformedTextThrows) {
    const char* const texts[] = {
        "_p~iF~ps|U_",                                  // ends inside a value
        "_p~iF",                                        // latitude without longitude
        "_p~iF ps|U",                                   // character below '?'
        "__________________________________________?",  // longer than any 64-bit value
    };
    for (const char* text : texts) {
        EXPECT_THROW(decodePolyline(text), ConversionError) << '"' << text << '"';
    }
}

}  // namespace
}  // namespace korvane
