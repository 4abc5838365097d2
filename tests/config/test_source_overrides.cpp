/*
 * Exercises the override step that takes a JSON array of per-ordinal edits and applies them to the
 * built-in source templates, checking the result directly and by building real tile URLs through
 * TileUrlBuilder. Most tests feed text through apply, which passes the name "sources.json" so
 * problem messages can be matched by their "file:line:" prefix. A SourceOverrideResult carries the
 * edited templates, the number of entries applied and a list of problem strings. Bad entries are
 * reported and skipped while good ones still apply. The last test goes through the config folder
 * chosen by KORVANE_HOME and loadSourceOverrides.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "config/app_folders.h"
#include "config/source_overrides.h"
#include "download/tile_url_builder.h"

namespace korvane {
namespace {

// Starts each case from the built-in catalogue, so untouched entries can afterwards be compared
// with builtInSourceTemplates().
SourceOverrideResult apply(const char* json) {
    return applySourceOverrides(builtInSourceTemplates(), QByteArray(json), "sources.json");
}

TEST(SourceOverrides, ReplacesHostAndTemplateOfOneSource) {
    // Both entries apply: the first replaces host, path and scheme of ordinal 44, the second only
    // the host of ordinal 30, which keeps its built-in path and plain http.
    const SourceOverrideResult result = apply(R"([
  {"ordinal": 44, "host": "{s}.tiles.example.org:8080", "template": "/osm/%d/%d/%d.png", "https": true},
  {"ordinal": 30, "host": "arcgis.example.org"}
])");
    EXPECT_TRUE(result.problems.empty());
    EXPECT_EQ(result.applied, 2);

    UrlSettings settings;
    SeededServerRandom random(1);
    const TileUrlBuilder builder(result.templates);
    // The tile is given as {x, y, z}: the overriding path /osm/%d/%d/%d.png comes out as
    // 10/843/388, so its three placeholders are filled in z, x, y order.
    const std::string osm = builder.build({843, 388, 10}, MapType::OsmRoadMap, settings, random).main;
    // {s} becomes a server letter picked through the seeded random, so either b or c is accepted
    // rather than pinning one pick.
    EXPECT_TRUE(osm == "https://b.tiles.example.org:8080/osm/10/843/388.png" ||
                osm == "https://c.tiles.example.org:8080/osm/10/843/388.png")
        << osm;
    // Only this entry's host changed: the built-in path still orders the tile as z/y/x, and with
    // no "https" key the scheme stays http.
    EXPECT_EQ(
        builder.build({843, 388, 10}, MapType::ArcGIS_Community, settings, random).main,
        "http://arcgis.example.org/ArcGIS/rest/services/ChinaOnlineCommunity/MapServer/tile/10/388/843");
    // Untouched sources keep the catalogue's templates.
    EXPECT_EQ(result.templates[5].host, builtInSourceTemplates()[5].host);
}

TEST(SourceOverrides, ShipXYOverlayHostOverrideReachesTheLabelLayer) {
    // overlayHost replaces only the host of a source's second, overlay layer; the main host is
    // left alone, as the ShipXY main URL below shows.
    const SourceOverrideResult result = apply(R"([
  {"ordinal": 43, "overlayHost": "127.0.0.1:8089"},
  {"ordinal": 7, "overlayHost": "ann{s}.example.org"}
])");
    ASSERT_TRUE(result.problems.empty()) << result.problems[0];
    UrlSettings settings;
    // The service code is not part of any template; the builder takes it from UrlSettings into the
    // scode parameter of the overlay URL.
    settings.shipXYServiceCode = "12345678";
    SeededServerRandom random(1);
    const TileUrlBuilder builder(result.templates);
    const TileUrls ship = builder.build({843, 388, 10}, MapType::ShipXY, settings, random);
    EXPECT_EQ(ship.main, "http://m12.shipxy.com/tile.c?l=Na&m=o&z=10&x=843&y=388");
    EXPECT_EQ(ship.overlay, "http://127.0.0.1:8089/r2/sp.dll?cmd=112&scode=12345678&z=10&x=843&y=388");
    const std::string annotation =
        builder.build({843, 388, 10}, MapType::GoogleSatellite_EN, settings, random).overlay;
    // {s} in the overlay host expands to a server number, so only the text before it and the fixed
    // text after it are checked.
    EXPECT_TRUE(annotation.starts_with("http://ann") &&
                annotation.find(".example.org/DataServer?T=cia_w&x=843&y=388&l=10") != std::string::npos)
        << annotation;
}

TEST(SourceOverrides, OverlayHostOnlyWhereTheLabelLayerHasOne) {
    // All three are rejected: ordinal 44 has no overlay host to replace, ordinal 43's overlay host
    // takes no {s} server number, and a host with a space is refused.
    const SourceOverrideResult result = apply(R"([
  {"ordinal": 44, "overlayHost": "labels.example.org"},
  {"ordinal": 43, "overlayHost": "{s}.shipxy.example.org"},
  {"ordinal": 43, "overlayHost": "bad host"}
])");
    ASSERT_EQ(result.problems.size(), 3u);
    EXPECT_NE(result.problems[0].find("no overlay host"), std::string::npos) << result.problems[0];
    EXPECT_NE(result.problems[1].find("no server number"), std::string::npos) << result.problems[1];
    // With every entry rejected, ordinal 43 keeps its built-in overlay host.
    EXPECT_EQ(result.templates[43].overlayHost, "m12.shipxy.com");
}

TEST(SourceOverrides, ReportsBadEntriesWithTheirLineAndKeepsTheRest) {
    const SourceOverrideResult result = apply(R"([
  {"ordinal": 63, "host": "a.example.org"},
  {"ordinal": 44, "template": "/%d/%d.png"},
  {"ordinal": 30, "host": "{s}.example.org"},
  {"ordinal": 31, "host": "bad host/path"},
  {"ordinal": 32, "hots": "typo.example.org"},
  {"ordinal": 33},
  "not an object",
  {"ordinal": 34, "host": "good.example.org"},
  {"ordinal": 34, "host": "twice.example.org"}
])");
    // Eight problems for nine entries: the second entry for ordinal 34 is itself reported, and the
    // earlier one stays in force.
    ASSERT_EQ(result.problems.size(), 8u);
    const char* expectedStarts[] = {
        "sources.json:2:", "sources.json:3:", "sources.json:4:", "sources.json:5:",
        "sources.json:6:", "sources.json:7:", "sources.json:8:", "sources.json:10:"};
    for (std::size_t i = 0; i < 8; ++i) {
        // rfind(prefix, 0) == 0 checks that the message starts with the file name and the JSON
        // line number.
        EXPECT_EQ(result.problems[i].rfind(expectedStarts[i], 0), 0u) << result.problems[i];
    }
    // A template with too few placeholders is answered with the %d%d%d pattern it has to keep.
    EXPECT_NE(result.problems[1].find("%d%d%d"), std::string::npos) << "names the placeholders to keep";
    EXPECT_EQ(result.applied, 1);
    EXPECT_EQ(result.templates[34].host, "good.example.org");
    // The rejected two-placeholder template leaves ordinal 44's path as built in.
    EXPECT_EQ(result.templates[44].path, builtInSourceTemplates()[44].path);
}

// Only the built-in conversions may appear in a template: anything else would reach the
// URL builder's formatting or make an invalid URL.
TEST(SourceOverrides, TemplatesWithOtherConversionsAreRejected) {
    // Each breaks the plain-%d rule in its own way: %n, %x, a trailing lone %, a width in %5d,
    // percent-encoding such as %2F, and a %% escape.
    const char* const bad[] = {
        "/osm/%d/%d/%d.png%n", "/osm/%d/%x/%d.png",       "/osm/%d/%d/%d.png?a=%",
        "/osm/%d/%d/%5d.png",  "/osm/%d/%d/%d.png?q=%2F", "/osm%%/%d/%d/%d.png",
    };
    for (const char* path : bad) {
        SCOPED_TRACE(path);
        // QString::arg inserts the path text as it is, so every % sign reaches the JSON parser
        // unchanged.
        const QByteArray json = QString(R"([{"ordinal": 44, "template": "%1"}])").arg(path).toUtf8();
        const SourceOverrideResult result = apply(json.constData());
        ASSERT_EQ(result.problems.size(), 1u);
        EXPECT_NE(result.problems[0].find("%d%d%d"), std::string::npos) << result.problems[0];
        EXPECT_EQ(result.templates[44].path, builtInSourceTemplates()[44].path);
    }
    // Literal text after the three placeholders, with no other %, is accepted.
    EXPECT_TRUE(apply(R"([{"ordinal": 44, "template": "/osm/%d/%d/%d.png?v=2"}])").problems.empty());
}

TEST(SourceOverrides, BrokenFileIsReportedAndIgnored) {
    const SourceOverrideResult invalid = apply("[\n  {\"ordinal\": 1,,}\n]");
    ASSERT_EQ(invalid.problems.size(), 1u);
    EXPECT_EQ(invalid.problems[0].rfind("sources.json:2:", 0), 0u) << invalid.problems[0];
    EXPECT_EQ(invalid.applied, 0);

    // A top-level object instead of an array is one problem; an empty array is neither a problem
    // nor an edit.
    EXPECT_EQ(apply("{\"ordinal\": 1}").problems.size(), 1u);
    EXPECT_TRUE(apply("[]").problems.empty());
}

TEST(SourceOverrides, LoadsFromTheConfigFolder) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    // Pointing KORVANE_HOME at the temporary directory makes AppFolders resolve inside it, as the
    // following check confirms.
    qputenv("KORVANE_HOME", home.path().toUtf8());
    EXPECT_EQ(AppFolders::sourcesFile(), home.path() + "/config/sources.json");

    // No file: the catalogue as it is, silently.
    SourceOverrideResult result = loadSourceOverrides(builtInSourceTemplates(), AppFolders::sourcesFile());
    EXPECT_TRUE(result.problems.empty());
    EXPECT_EQ(result.applied, 0);

    // mkpath creates the config folder, which does not yet exist in a fresh temporary home, before
    // the file can be opened for writing.
    ASSERT_TRUE(QDir().mkpath(AppFolders::configDir()));
    QFile file(AppFolders::sourcesFile());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"([{"ordinal": 36, "host": "imagery.example.org"}])");
    file.close();
    result = loadSourceOverrides(builtInSourceTemplates(), AppFolders::sourcesFile());
    EXPECT_TRUE(result.problems.empty());
    EXPECT_EQ(result.templates[36].host, "imagery.example.org");
}

}  // namespace
}  // namespace korvane
