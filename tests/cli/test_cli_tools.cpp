/*
 * Runs the dms and imagery-versions commands through run. dms with --to-decimal turns degrees,
 * minutes and seconds into one decimal number; otherwise it prints each decimal argument as "d m
 * s". imagery-versions gets a sources file that sends the satellite map to a local server, so the
 * versions it prints come from that server.
 */
#include <gtest/gtest.h>

#include <string>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "config/app_folders.h"
#include "core/map_source.h"
#include "support/cli_runner.h"
#include "support/fake_imagery_server.h"

namespace korvane::cli {
namespace {

using testing::run;

// Worked example: 116 + 23/60 + 50.95/3600 = 116.397486. Going back, 0.397486*60 = 23.84916, so 23
// minutes, and 0.84916*60 = 50.9496 seconds. A negative value has every part negative.
TEST(CliDms, ConvertsBothWays) {
    struct Row {
        std::vector<std::string> args;
        std::string out;
    };
    const Row rows[] = {
        {{"dms", "--to-decimal", "116", "23", "50.95"}, "116.397486\n"},
        {{"dms", "--to-decimal", "-33", "-30", "0"}, "-33.500000\n"},
        {{"dms", "-33.5", "116.397486"}, "-33 -30 0.0000\n116 23 50.9496\n"},
        {{"dms", "0", "0"}, "0 0 0.0000\n0 0 0.0000\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::joined(row.args));
        const auto result = run(row.args);
        EXPECT_EQ(result.status, kExitOk);
        EXPECT_EQ(result.out, row.out);
    }
    EXPECT_EQ(run({"dms", "1"}).status, kExitUsage);
    EXPECT_EQ(run({"dms", "--to-decimal", "1", "x", "2"}).status, kExitUsage);
}

// The sources file maps the map's ordinal to the server's host. Versions are printed from --from
// downward, only those with imagery, highest first; the file is removed afterwards.
TEST(CliImageryVersions, PrintsTheVersionsTheServerHas) {
    // Versions 140 and 133 have imagery.
    const testutil::FakeImageryServer server({140, 133});

    const QString sources = AppFolders::sourcesFile();
    QDir().mkpath(QFileInfo(sources).absolutePath());
    QFile file(sources);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QStringLiteral("[{\"ordinal\": %1, \"host\": \"%2\"}]")
                   .arg(ordinal(MapType::GoogleSatellite))
                   .arg(QString::fromStdString(server.source().host))
                   .toUtf8());
    file.close();

    const auto result = run({"imagery-versions", "--lat", "39.9", "--lng", "116.4", "--from", "145"});
    EXPECT_EQ(result.status, kExitOk) << result.err;
    EXPECT_EQ(result.out, "140\n133\n");
    QFile::remove(sources);
}

}  // namespace
}  // namespace korvane::cli
