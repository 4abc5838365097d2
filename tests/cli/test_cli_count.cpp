/*
 * The tests run the count command and check the printed summary for the highest zoom asked for:
 * the tile total, the columns and rows, the printed size in centimetres at the print DPI, and a
 * total= line. Bad areas, zooms, maps or settings must give status 2, nothing on standard output
 * and one line on standard error.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "support/cli_runner.h"

namespace korvane::cli {
namespace {

using testing::CliRun;
using testing::joined;
using testing::run;

// Two corners, each given as longitude,latitude.
const std::string kArea = "110.56641,25.41847,109.93469,25.02091";

// Zooms 10 and 12 give 60 tiles, and zoom 12 alone gives 54, so zoom 10 adds 6. At zoom 12, 9
// columns of 256 pixels at 150 dpi make 15.36 inches, which is 39.01 cm and is printed as 39. At
// 300 dpi the same width is 19.5 cm, printed as 19, so the figure is cut down rather than rounded.
// At zoom 18 the world is 262144 by 262144 tiles, 68719476736 in all, a number too large for 32
// bits.
TEST(CliCount, PrintsSummaryOfTheHighestZoomAndTheTotal) {
    struct Row {
        std::vector<std::string> args;
        std::string out;
    };
    const Row rows[] = {
        {{"count", "--map", "8", "--area", kArea, "--zooms", "10,12"},
         "共 60 瓦片，第 12 级 9 列 x 6 行\n宽 39 cm x 高 26 cm (dpi:150)\ntotal=60\n"},
        {{"count", "--map", "8", "--area", kArea, "--zooms", "12", "--set", "PrintDPI=300"},
         "共 54 瓦片，第 12 级 9 列 x 6 行\n宽 19 cm x 高 13 cm (dpi:300)\ntotal=54\n"},
        // Big-font Google tiles are 512 pixels wide.
        {{"count", "--map", "mtGoogleRoadMap", "--area", kArea, "--zooms", "12", "--set", "BigFontMode=true"},
         "共 54 瓦片，第 12 级 9 列 x 6 行\n宽 78 cm x 高 52 cm (dpi:150)\ntotal=54\n"},
        // Semicolons separate points as well; zoom 0 is one tile.
        {{"count", "--map", "5", "--area", "110.56641,25.41847;109.93469,25.02091", "--zooms", "0"},
         "共 1 瓦片，第 0 级 1 列 x 1 行\n宽 4 cm x 高 4 cm (dpi:150)\ntotal=1\n"},
        // Levels the map does not offer are left out: Tianditu terrain starts at 2.
        {{"count", "--map", "40", "--area", kArea, "--zooms", "0,1"}, ""},
        // Areas past the map's edges count the world's tiles, never more.
        {{"count", "--map", "8", "--area", "1e308,1e308,-1e308,-1e308", "--zooms", "10"},
         "共 1048576 瓦片，第 10 级 1024 列 x 1024 行\n宽 4438 cm x 高 4438 cm (dpi:150)\ntotal=1048576\n"},
        {{"count", "--map", "8", "--area", "-180,85.1,180,-85.1", "--zooms", "18"},
         "共 68719476736 瓦片，第 18 级 262144 列 x 262144 行\n宽 1136376 cm x 高 1136376 cm (dpi:150)\n"
         "total=68719476736\n"},
    };
    // The output is compared whole. For map 40 at zooms 0 and 1, that means the command prints
    // nothing at all.
    for (const Row& row : rows) {
        // Every row names its map at index 2 and its zooms at index 6.
        SCOPED_TRACE(row.args[2] + " " + row.args[6]);
        const CliRun result = run(row.args);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.out, row.out);
    }
}

// Baidu maps count their own tile grid: the line shows the same total as 'total=', the count
// the download fetches, with no correction of its own.
TEST(CliCount, BaiduLineShowsTheTotalTheDownloadFetches) {
    const CliRun result =
        run({"count", "--map", "48", "--area", "116.3,39.8,116.5,40.0", "--zooms", "15,16"});
    ASSERT_EQ(result.status, 0) << result.err;
    const auto totalAt = result.out.find("total=");
    ASSERT_NE(totalAt, std::string::npos);
    // stoll reads the digits after the six characters of "total=" and stops at the newline.
    const long long total = std::stoll(result.out.substr(totalAt + 6));
    // The summary must open with that same total, at zoom 16.
    EXPECT_EQ(result.out.rfind("共 " + std::to_string(total) + " 瓦片，第 16 级 ", 0), 0u) << result.out;
}

TEST(CliCount, BadAreaOrZoomsAreUsageErrors) {
    const std::vector<std::vector<std::string>> cases = {
        {"count", "--map", "8", "--area", kArea, "--zooms", "22"},
        {"count", "--map", "8", "--area", kArea, "--zooms", "a,3"},
        {"count", "--map", "8", "--area", kArea, "--zooms", ""},
        {"count", "--map", "8", "--area", "110.5,x,109.9,25.0", "--zooms", "3"},
        {"count", "--map", "8", "--area", "0,0,0,0", "--zooms", "3"},
        {"count", "--map", "8", "--area", "110.5,nan,109.9,25.0", "--zooms", "3"},
        {"count", "--map", "8", "--area", "110.5,25.4,-inf,25.0", "--zooms", "3"},
        {"count", "--map", "99", "--area", kArea, "--zooms", "3"},
        {"count", "--map", "8", "--area", kArea},
        {"count", "--map", "8", "--area", kArea, "--zooms", "3", "--set", "PrintDPI=lots"},
    };
    for (const auto& args : cases) {
        // One case has no --zooms, so index 6 is read only when it exists.
        SCOPED_TRACE(args[4] + " " + (args.size() > 6 ? args[6] : ""));
        const CliRun result = run(args);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    }
}

}  // namespace
}  // namespace korvane::cli
