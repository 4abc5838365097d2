/*
 * Each test runs the command-line front end through run, which gives back the exit status,
 * standard output and standard error of one call. The tests check exact results of the tile,
 * tile-corner, convert, encode, url and sources commands, the help texts, and the usage error that
 * bad arguments give. Every call stands alone, so no state passes from one call to the next.
 */
#include <gtest/gtest.h>

#include <algorithm>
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

// One call and what it should print. An empty out means that only the status and an empty standard
// error are checked.
struct Row {
    std::vector<std::string> args;
    std::string out;
};

// tile prints column,row. At zoom 1 the point 0,0 lies on the corner that the four tiles share,
// and it falls into column 1, row 1. tile-corner at zoom 1 for tile 2,2 gives -85.05…,180, which
// is the edge just past the last column and row.
TEST(Cli, PrintsExactResults) {
    const Row rows[] = {
        {{"tile", "--zoom", "1", "0", "0"}, "1,1\n"},
        {{"tile", "--zoom", "1", "10", "-10"}, "0,0\n"},
        {{"tile", "--zoom", "0", "39.9", "116.4"}, "0,0\n"},
        {{"tile", "--zoom", "10", "39.9", "116.4"}, "843,388\n"},
        {{"tile", "--zoom=10", "--geo", "39.9", "116.4"}, "843,142\n"},
        {{"tile", "--zoom", "18", "--baidu", "39.915", "116.404"}, "50617,18851\n"},
        // Longitudes a little past the edges are clamped to the edge columns.
        {{"tile", "--zoom", "3", "0", "-180.0000001"}, "0,4\n"},
        {{"tile", "--zoom", "3", "0", "180.5"}, "7,4\n"},
        {{"tile", "--zoom", "3", "--geo", "89.9", "-181"}, "0,0\n"},
        {{"tile-corner", "--zoom", "3", "0", "0"}, "85.0511287798,-180.0000000000\n"},
        {{"tile-corner", "--zoom", "1", "2", "2"}, "-85.0511287798,180.0000000000\n"},
        {{"convert", "gcj2bd", "0", "0"}, "0.00600000,0.00650000\n"},
        {{"convert", "bd2gcj", "0.006", "0.0065"}, "0.00000000,0.00000000\n"},
        {{"convert", "wgs2gcj", "41.9", "12.5"}, "41.90000000,12.50000000\n"},
        {{"convert", "wgs2gcj", "-33.9", "151.2"}, "-33.90000000,151.20000000\n"},
        {{"encode", "110.56641,25.41847,109.93469,25.02091"}, "mpczCa_zaTvslAfkzB\n"},
        {{"encode", "-120.2,38.5,-120.95,40.7"}, "_p~iF~ps|U_ulLnnqC\n"},
        {{"encode", "--pairs", "-120.2,38.5;-120.95,40.7"}, "\n"},
        {{"encode", "--pairs", "0,0;116.39,39.9"}, "_~orFolkeU\n"},
        {{"encode", "116.0,39.00015,116.0,39.0"}, "}e`mF_g_cU\\\\?\n"},
        {{"url", "--map", "44", "--tile", "843,388,10", "--seed", "7"}, ""},
        {{"url", "--map", "mtArcGIS_Satellite", "--tile", "843,388,10"},
         "http://server.arcgisonline.com/ArcGIS/rest/services/World_Imagery/MapServer/tile/10/388/843\n\n"},
        {{"url", "--map", "5", "--tile", "1,2,3", "--set", "MapLanguageCode=en", "--set", "MapSeverIndex=1"},
         ""},
        {{"url", "--map", "39", "--tile", "1,2,3", "--set", "TiandituIndex=3", "--set", "TiandituKey=abc",
          "--set", "DownloadNoLabel=true"},
         "http://jiangsu.tianditu.gov.cn/serviceaccess/wmts/"
         "JSRaster?SERVICE=WMTS&REQUEST=GetTile&VERSION=1.0.0"
         "&LAYER=0&STYLE=default&TILEMATRIXSET=jsvector&TILEMATRIX=3&TILEROW=2&TILECOL=1&FORMAT=image/"
         "png\n\n"},
    };
    // Each failure is tagged with its joined arguments, so a failing row in the table can be told
    // apart from the others.
    for (const Row& row : rows) {
        SCOPED_TRACE(joined(row.args));
        const CliRun result = run(row.args);
        EXPECT_EQ(result.status, kExitOk);
        EXPECT_EQ(result.err, "");
        // Rows whose printed URL is not fixed by the table leave out empty. For these rows, only a
        // clean exit is required.
        if (!row.out.empty()) {
            EXPECT_EQ(result.out, row.out);
        }
    }
}

// The map named by text and the map named by number 7 must print the same thing for one seed. So
// the seed alone fixes any choice the url command makes.
TEST(Cli, UrlPrintsTwoLinesAndRepeatsForASeed) {
    const CliRun first = run({"url", "--map", "GoogleSatellite_EN", "--tile", "1,2,18", "--seed", "42"});
    const CliRun second = run({"url", "--map", "7", "--tile", "1,2,18", "--seed", "42"});
    EXPECT_EQ(first.out, second.out);
    // The output is exactly two lines. Each one carries the tile's x, y and zoom, in the two
    // parameter forms that follow.
    EXPECT_EQ(std::count(first.out.begin(), first.out.end(), '\n'), 2);
    EXPECT_NE(first.out.find("&x=1&y=2&z=18"), std::string::npos);
    EXPECT_NE(first.out.find("T=cia_w&x=1&y=2&l=18"), std::string::npos);

    // Here the setting is written mapseverindex, in lower case, and it is still accepted. So
    // setting names are matched whatever their letter case.
    const CliRun english = run({"url", "--map", "5", "--tile", "1,2,3", "--set", "MapLanguageCode=en",
                                "--set", "mapseverindex=1", "--seed", "1"});
    EXPECT_NE(english.out.find(".google.com/vt/lyrs=m@325000000&hl=en&src=app&x=1&y=2&z=3"),
              std::string::npos)
        << english.out;
}

// A missing provider key is a warning, not an error. The status stays ok, standard error names the
// setting, and the URL is printed with an empty vendorkey. Once the key is set, standard error
// stays empty.
TEST(Cli, WarnsWhenAProviderKeyIsMissing) {
    const CliRun result = run({"url", "--map", "18", "--tile", "1,2,3"});
    EXPECT_EQ(result.status, kExitOk);
    EXPECT_NE(result.err.find("AppleVendorKey"), std::string::npos);
    EXPECT_NE(result.out.find("vendorkey=&v=203"), std::string::npos);
    EXPECT_EQ(run({"url", "--map", "18", "--tile", "1,2,3", "--set", "AppleVendorKey=ab12"}).err, "");
}

// The zoom range follows the settings, as the count and the window do.
TEST(Cli, SourcesShowTheZoomRangeOfTheSettings) {
    // Each line is looked for anywhere in the listing. BigFontMode=true raises map 0's last zoom
    // from 18 to 19.
    const struct {
        std::vector<std::string> args;
        std::string line;
    } rows[] = {
        {{"sources"}, "0\tmtMapAbcRoadMap\t高德地图\tMAPABC_ROAD\t/mapabc/roadmap/\tGCJ02\t0\t18\n"},
        {{"sources", "--set", "BigFontMode=true"},
         "0\tmtMapAbcRoadMap\t高德地图\tMAPABC_ROAD\t/mapabc/roadmap/\tGCJ02\t0\t19\n"},
        {{"sources", "--set", "BigFontMode=true"},
         "24\tmtBingRoadMap\t微软地图(英文)\tBING_ROAD\t/bingmaps/roadmap/\tWGS84\t0\t21\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(joined(row.args));
        const CliRun result = run(row.args);
        EXPECT_EQ(result.status, kExitOk);
        EXPECT_EQ(result.err, "");
        EXPECT_NE(result.out.find(row.line), std::string::npos);
    }
}

// Eight fields are seven tabs on each line. The 63 lines are numbered 0 to 62, which is why url
// --map 63 counts as bad input below.
TEST(Cli, SourcesListsEverySourceWithEightFields) {
    const CliRun result = run({"sources"});
    EXPECT_EQ(result.status, kExitOk);
    std::istringstream lines(result.out);
    std::string line;
    int count = 0;
    while (std::getline(lines, line)) {
        EXPECT_EQ(std::count(line.begin(), line.end(), '\t'), 7) << line;
        ++count;
    }
    EXPECT_EQ(count, 63);
    EXPECT_NE(result.out.find("0\tmtMapAbcRoadMap\t高德地图\tMAPABC_ROAD\t/mapabc/roadmap/\tGCJ02\t0\t18\n"),
              std::string::npos);
    EXPECT_NE(
        result.out.find("24\tmtBingRoadMap\t微软地图(英文)\tBING_ROAD\t/bingmaps/roadmap/\tWGS84\t0\t21\n"),
        std::string::npos);
    EXPECT_NE(
        result.out.find(
            "62\tmtBaiduhardedge\t百度强边界\tBMAP_STYLE_HARDEDGE\t/baidumaps/hardedge/\tBD09\t0\t18\n"),
        std::string::npos);
}

// Every case must exit with kExitUsage, print nothing on standard output and write exactly one
// line to standard error.
TEST(Cli, BadInputIsOneLineAndStatusTwo) {
    const std::vector<std::vector<std::string>> cases = {
        {"nosuchcommand"},
        {"tile", "--zoom", "1", "10"},
        {"tile", "--zoom", "22", "10", "10"},
        {"tile", "--zoom", "x", "10", "10"},
        {"tile", "--zoom", "1", "abc", "10"},
        {"tile", "--zoom", "1", "95", "10"},
        {"tile", "--zoom", "1", "--geo", "--baidu", "1", "1"},
        {"tile", "--bogus", "1", "1"},
        {"tile", "1", "1"},
        {"tile-corner", "--zoom", "3", "1.5", "0"},
        {"url", "--map", "63", "--tile", "1,2,3"},
        {"url", "--map", "NoSuchMap", "--tile", "1,2,3"},
        {"url", "--map", "5", "--tile", "1,2"},
        {"url", "--map", "5", "--tile", "1,2,3", "--set", "Bogus=1"},
        {"url", "--map", "5", "--tile", "1,2,3", "--set", "BigFontMode=perhaps"},
        {"url", "--map", "5", "--tile", "1,2,3", "--set", "novalue"},
        {"url", "--map", "5", "--tile"},
        {"convert", "wgs2xyz", "1", "2"},
        {"convert", "wgs2gcj", "1", "nan"},
        {"convert", "wgs2gcj", "1"},
        {"encode", "110.5,,25.4"},
        {"encode", "1.2.3,4"},
        {"sources", "extra"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(joined(args));
        const CliRun result = run(args);
        EXPECT_EQ(result.status, kExitUsage);
        EXPECT_EQ(result.out, "");
        ASSERT_FALSE(result.err.empty());
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    }
}

// Each command's --help must succeed and start with the usage prefix. A bare --help also succeeds,
// but no arguments at all is a usage error.
TEST(Cli, EveryCommandHasHelp) {
    for (const char* command : {"sources", "tile", "tile-corner", "url", "convert", "encode"}) {
        const CliRun result = run({command, "--help"});
        EXPECT_EQ(result.status, kExitOk) << command;
        EXPECT_EQ(result.out.rfind("Usage: korvane-cli ", 0), 0u) << command;
    }
    EXPECT_EQ(run({"--help"}).status, kExitOk);
    EXPECT_EQ(run({}).status, kExitUsage);
}

// The list of commands names each one whole, apart from its summary, and by the name that runs it.
TEST(Cli, TheCommandListNamesEveryCommandAsItIsTyped) {
    const CliRun help = run({"--help"});
    ASSERT_EQ(help.status, kExitOk);
    // The 10 skips the heading "Commands:\n", so reading starts at the first listed command.
    std::istringstream lines(help.out.substr(help.out.find("Commands:\n") + 10));
    std::string line;
    int listed = 0;
    // The list ends at the first line that does not begin with two blanks.
    while (std::getline(lines, line) && line.rfind("  ", 0) == 0) {
        SCOPED_TRACE(line);
        // The name runs from column 2 up to the next blank. For example, "  tile  …" gives "tile".
        const std::string name = line.substr(2, line.find(' ', 2) - 2);
        // If a name held a single blank, the cut would stop inside it, and the cut name would not
        // be followed by two blanks.
        EXPECT_NE(line.find(name + "  "), std::string::npos) << "two blanks before the summary";
        // The cut name must itself be a command that runs.
        EXPECT_EQ(run({name, "--help"}).status, kExitOk);
        ++listed;
    }
    EXPECT_GT(listed, 0);
    // imagery-versions is not in the help loop above, so its place in the list is checked here.
    EXPECT_NE(help.out.find("  imagery-versions  "), std::string::npos) << help.out;
}

}  // namespace
}  // namespace korvane::cli
