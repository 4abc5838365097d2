/*
 * Tests the nmea and gps commands. nmea reads a recording file in process through run, and gps
 * reads a live serial port, played here by a pseudo-terminal, in a child korvane-cli process. Each
 * readable fix prints as time, latitude, longitude, altitude, satellite count and fix kind.
 * Unreadable GGA sentences go into a count on stderr.
 */
#include <gtest/gtest.h>

#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include "cli/cli.h"
#include "support/cli_runner.h"

namespace korvane::cli {
namespace {

using testing::CliRun;
using testing::run;

// Of these sentences, the RMC one prints nothing and is not counted. The GGA with the wrong
// checksum and the GGA without a fix are the two counted as unreadable. The other three print,
// including the last, though it has no line end.
const QByteArray kRecording =
    "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A\r\n"
    "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n"
    "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*48\r\n"  // wrong checksum
    "$GNGGA,123520.5,3352.128,S,15112.558,W,2,11,1.2,-3.5,M,,M,,\r\n"        // no checksum
    "$GPGGA,123521,,,,,0,00,,,M,,M,,*60\r\n"                                 // no fix yet
    "$GPGGA,123522,3954.000,N,11624.000,E,1,05,0.9,45.4,M,-8.0,M,,";         // no line end

// Positions are converted from degrees and minutes. For example, 4807.038 N is 48 + 7.038/60 =
// 48.117300. The S and W halves make 3352.128 and 15112.558 come out as -33.868800 and
// -151.209300.
const std::string kFixes =
    "12:35:19.000,48.117300,11.516667,545.40,8,3d\n"
    "12:35:20.500,-33.868800,-151.209300,-3.50,11,dgps\n"
    "12:35:22.000,39.900000,116.400000,45.40,5,3d\n";

TEST(CliNmea, PrintsOneLinePerReadableFixAndCountsTheRest) {
    QTemporaryDir dir;
    QFile file(dir.filePath("20260301.nmea"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(kRecording);
    file.close();

    const CliRun result = run({"nmea", file.fileName().toStdString()});
    EXPECT_EQ(result.status, kExitOk);
    EXPECT_EQ(result.out, kFixes);
    // The count goes to stderr, separate from the fixes on stdout.
    EXPECT_EQ(result.err, "2 GGA sentence(s) could not be read\n");
}

TEST(CliNmea, MissingFilesAndPortsFailWithTheirReason) {
    QTemporaryDir dir;
    const std::string missing = dir.filePath("none").toStdString();
    // A missing file or port fails and names its path. A missing --port or a zero baud rate is a
    // usage error.
    const struct {
        std::vector<std::string> args;
        int status;
        std::string errorPart;
    } rows[] = {
        {{"nmea", missing}, kExitFailure, "cannot open " + missing},
        {{"gps", "--port", missing, "--seconds", "1"},
         kExitFailure,
         "cannot open the serial port " + missing},
        {{"gps", "--seconds", "1"}, kExitUsage, "--port"},
        {{"gps", "--port", "x", "--baud", "0"}, kExitUsage, "--baud"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::joined(row.args));
        const CliRun result = run(row.args);
        EXPECT_EQ(result.status, row.status);
        // Each error text must contain the row's part, and stdout must stay empty.
        EXPECT_NE(result.err.find(row.errorPart), std::string::npos) << result.err;
        EXPECT_EQ(result.out, "");
    }
}

// The live receiver, as a child process reading a pseudo-terminal that stands in for the port.
TEST(CliGps, PrintsTheFixesOfALiveReceiver) {
    int master = -1;
    int slave = -1;
    char name[256] = {};
    termios raw{};
    // Raw mode on the pair stops the terminal from echoing or translating line ends, so the child
    // reads the bytes exactly as written.
    cfmakeraw(&raw);
    ASSERT_EQ(openpty(&master, &slave, name, &raw, nullptr), 0);

    QProcess process;
    // The child opens the slave side by its name and reads for three seconds.
    process.start(KORVANE_CLI_PATH, {"gps", "--port", QString::fromLocal8Bit(name), "--seconds", "3"});
    ASSERT_TRUE(process.waitForStarted());
    const QByteArray fix = "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n";
    // Sent again and again while the child runs: it may open the port after the first ones.
    while (!process.waitForFinished(200)) {
        ASSERT_EQ(::write(master, fix.constData(), fix.size()), fix.size());
    }
    ::close(master);
    ::close(slave);
    // The child must exit with status 0 once its seconds are up.
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    const QList<QByteArray> lines = process.readAllStandardOutput().split('\n');
    // At least one fix line plus the empty element after the final newline.
    ASSERT_GE(lines.size(), 2);
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        // Every complete line must be the one fix that was sent over and over.
        EXPECT_EQ(lines[i], "12:35:19.000,48.117300,11.516667,545.40,8,3d");
    }
    EXPECT_EQ(lines.back(), "");
}

}  // namespace
}  // namespace korvane::cli
