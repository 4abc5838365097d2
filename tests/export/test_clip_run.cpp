/*
 * Tests clipping a raster along a cut line. The first tests cover the helpers that size the GDAL
 * cache and build the gdalwarp and gdal_translate argument lists. The rest run ClipRun end to end
 * and drive the "clip" command line. The end-to-end tests build a one-colour GeoTIFF with
 * gdal_create and a GeoJSON triangle inside a fresh temporary folder whose name holds quotes and a
 * space, so every path must reach the GDAL programs as one argument. Each run is then judged by
 * its output name, by pixel values read back with gdallocationinfo, and by the temporary folder
 * being empty afterwards, whether the clip succeeds, fails or is cancelled.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include "cli/cli.h"
#include "export/clip_run.h"
#include "support/cli_runner.h"

namespace korvane {
namespace {

// The rows pin the edges. 320 MiB free gives exactly 128, which is 40%, while 317 MiB, whose 40%
// would be 126.8, falls back to 64. Both 960 MiB and 64000 MiB give 384.
TEST(ClipCommands, CacheIsFortyPercentOfFreeMemoryWithinBounds) {
    constexpr std::uint64_t kMiB = 1 << 20;
    const std::pair<std::uint64_t, int> cases[] = {
        {0, 64},           {317 * kMiB, 64},  {320 * kMiB, 128},
        {500 * kMiB, 200}, {960 * kMiB, 384}, {64000 * kMiB, 384},
    };
    for (const auto& [freeBytes, cache] : cases) {
        // The free amount in MiB labels a failing row.
        EXPECT_EQ(clipCacheMiB(freeBytes), cache) << freeBytes / kMiB << " MiB free";
    }
}

// Each file name must stay a single list entry, with no shell quoting added, even when it holds
// quotes, spaces or a part starting with a dash.
TEST(ClipCommands, ArgumentListsKeepFileNamesWhole) {
    ClipOptions options;
    options.imageFile = "/maps/my \"maps\"/a b.tif";
    options.cutlineFile = "/lines/-boundary.json";
    options.transparent = false;
    options.red = 255;
    options.green = 0;
    options.blue = 16;
    // The output keeps the image's folder and puts a prefix in front of the base name only.
    EXPECT_EQ(clipOutputFileName(options.imageFile), "/maps/my \"maps\"/裁剪_a b.tif");
    // The cache size is passed twice, as GDAL_CACHEMAX and as -wm. An opaque clip passes the
    // background colour as one "-dstnodata" argument, "255 0 16" from red 255, green 0, blue 16.
    // The source image and then the temporary output come last.
    EXPECT_EQ(clipWarpCommand(options, "/tmp/X.tif", 200),
              (ProcessCommand{"gdalwarp",
                              {"--config", "GDAL_CACHEMAX", "200", "-wm", "200", "-overwrite", "-dstnodata",
                               "255 0 16", "-crop_to_cutline", "-cutline", "/lines/-boundary.json",
                               "/maps/my \"maps\"/a b.tif", "/tmp/X.tif"}}));
    options.transparent = true;
    // The five leading entries are the two cache settings; with transparency on, "-dstalpha" takes
    // the place of "-dstnodata" and its colour.
    EXPECT_EQ(clipWarpCommand(options, "/tmp/X.tif", 64).arguments.mid(5, 3),
              (QStringList{"-overwrite", "-dstalpha", "-crop_to_cutline"}));

    // The second step copies the temporary file to the final name with LZW compression and the
    // same cache setting.
    const QStringList small = {"/tmp/X.tif", "/maps/裁剪_a.tif", "-co", "compress=lzw",
                               "--config",   "GDAL_CACHEMAX",    "64"};
    const QStringList big = {"/tmp/X.tif", "/maps/裁剪_a.tif", "-co", "compress=lzw", "-co", "BIGTIFF=YES",
                             "--config",   "GDAL_CACHEMAX",    "64"};
    // kBigTiffBytes is the threshold: one byte below it gives no BIGTIFF option, and at it "-co
    // BIGTIFF=YES" is inserted before the cache setting.
    EXPECT_EQ(clipTranslateCommand("/tmp/X.tif", "/maps/裁剪_a.tif", 64, kBigTiffBytes - 1),
              (ProcessCommand{"gdal_translate", small}));
    EXPECT_EQ(clipTranslateCommand("/tmp/X.tif", "/maps/裁剪_a.tif", 64, kBigTiffBytes),
              (ProcessCommand{"gdal_translate", big}));
}

// Runs a GDAL program of the test; returns its standard output.
QString gdal(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    // The process gets up to 60 s; a timeout counts as a failure like a non-zero exit, and its
    // standard error is shown.
    const bool done = process.waitForFinished(60000);
    EXPECT_TRUE(done && process.exitCode() == 0)
        << program.toStdString() << ": " << process.readAllStandardError().toStdString();
    // Trimmed, so a single value compares without its line end.
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// A 64 x 64 GeoTIFF of one colour (200, 100, 50) covering 10..11 east, 19..20 north, cut along
// a triangle whose lower right half lies outside.
class ClipRunTest : public ::testing::Test {
protected:
    // QTemporaryDir creates a new folder for each test, so runs never see one another's files.
    void SetUp() override {
        // The double quote, single quote and space in the folder name test argument passing all
        // the way through.
        m_folder = m_dir.path() + "/my \"maps' folder";
        m_temp = m_dir.path() + "/temp";
        ASSERT_TRUE(QDir().mkpath(m_folder));
        ASSERT_TRUE(QDir().mkpath(m_temp));
        m_image = m_folder + "/a b.tif";
        m_cutline = m_folder + "/cut line.json";
        // Three Byte bands burned to 200, 100 and 50 over 64 pixels per degree, with the
        // upper-left corner at (10, 20) and the lower-right corner at (11, 19).
        gdal("gdal_create", {"-of",       "GTiff",   "-outsize", "64",    "64",  "-bands", "3",    "-ot",
                             "Byte",      "-burn",   "200",      "-burn", "100", "-burn",  "50",   "-a_srs",
                             "EPSG:4326", "-a_ullr", "10",       "20",    "11",  "19",     m_image});
        QFile line(m_cutline);
        ASSERT_TRUE(line.open(QIODevice::WriteOnly));
        // The triangle's right angle is at the upper left (10.1, 19.9). Its long side runs from
        // (10.9, 19.9) down to (10.1, 19.1), so everything below and right of that side is
        // outside.
        line.write(R"({"type":"FeatureCollection","features":[{"type":"Feature","properties":{},)"
                   R"("geometry":{"type":"Polygon","coordinates":)"
                   R"([[[10.1,19.9],[10.9,19.9],[10.1,19.1],[10.1,19.9]]]}}]})");
    }

    // The other fields keep their defaults; the first run test shows those defaults yield a
    // fourth, alpha band.
    ClipOptions options() const {
        ClipOptions o;
        o.imageFile = m_image;
        o.cutlineFile = m_cutline;
        o.tempFolder = m_temp;
        return o;
    }

    // Band values of one pixel of the output, space-separated.
    QString pixel(const QString& file, int x, int y) const {
        // gdallocationinfo with -valonly prints one band value per line; joining them gives one
        // comparable string.
        return gdal("gdallocationinfo", {"-valonly", file, QString::number(x), QString::number(y)})
            .replace('\n', ' ');
    }

    QTemporaryDir m_dir;
    QString m_folder;
    QString m_temp;
    QString m_image;
    QString m_cutline;
};

TEST_F(ClipRunTest, TransparentOutsideTheCutLine) {
    ClipRun clip(options());
    QStringList lines;
    // The callback collects every progress line the run reports.
    const QString output = clip.run([&](const QString& line) { lines << line; });
    EXPECT_EQ(output, m_folder + "/裁剪_a b.tif");
    ASSERT_TRUE(QFileInfo::exists(output));
    EXPECT_TRUE(lines.join('\n').contains("100 - done")) << lines.join('\n').toStdString();
    // Cropped to the triangle's box (0.8 degree = 51 pixels); the upper left is inside.
    EXPECT_EQ(pixel(output, 3, 3), "200 100 50 255");
    // In the 51-pixel crop the long side joins (51, 0) and (0, 51); at (48, 48) the sum is 96,
    // outside it, so alpha is 0.
    EXPECT_TRUE(pixel(output, 48, 48).endsWith(" 0"));
    // The intermediate warp output in the temporary folder must be gone after a successful run.
    EXPECT_TRUE(QDir(m_temp).isEmpty());
}

TEST_F(ClipRunTest, BackgroundColourIsNoDataOutsideTheCutLine) {
    ClipOptions o = options();
    o.transparent = false;  // white
    const QString output = ClipRun(o).run({});
    EXPECT_EQ(pixel(output, 3, 3), "200 100 50");
    // Outside the cut line the pixels take the background colour, and 131 checks that the same
    // value is recorded as NoData.
    EXPECT_EQ(pixel(output, 48, 48), "255 255 255");
    EXPECT_TRUE(gdal("gdalinfo", {output}).contains("NoData Value=255"));
    EXPECT_TRUE(QDir(m_temp).isEmpty());
}

// A cut line that is not GeoJSON makes gdalwarp fail. The ClipError must name that step, and
// neither the final file nor the temporary file may remain.
TEST_F(ClipRunTest, FailedClipLeavesNothingAndSaysWhy) {
    QFile bad(m_folder + "/bad.json");
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("not a boundary");
    bad.close();
    ClipOptions o = options();
    o.cutlineFile = bad.fileName();
    try {
        ClipRun(o).run({});
        ADD_FAILURE() << "a broken cut line was accepted";
    } catch (const ClipError& e) {
        EXPECT_NE(std::string(e.what()).find("gdalwarp failed"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(QFileInfo::exists(clipOutputFileName(m_image)));
    EXPECT_TRUE(QDir(m_temp).isEmpty());

    // A cut line file that does not exist also ends in ClipError.
    o.cutlineFile = m_folder + "/missing.json";
    EXPECT_THROW(ClipRun(o).run({}), ClipError);
}

TEST_F(ClipRunTest, CancelledClipLeavesNothing) {
    ClipRun clip(options());
    // Cancelling before run() is enough: run() throws ClipCancelled and leaves no files.
    clip.cancel();
    EXPECT_THROW(clip.run({}), ClipCancelled);
    EXPECT_FALSE(QFileInfo::exists(clipOutputFileName(m_image)));
    EXPECT_TRUE(QDir(m_temp).isEmpty());
}

using cli::testing::CliRun;

TEST_F(ClipRunTest, CommandLinePrintsTheOutputOrFails) {
    const std::string image = m_image.toStdString();
    const std::string cutline = m_cutline.toStdString();
    // "#FF0010" is parsed as hex red 255, green 0, blue 16; 172 finds exactly that colour outside
    // the triangle.
    const CliRun ok =
        cli::testing::run({"clip", "--image", image, "--cutline", cutline, "--background", "#FF0010"});
    EXPECT_EQ(ok.status, cli::kExitOk) << ok.err;
    // On success the only standard output is the output path and a newline.
    EXPECT_EQ(ok.out, clipOutputFileName(m_image).toStdString() + "\n");
    EXPECT_EQ(pixel(clipOutputFileName(m_image), 48, 48), "255 0 16");

    // Passing the TIFF as the cut line gets past argument checking but fails in gdalwarp, which
    // yields kExitFailure rather than a usage error.
    const CliRun failed = cli::testing::run({"clip", "--image", image, "--cutline", image});
    EXPECT_EQ(failed.status, cli::kExitFailure);
    EXPECT_NE(failed.err.find("gdalwarp failed"), std::string::npos) << failed.err;

    // Each row is a usage error. The rows are a missing --cutline, --transparent combined with
    // --background, a colour without '#', a colour with a non-hex digit, a missing image and a
    // stray argument.
    const std::vector<std::vector<std::string>> bad = {
        {"clip", "--image", image},
        {"clip", "--image", image, "--cutline", cutline, "--transparent", "--background", "#FFFFFF"},
        {"clip", "--image", image, "--cutline", cutline, "--background", "FFFFFF"},
        {"clip", "--image", image, "--cutline", cutline, "--background", "#FFFFFG"},
        {"clip", "--image", image + ".missing", "--cutline", cutline},
        {"clip", "--image", image, "--cutline", cutline, "extra"},
    };
    for (const auto& args : bad) {
        const CliRun result = cli::testing::run(args);
        EXPECT_EQ(result.status, cli::kExitUsage) << args.back();
        // A usage error is reported as exactly one line on standard error.
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    }
}

}  // namespace
}  // namespace korvane
