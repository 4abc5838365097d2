// The region commands over the shipped region tree and boundary store: listing and finding
// regions, exporting a stored outline, and a region's outline as the area of a tile count.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "support/cli_runner.h"

namespace korvane::cli {
namespace {

using korvane::cli::testing::CliRun;
using korvane::cli::testing::run;

TEST(CliRegions, ListsTheTreeAndFindsRegionsByPath) {
    const CliRun all = run("regions", {});
    ASSERT_EQ(all.status, 0) << all.err;
    EXPECT_EQ(all.out.rfind("中国\n\t北京市\n\t\t东城区\n", 0), 0U);
    const CliRun found = run("regions", {"--find", "海淀"});
    ASSERT_EQ(found.status, 0) << found.err;
    EXPECT_EQ(found.out, "中国>北京市>海淀区\n");
    EXPECT_EQ(run("regions", {"--find", "无此地方"}).out, "");
}

TEST(CliRegions, ExportsAStoredOutlineInEachFormat) {
    const CliRun geojson = run("boundary", {"东城区", "--format", "geojson"});
    ASSERT_EQ(geojson.status, 0) << geojson.err;
    EXPECT_EQ(geojson.out.rfind("{\"type\": \"MultiPolygon\",\"coordinates\": [[[[116.", 0), 0U) << geojson.out;
    const CliRun text = run("boundary", {"东城区", "--coord", "gps"});
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_EQ(text.out.rfind("116.", 0), 0U);
    EXPECT_NE(text.out.find("\r\n"), std::string::npos);

    QTemporaryDir dir;
    const std::string kml = dir.filePath("d.kml").toStdString();
    ASSERT_EQ(run("boundary", {"东城区", "--format", "kml", "--out", kml}).status, 0);
    QFile file(QString::fromStdString(kml));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("<LineString>"));
}

TEST(CliRegions, UnknownRegionsAndBadOptionsAreRefused) {
    const struct {
        std::vector<std::string> args;
        int status;
        const char* message;
    } cases[] = {
        {{"boundary", "无此地方"}, 1, "no stored outline for the region '无此地方'"},
        {{"boundary", "东城区", "--format", "shp"}, 2, "--format takes"},
        {{"boundary", "东城区", "--coord", "utm"}, 2, "--coord takes"},
        {{"boundary", "东城区", "--format", "xlsx"}, 2, "needs --out"},
        {{"count", "--map", "0", "--area", "1,2,3,4", "--region", "东城区", "--zooms", "10"}, 2, "either --area"},
        {{"count", "--map", "0", "--region", "无此地方", "--zooms", "10"}, 1, "no stored outline"},
    };
    for (const auto& c : cases) {
        const CliRun result = run(c.args);
        EXPECT_EQ(result.status, c.status) << korvane::cli::testing::joined(c.args) << result.err;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    }
}

TEST(CliRegions, ARegionsOutlineIsTheAreaOfACount) {
    const CliRun byRegion = run("count", {"--map", "0", "--region", "东城区", "--zooms", "12"});
    ASSERT_EQ(byRegion.status, 0) << byRegion.err;
    EXPECT_NE(byRegion.out.find("total="), std::string::npos);
    // The district fits in a few tiles at zoom 12.
    const auto at = byRegion.out.find("total=");
    EXPECT_LE(std::stoll(byRegion.out.substr(at + 6)), 4);
}

}  // namespace
}  // namespace korvane::cli
