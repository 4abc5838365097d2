#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <QDir>
#include <QFile>

#include "config/app_folders.h"
#include "config/settings.h"
#include "download/server_random.h"
#include "download/tile_url_builder.h"
#include "download/url_settings.h"
#include "platform/secret_store.h"
#include "tasks/engine_context.h"

namespace korvane {
namespace {

// The user's sources file reaches the URL builder and the web services every front end uses,
// and its bad entries, of map sources and of services alike, reach the front end's reporter
// once instead of being dropped.
TEST(EngineContext, AppliesTheSourcesFileAndReportsItsProblems) {
    ASSERT_TRUE(QDir().mkpath(AppFolders::configDir()));
    QFile file(AppFolders::sourcesFile());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"([{"ordinal": 44, "host": "osm.example.org"},
{"ordinal": 999, "host": "nowhere.example.org"},
{"services": {"googleGeocode": {"host": "geo.example.org"}, "nosuch": {"host": "x.example.org"}}}])");
    file.close();

    std::vector<std::string> problems;
    const EngineContext engine(std::make_unique<Settings>(QString(), makeMemorySecretStore()),
                               [&problems](const std::string& problem) { problems.push_back(problem); });
    QFile::remove(AppFolders::sourcesFile());

    ASSERT_EQ(problems.size(), 2u);
    EXPECT_NE(problems[0].find("sources.json:2:"), std::string::npos) << problems[0];
    EXPECT_NE(problems[1].find("nosuch"), std::string::npos) << problems[1];
    EXPECT_EQ(engine.serviceHosts().baseUrl(WebService::GoogleGeocode), "http://geo.example.org");
    EXPECT_EQ(engine.placeServices().hosts.baseUrl(WebService::GoogleGeocode), "http://geo.example.org");
    SeededServerRandom random(1);
    const std::string url =
        engine.urlBuilder()
            ->build({843, 388, 10}, MapType::OsmRoadMap, urlSettingsFrom(engine.settings()), random)
            .main;
    EXPECT_NE(url.find("osm.example.org"), std::string::npos) << url;
}

}  // namespace
}  // namespace korvane
