/*
 * Tests NmeaStream, which takes bytes in chunks of any size through feed, cuts them into lines,
 * and hands each GGA sentence to the fix handler. It passes every line to an NmeaRecorder, which
 * writes one .nmea file per day, named from the injected clock. Problems go to the log callback.
 * The fixture's clock starts two seconds before midnight, so a test can move into the next day's
 * file.
 */
#include "gps/nmea_stream.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "nmea_samples.h"

namespace korvane {
namespace {

using testutil::ggaLine;

const QByteArray kRmc = "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A\r\n";
const QByteArray kGsv = "$GPGSV,2,1,08,01,40,083,46,02,17,308,41,12,07,344,39,14,22,228,45*75\r\n";

// Three GGA sentences among other sentences, as a receiver sends them every second.
QByteArray sampleStream() {
    return kRmc + ggaLine("123519", "4807.038", "N", "01131.000", "E") + kGsv +
           ggaLine("123520", "3352.128", "S", "15112.558", "W") + kRmc +
           ggaLine("123521.5", "3954.000", "N", "11624.000", "E");
}

struct StreamFixture : ::testing::Test {
    QTemporaryDir dir;
    QDateTime now{QDate(2026, 3, 1), QTime(23, 59, 58)};
    std::vector<GpxWaypoint> fixes;
    QStringList logged;
    NmeaStream stream{[this](const GpxWaypoint& wpt) { fixes.push_back(wpt); },
                      std::make_unique<NmeaRecorder>(dir.filePath("Tracker"), [this] { return now; }),
                      [this](const QString& text) { logged << text; }};

    QByteArray recorded(const QString& day) const {
        QFile file(QDir(dir.filePath("Tracker")).filePath(day + ".nmea"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

TEST_F(StreamFixture, OneFixPerGgaSentenceWhateverTheReadSize) {
    const QByteArray data = sampleStream();
    // Twenty bytes into the first GGA sentence, in the middle of its fields.
    const qsizetype splitInsideSentence = data.indexOf("$GPGGA") + 20;
    const std::vector<std::pair<const char*, std::vector<qsizetype>>> readings = {
        {"one character per read", {1}},
        {"all at once", {data.size()}},
        {"big chunks", {64}},
        {"split inside a sentence", {splitInsideSentence, data.size()}},
        {"split between CR and LF", {data.indexOf('\n'), 1, data.size()}},
    };
    for (const auto& [name, sizes] : readings) {
        SCOPED_TRACE(name);
        fixes.clear();
        qsizetype position = 0;
        // The last size repeats for the remaining reads, so {1} feeds one byte at a time.
        for (std::size_t i = 0; position < data.size(); ++i) {
            const qsizetype size = sizes[std::min(i, sizes.size() - 1)];
            stream.feed(data.mid(position, size));
            position += size;
        }
        ASSERT_EQ(fixes.size(), 3u);
        EXPECT_NEAR(fixes[0].latitude, 48.1173, 1e-6);
        EXPECT_NEAR(fixes[1].longitude, -151.2093, 1e-6);
        EXPECT_NEAR(fixes[2].latitude, 39.9, 1e-6);
        for (const GpxWaypoint& wpt : fixes) {
            EXPECT_EQ(wpt.sat, 8);
        }
        // The sample ends with a line end, so no partial line stays buffered after any way of
        // reading it.
        EXPECT_EQ(stream.bufferedBytes(), 0);
    }
    EXPECT_TRUE(logged.isEmpty()) << logged.join('\n').toStdString();
}

TEST_F(StreamFixture, AGgaSentenceThatCannotBeReadStillReachesTheHandlerAsUnreadable) {
    QByteArray broken = ggaLine("123519", "4807.038", "N", "01131.000", "E");
    // One changed digit makes the checksum fail.
    broken.replace("4807", "4808");
    // The GSV line is not passed to the handler. Both GGA lines are, the GN talker included, each
    // marked unreadable.
    stream.feed(kGsv + broken + "$GNGGA,garbage\r\n");
    ASSERT_EQ(fixes.size(), 2u);
    EXPECT_EQ(fixes[0].sat, GpxWaypoint::kUnreadable);
    EXPECT_EQ(fixes[0].latitude, 0.0);
    EXPECT_EQ(fixes[1].sat, GpxWaypoint::kUnreadable);
}

TEST_F(StreamFixture, AnEndlessLineStaysWithinTheBoundAndIsLoggedOnce) {
    const QByteArray noise(1000, 'x');
    for (int i = 0; i < 100; ++i) {
        stream.feed(noise);
        // 100,000 bytes without a line end never push the buffer past kMaxLineBytes, and the
        // overflow is logged only once.
        ASSERT_LE(stream.bufferedBytes(), NmeaStream::kMaxLineBytes);
    }
    EXPECT_EQ(logged.size(), 1);
    // The dropped line ends with the next line end; the stream goes on from there.
    stream.feed(noise + "\r\n" + ggaLine("123519", "4807.038", "N", "01131.000", "E"));
    EXPECT_EQ(fixes.size(), 1u);
    EXPECT_EQ(recorded("20260301"), ggaLine("123519", "4807.038", "N", "01131.000", "E"));
}

TEST_F(StreamFixture, EveryLineIsRecordedAndADayChangeStartsANewFile) {
    stream.feed(sampleStream());
    // The line is split at byte 30 across midnight. It is recorded in the file of the day on which
    // it ends.
    stream.feed(ggaLine("235959", "4807.038", "N", "01131.000", "E").left(30));
    now = now.addSecs(5);  // past midnight
    stream.feed(ggaLine("235959", "4807.038", "N", "01131.000", "E").mid(30) + kRmc);

    EXPECT_EQ(recorded("20260301"), sampleStream());
    EXPECT_EQ(recorded("20260302"), ggaLine("235959", "4807.038", "N", "01131.000", "E") + kRmc);

    // A second stream on the same day appends to what is there.
    NmeaStream again([](const GpxWaypoint&) {},
                     std::make_unique<NmeaRecorder>(dir.filePath("Tracker"), [this] { return now; }));
    again.feed(kGsv);
    EXPECT_EQ(recorded("20260302"), ggaLine("235959", "4807.038", "N", "01131.000", "E") + kRmc + kGsv);
}

TEST_F(StreamFixture, LinesWithoutCarriageReturnAreRecordedWithCrLf) {
    // The empty line between two LFs is not recorded, and each recorded line ends in CR LF.
    stream.feed("$GPGSV,1*00\n\n$GPRMC,2*00\n");
    EXPECT_EQ(recorded("20260301"), "$GPGSV,1*00\r\n$GPRMC,2*00\r\n");
}

TEST_F(StreamFixture, AFolderThatCannotBeCreatedIsLoggedOnceAndFixesStillArrive) {
    // A plain file named "blocked" makes the folder blocked/Tracker impossible to create.
    QFile blocker(dir.filePath("blocked"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    NmeaStream blocked(
        [this](const GpxWaypoint& wpt) { fixes.push_back(wpt); },
        std::make_unique<NmeaRecorder>(dir.filePath("blocked/Tracker"), [this] { return now; }),
        [this](const QString& text) { logged << text; });
    blocked.feed(sampleStream());
    blocked.feed(sampleStream());
    // A failed recording does not stop fixes: two feeds give six. The failure is logged once and
    // names the path.
    EXPECT_EQ(fixes.size(), 6u);
    ASSERT_EQ(logged.size(), 1);
    EXPECT_TRUE(logged[0].contains("blocked")) << logged[0].toStdString();
}

}  // namespace
}  // namespace korvane
