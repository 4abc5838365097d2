#include <gtest/gtest.h>
#include <httplib.h>

#include <set>
#include <string>
#include <thread>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "config/app_folders.h"
#include "core/map_source.h"
#include "support/cli_runner.h"

namespace korvane::cli {
namespace {

using testing::run;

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

TEST(CliImageryVersions, PrintsTheVersionsTheServerHas) {
    httplib::Server server;
    const std::set<int> big{140, 133};
    server.Get(R"(/vt/lyrs=s@(\d+).*)", [&big](const httplib::Request& request, httplib::Response& response) {
        if (big.count(std::stoi(request.matches[1])) != 0)
            response.set_content(std::string(2000, 'x'), "image/jpeg");
        else
            response.status = 404;
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread thread([&server] { server.listen_after_bind(); });
    while (!server.is_running())
        std::this_thread::yield();

    const QString sources = AppFolders::sourcesFile();
    QDir().mkpath(QFileInfo(sources).absolutePath());
    QFile file(sources);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QStringLiteral("[{\"ordinal\": %1, \"host\": \"127.0.0.1:%2\"}]")
                   .arg(ordinal(MapType::GoogleSatellite))
                   .arg(port)
                   .toUtf8());
    file.close();

    const auto result = run({"imagery-versions", "--lat", "39.9", "--lng", "116.4", "--from", "145"});
    EXPECT_EQ(result.status, kExitOk) << result.err;
    EXPECT_EQ(result.out, "140\n133\n");
    QFile::remove(sources);
    server.stop();
    thread.join();
}

}  // namespace
}  // namespace korvane::cli
