/*
 * Tests NmeaFile::gpggaToGpxWpt, which fills a GpxWaypoint from one GGA sentence, and
 * nmeaChecksumAccepts. Most sentences come from nmeaSentence, so their checksums fit and each case
 * tests one field. The tests cover degree-and-minute conversion, fix-quality names, missing
 * fields, and sentences that must only mark the waypoint unreadable and add to the parser's log.
 * They also check that numbers are read the same whatever the locale.
 */
#include "gps/nmea_file.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>

#include <QLocale>
#include <QTime>

#include "nmea_samples.h"

namespace korvane {
namespace {

using testutil::nmeaSentence;

const QString kExample = QStringLiteral("$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47");

QTime timeOf(const GpxWaypoint& wpt) {
    return wayPointDateTime(wpt).time();
}

// A default waypoint, so fields the sentence leaves alone keep the markers checked in the first
// test.
GpxWaypoint parse(const QString& sentence) {
    GpxWaypoint wpt;
    NmeaFile().gpggaToGpxWpt(sentence, wpt);
    return wpt;
}

TEST(GpxWaypoint, StartsWithTheUnknownMarkers) {
    const GpxWaypoint wpt;
    EXPECT_EQ(wpt.sat, 255);
    EXPECT_EQ(wpt.dgpsid, -1);
    EXPECT_EQ(wpt.hdop, -1.0);
    EXPECT_EQ(wpt.vdop, -1.0);
    EXPECT_EQ(wpt.pdop, -1.0);
    EXPECT_EQ(wpt.ageofdgpsdata, -1.0);
    EXPECT_EQ(wpt.latitude, 0.0);
    EXPECT_EQ(wpt.dateTime, 0.0);
    EXPECT_TRUE(wpt.enabled);
    EXPECT_TRUE(wpt.fix.isEmpty());
}

TEST(GgaSentence, TheExampleSentenceFillsEveryField) {
    ASSERT_TRUE(nmeaChecksumAccepts(kExample));
    const GpxWaypoint wpt = parse(kExample);
    // 4807.038 is 48 + 7.038/60 = 48.1173, and 01131.000 is 11 + 31/60 = 11.516667.
    EXPECT_NEAR(wpt.latitude, 48.1173, 1e-9);
    EXPECT_NEAR(wpt.longitude, 11.516667, 1e-6);
    EXPECT_EQ(wpt.fix, "3d");
    EXPECT_EQ(wpt.sat, 8);
    EXPECT_DOUBLE_EQ(wpt.hdop, 0.9);
    EXPECT_DOUBLE_EQ(wpt.altitude, 545.4);
    EXPECT_DOUBLE_EQ(wpt.geoidheight, 46.9);
    EXPECT_EQ(wpt.ageofdgpsdata, -1.0);
    EXPECT_EQ(wpt.dgpsid, -1);
    EXPECT_EQ(timeOf(wpt), QTime(12, 35, 19, 0));
    // GGA carries no date, so the waypoint gets 1899-12-30.
    EXPECT_EQ(wayPointDateTime(wpt).date(), QDate(1899, 12, 30));
}

TEST(GgaSentence, FieldsTable) {
    struct Case {
        const char* name;
        QString body;  // without "$" and checksum
        double lat;
        double lng;
        QString fix;
        int sat;
        QTime time;
        double altitude;
    };
    // Quality 1 gives "3d" with an altitude and "2d" without; 0 gives "none", 2 "dgps", 3 "pps",
    // other values "". A fraction of .12345 s is cut to 123 ms. For south, 33 + 52.128/60 =
    // 33.8688, negated.
    const Case cases[] = {
        {"combined talker", "GNGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,", 48.1173,
         11.516667, "3d", 8, QTime(12, 35, 19), 545.4},
        {"south and west", "GPGGA,123519,3352.128,S,15112.558,W,1,08,0.9,10,M,46.9,M,,", -33.8688,
         -151.209300, "3d", 8, QTime(12, 35, 19), 10.0},
        {"fraction of a second", "GPGGA,123519.5,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,", 48.1173,
         11.516667, "3d", 8, QTime(12, 35, 19, 500), 545.4},
        {"fraction cut to milliseconds", "GPGGA,235959.12345,4807.038,N,01131.000,E,1,08,0.9,545.4,M,,M,,",
         48.1173, 11.516667, "3d", 8, QTime(23, 59, 59, 123), 545.4},
        {"no altitude stays 2d", "GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,,M,46.9,M,,", 48.1173,
         11.516667, "2d", 8, QTime(12, 35, 19), 0.0},
        {"quality 0", "GPGGA,123519,4807.038,N,01131.000,E,0,08,0.9,545.4,M,46.9,M,,", 48.1173, 11.516667,
         "none", 8, QTime(12, 35, 19), 545.4},
        {"differential", "GPGGA,123519,4807.038,N,01131.000,E,2,08,0.9,545.4,M,46.9,M,,", 48.1173, 11.516667,
         "dgps", 8, QTime(12, 35, 19), 545.4},
        {"pps", "GPGGA,123519,4807.038,N,01131.000,E,3,08,0.9,545.4,M,46.9,M,,", 48.1173, 11.516667, "pps", 8,
         QTime(12, 35, 19), 545.4},
        {"other quality", "GPGGA,123519,4807.038,N,01131.000,E,6,08,0.9,545.4,M,46.9,M,,", 48.1173, 11.516667,
         "", 8, QTime(12, 35, 19), 545.4},
        {"unreadable satellites", "GPGGA,123519,4807.038,N,01131.000,E,1,,0.9,545.4,M,46.9,M,,", 48.1173,
         11.516667, "3d", 255, QTime(12, 35, 19), 545.4},
        {"unreadable time", "GPGGA,xx,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,", 48.1173, 11.516667,
         "3d", 8, QTime(0, 0), 545.4},
        {"no fix yet", "GPGGA,123519,,,,,0,00,,,M,,M,,", 0.0, 0.0, "", 255, QTime(12, 35, 19), 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const GpxWaypoint wpt = parse(nmeaSentence(c.body));
        EXPECT_NEAR(wpt.latitude, c.lat, 1e-6);
        EXPECT_NEAR(wpt.longitude, c.lng, 1e-6);
        EXPECT_EQ(wpt.fix, c.fix);
        EXPECT_EQ(wpt.sat, c.sat);
        EXPECT_EQ(timeOf(wpt), c.time);
        EXPECT_DOUBLE_EQ(wpt.altitude, c.altitude);
    }
}

TEST(GgaSentence, NoFixYetLeavesTheRestAsItWas) {
    GpxWaypoint wpt;
    // A waypoint already set up, to show which fields a no-fix sentence leaves untouched.
    wpt.sat = GpxWaypoint::kUnreadable;  // as the receiver hands it over
    wpt.hdop = 7.0;
    // Quality 0 with empty position fields: only the time is taken, and the 99.9 HDOP leaves 7.0
    // in place.
    NmeaFile().gpggaToGpxWpt(nmeaSentence("GPGGA,081500,,,,,0,00,99.9,,,,,,"), wpt);
    EXPECT_EQ(wpt.latitude, 0.0);
    EXPECT_EQ(wpt.longitude, 0.0);
    EXPECT_EQ(wpt.sat, GpxWaypoint::kUnreadable);
    EXPECT_EQ(wpt.hdop, 7.0);
    EXPECT_EQ(timeOf(wpt), QTime(8, 15, 0));
}

TEST(GgaSentence, UnreadableSentencesMarkTheWayPointAndNeverThrow) {
    QString example = kExample;
    const QString wrongChecksum = example.replace("*47", "*48");
    const QString flippedDigit = QString(kExample).replace("4807.038", "4807.039");
    // Wrong, cut or non-hexadecimal checksums, sentences too short or without "$", an empty
    // string, an RMC sentence, and non-Latin characters.
    const QString inputs[] = {
        wrongChecksum,
        flippedDigit,                            // a byte lost on the line: the checksum no longer fits
        QString(kExample).replace("*47", "*4"),  // a cut checksum
        QString(kExample).replace("*47", "*G7"),
        QStringLiteral("$GPGGA"),
        QStringLiteral("garbage"),
        QString(),
        QStringLiteral("$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A"),
        QString(QChar(0)) + QStringLiteral("$GPGGA,\xff\xfe*00"),
    };
    for (const QString& input : inputs) {
        SCOPED_TRACE(input.toStdString());
        GpxWaypoint wpt;
        NmeaFile parser;
        EXPECT_NO_THROW(parser.gpggaToGpxWpt(input, wpt));
        EXPECT_EQ(wpt.sat, GpxWaypoint::kUnreadable);
        EXPECT_EQ(wpt.latitude, 0.0);
        // Every rejected input leaves a message in the parser's log.
        EXPECT_FALSE(parser.log().isEmpty());
    }
}

TEST(GgaSentence, TruncatedSentencesNeverThrowAndGiveNoPosition) {
    // The sentence without "*" and checksum; every prefix from empty to whole is parsed.
    const QString full = kExample.left(kExample.indexOf('*'));
    for (qsizetype length = 0; length <= full.size(); ++length) {
        const QString cut = full.left(length);
        GpxWaypoint wpt;
        EXPECT_NO_THROW(NmeaFile().gpggaToGpxWpt(cut, wpt)) << cut.toStdString();
        // A sentence cut before its longitude hemisphere never yields both coordinates.
        if (length < full.indexOf(",E,")) {
            EXPECT_TRUE(wpt.latitude == 0.0 || wpt.longitude == 0.0) << cut.toStdString();
        }
    }
}

TEST(GgaSentence, NumbersReadTheSameInAnyLocale) {
    const QLocale before;
    // German formats decimals with a comma. Both the Qt default and the C numeric locale are
    // restored before the checks, so a failing check cannot leave them changed.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    const GpxWaypoint wpt = parse(kExample);
    std::setlocale(LC_NUMERIC, "C");
    QLocale::setDefault(before);
    EXPECT_NEAR(wpt.latitude, 48.1173, 1e-9);
    EXPECT_DOUBLE_EQ(wpt.hdop, 0.9);
    EXPECT_DOUBLE_EQ(wpt.altitude, 545.4);
}

}  // namespace
}  // namespace korvane
