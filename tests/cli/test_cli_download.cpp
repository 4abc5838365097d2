/*
 * Tests the download command against a fake tile server, reached through --proxy in most tests,
 * and checks exit statuses, report text, request counts and the tile files on disk. Most tests
 * call the CLI in process through runCli or run; the rest start a child korvane-cli process.
 * CliDownloadTest gives each test its own output folder and server and builds the task arguments.
 * CliDownloadProcessTest adds a home folder of its own for child runs. A run with --task loads a
 * task that an earlier newTask run saved through ProfileStore, so any test that reruns a task must
 * create it first.
 */
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include "cli/cli.h"
#include "config/profile_store.h"
#include "config/profile_text.h"
#include "core/area.h"
#include "download/download_job.h"
#include "download/image_check.h"
#include "download/tile_downloader.h"
#include "io/tile_cache_layout.h"
#include "support/cli_runner.h"
#include "support/fake_tile_proxy.h"

namespace korvane::cli {
namespace {

using testing::CliRun;
using testing::joined;
using testing::run;

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testutil::FakeAnswer;
using testutil::FakeRequest;
using testutil::FakeTileProxy;
using testutil::tinyPng;

// The box that every new task downloads, passed to --area. tilesAt cuts the same string into
// tiles, so the expected files are the ones the command fetched.
const std::string kArea = "110.56641,25.41847,109.93469,25.02091";
const MapType kMap = MapType::GoogleRoadMap;  // ordinal 5, PNG tiles, one layer

// Reads the whole file as bytes. A missing or unreadable file gives an empty string, so a
// comparison with tinyPng() fails instead of throwing.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The tiles of kArea at the given zoom levels, in download order.
std::vector<Tile> tilesAt(const std::string& zooms) {
    // count is an out argument that calculateTileBounds fills. The list itself comes from tilesOf
    // on the returned bounds.
    std::int64_t count = 0;
    return testutil::tilesOf(calculateTileBounds(strToZoomLevelArray(QString::fromStdString(zooms)),
                                                 strToArray(kArea), Tiling::WebMercator, count));
}

// The part of a proxied request that names the tile, without the server's host name (which
// changes between attempts).
std::string tileOfRequest(const FakeRequest& request) {
    const auto pathStart = request.target.find('/', request.target.find("://") + 3);
    return request.target.substr(pathStart);
}

// Every test downloads into its own folder through its own fake server. (Each makes
// requests: a fake server destroyed before it got to listen would wait for ever.)
class CliDownloadTest : public ::testing::Test {
protected:
    // Options every download of these tests takes: the folder, the server, no waiting.
    std::vector<std::string> common() const {
        return {"--out", output.path().toStdString(), "--proxy", proxy.hostAndPort(),
                "--set", "DownloadDelay=0",           "--set",   "FailedTryTimes=2"};
    }
    // Builds the arguments that create and save a new task named name over kArea at zooms (a comma
    // list such as "12,13"), then appends common(). Later --task runs load the saved task.
    std::vector<std::string> newTask(const std::string& name, const std::string& zooms) const {
        std::vector<std::string> args = {"download", "--map", "5",      "--area", kArea,
                                         "--zooms",  zooms,   "--name", name};
        const std::vector<std::string> rest = common();
        args.insert(args.end(), rest.begin(), rest.end());
        return args;
    }

    // The file where the command stores a tile of kMap's main layer under the test's folder. The
    // download tests check this path for each tile.
    std::string tilePath(const Tile& tile) const {
        return tileFilePath(mainLayerFolder(output.path().toStdString(), kMap), tile, 0, ".png");
    }

    // The default --out of every newTask run. The folder and its files are removed when the
    // fixture is destroyed.
    QTemporaryDir output;
    FakeTileProxy proxy;
};

// Each row is one mistake: a missing or extra argument, a bad map, area, zoom or name, a task that
// does not exist, or a bad thread count, proxy, folder or --set entry.
TEST(CliDownload, BadInputIsOneLineOnStderrAndExitTwo) {
    const std::vector<std::string> rows[] = {
        {"download"},
        {"download", "extra"},
        {"download", "--task", "cli-dl-bad", "--map", "5"},
        {"download", "--map", "5", "--area", kArea, "--zooms", "10"},
        {"download", "--map", "51", "--area", kArea, "--zooms", "10", "--name", "cli-dl-bad"},
        {"download", "--map", "mtBaidu3D", "--area", kArea, "--zooms", "10", "--name", "cli-dl-bad"},
        {"download", "--map", "5", "--area", "110.5,abc", "--zooms", "10", "--name", "cli-dl-bad"},
        {"download", "--map", "5", "--area", "0,25,110,0", "--zooms", "10", "--name", "cli-dl-bad"},
        {"download", "--map", "5", "--area", kArea, "--zooms", "22", "--name", "cli-dl-bad"},
        {"download", "--map", "40", "--area", kArea, "--zooms", "0,1", "--name", "cli-dl-bad"},
        {"download", "--map", "5", "--area", kArea, "--zooms", "10", "--name", "../escape"},
        {"download", "--map", "5", "--area", kArea, "--zooms", "10", "--name", ""},
        {"download", "--task", "cli-dl-no-such-task"},
        {"download", "--task", "/no/such/file.vpx"},
        {"download", "--task", "cli-dl-bad", "--threads", "0"},
        {"download", "--task", "cli-dl-bad", "--threads", "81"},
        {"download", "--task", "cli-dl-bad", "--threads", "many"},
        {"download", "--task", "cli-dl-bad", "--proxy", "localhost"},
        {"download", "--task", "cli-dl-bad", "--proxy", "localhost:70000"},
        {"download", "--task", "cli-dl-bad", "--out", ""},
        {"download", "--map", "5", "--area", kArea, "--zooms", "10", "--name", "cli-dl-bad", "--set",
         "NoSuchKey=1"},
        {"download", "--map", "5", "--area", kArea, "--zooms", "10", "--name", "cli-dl-bad", "--set",
         "MaxThread=x"},
    };
    // A usage error must print nothing on stdout and exactly one newline-terminated line on
    // stderr.
    for (const auto& args : rows) {
        SCOPED_TRACE(joined(args));
        std::ostringstream out;
        std::ostringstream err;
        EXPECT_EQ(runCli(args, out, err), kExitUsage);
        EXPECT_EQ(out.str(), "");
        const std::string errors = err.str();
        EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
    }
    // No row, even one with a complete new-task form, may leave a saved task named cli-dl-bad
    // behind.
    EXPECT_FALSE(QFileInfo::exists(ProfileStore().fileName("cli-dl-bad")));
}

TEST_F(CliDownloadTest, DownloadsEveryTileOnceAndARepeatedRunRequestsNothing) {
    const std::vector<Tile> tiles = tilesAt("10");
    // Six tiles cover kArea at zoom 10. The expected size and the request count below both rest on
    // that number.
    ASSERT_EQ(tiles.size(), 6u);
    const CliRun first = run(newTask("cli-dl-small", "10"));
    ASSERT_EQ(first.status, kExitOk) << first.err;
    EXPECT_EQ(first.err, "");
    // The reported size is the total of the six stored files, each tinyPng().size() bytes,
    // followed by B.
    const std::string size = std::to_string(6 * tinyPng().size()) + "B";
    // rfind(prefix, 0) == 0 checks that the report starts with prefix. The check stops before the
    // elapsed time, which varies from run to run.
    EXPECT_EQ(first.out.rfind("已成功下载 6 张瓦片。\n\n文件大小为 " + size + "，下载共耗时 ", 0), 0u)
        << first.out;
    // The window's question is no question here: the report says what to run instead.
    EXPECT_TRUE(
        first.out.ends_with(" 张/s \n\n拼接地图：korvane-cli merge --task cli-dl-small --format tif；"
                            "导出地图：korvane-cli export --task cli-dl-small --format mbtiles\n"))
        << first.out;
    EXPECT_EQ(first.out.find("现在是否需要拼接或者导出地图"), std::string::npos) << first.out;
    // No carriage return may appear anywhere, so every line of the report ends with a plain
    // newline.
    EXPECT_EQ(first.out.find('\r'), std::string::npos);
    // One request per tile: no tile is asked for twice.
    EXPECT_EQ(proxy.requestCount(), 6);
    for (const Tile& tile : tiles) {
        EXPECT_EQ(readFile(tilePath(tile)), tinyPng()) << tilePath(tile);
    }
    const QString file = ProfileStore().fileName("cli-dl-small");
    const TaskProfile profiles = ProfileStore::load(file);
    EXPECT_EQ(profiles.mapTypeIndex(), 5);
    EXPECT_EQ(profiles.directory(), output.path());
    // The saved task records the map ordinal, the folder given with --out, and the zoom-10 tile
    // bounds in tileBoundsToStr form.
    EXPECT_EQ(tileBoundsToStr(profiles.tileBounds()), "10,437,438,824,826");

    // Again by name and by file: the tiles are in the folder.
    for (const std::string& task : {std::string("cli-dl-small"), file.toStdString()}) {
        // --task takes either the saved name or the profile's file path. common() adds the same
        // folder and proxy as the first run.
        std::vector<std::string> args = {"download", "--task", task, "--merge", "tif"};
        const std::vector<std::string> rest = common();
        args.insert(args.end(), rest.begin(), rest.end());
        const CliRun again = run(args);
        ASSERT_EQ(again.status, kExitOk) << again.err;
        EXPECT_EQ(again.out.rfind("已成功下载 6 张瓦片。\n", 0), 0u) << again.out;
        EXPECT_EQ(again.err, "");
        // --merge runs the merge on the task afterwards and prints the image it wrote.
        const std::size_t image = again.out.rfind(".tif\n");
        ASSERT_NE(image, std::string::npos) << again.out;
        // Walks back from the ".tif" to the start of its line, and the substring ends after the
        // four characters of ".tif". For example, "...\n/x/a.tif\n" gives "/x/a.tif".
        const std::size_t start = again.out.rfind('\n', image - 1) + 1;
        EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(again.out.substr(start, image + 4 - start))));
        // The count stays at six after both reruns, so nothing was fetched again.
        EXPECT_EQ(proxy.requestCount(), 6) << task;
    }
}

TEST_F(CliDownloadTest, TilesMissingOnTheServerPassButOtherFailuresExitOne) {
    // Each row sets how the server answers one chosen tile, then gives the exit status, the start
    // of stdout and the whole stderr text the run must produce.
    const struct {
        FakeAnswer answer;  // for one tile, every time
        int exitStatus;
        std::string out;  // the report's beginning
        std::string err;
    } rows[] = {
        {FakeAnswer::error(404, "<html>no</html>"), kExitOk,
         "已成功下载 5 张切片，其中 1 张瓦片服务器上不存在。\n文件大小为 ", ""},
        {FakeAnswer::image(tinyPng()).broken(), kExitFailure,
         "已成功下载 5 张瓦片，还有 1 张需要下载，请重新下载一次。\n文件大小为 ",
         "korvane-cli download: 1 tiles failed; run the same command again to fetch them\n"},
        // Refused every time: another run would not get it either.
        {FakeAnswer::error(500, "<html>no</html>"), kExitFailure,
         "已成功下载 5 张瓦片，服务器拒绝提供 1 张瓦片（HTTP "
         "500），重新下载也无法获得，请检查地图源或稍后再试。\n"
         "文件大小为 ",
         "korvane-cli download: 1 tiles failed; the server refuses them, another run would not get them\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.out);
        QTemporaryDir folder;
        // The first tile requested becomes the failing one. With --threads 1 the requests come one
        // at a time, so the same tile fails on every retry.
        std::optional<std::string> failing;
        proxy.setPlan([&failing, &row](const FakeRequest& request) {
            if (!failing) {
                failing = tileOfRequest(request);
            }
            // Each request for the chosen tile gets the row's answer again, so the retries allowed
            // by FailedTryTimes=2 cannot succeed. Every other tile gets a good image.
            return tileOfRequest(request) == *failing ? row.answer : FakeAnswer::image(tinyPng());
        });
        std::vector<std::string> args = newTask("cli-dl-failing", "10");
        // Appends a second --out that names a folder of this row's own, plus a single worker
        // thread.
        args.insert(args.end(), {"--out", folder.path().toStdString(), "--threads", "1"});
        const CliRun result = run(args);
        EXPECT_EQ(result.status, row.exitStatus);
        // A 404 is counted as a tile the server lacks and passes. A broken image asks for another
        // run. A 500 is reported as refused, so another run would not help.
        EXPECT_EQ(result.out.rfind(row.out, 0), 0u) << result.out;
        EXPECT_EQ(result.err, row.err);
    }
}

// A folder where no tile can be stored (a file stands where the map's folder goes, which
// stops root too): the download gives up early, and the report and the error line count
// every tile that is not on disk, not only the few that were tried.
TEST_F(CliDownloadTest, ADownloadThatCannotStoreTilesCountsEveryTileStillToDownload) {
    // The tile total for zooms 12 and 13 must exceed four times kLocalFailureLimit, so an early
    // stop shows up as far fewer requests than tiles.
    const std::size_t count = tilesAt("12,13").size();
    ASSERT_GT(count, 4u * kLocalFailureLimit);
    const fs::path base = output.path().toStdString();
    // The first path component of the main layer folder, relative to base. The file written there
    // takes that name, so no directory can be created below it.
    const fs::path layer = fs::relative(mainLayerFolder(base.string(), kMap), base);
    std::ofstream(base / *layer.begin()) << "a file, not a folder";
    std::vector<std::string> args = newTask("cli-dl-unwritable", "12,13");
    args.insert(args.end(), {"--threads", "2"});
    const CliRun result = run(args);
    EXPECT_EQ(result.status, kExitFailure);
    // Fewer than half as many requests as tiles shows that the run gave up instead of trying every
    // tile.
    EXPECT_LT(proxy.requestCount(), static_cast<int>(count) / 2) << "stopped early";
    // Both the report and the stderr line must give the full tile count, with zero downloaded.
    const std::string again = "还有 " + std::to_string(count) + " 张需要下载，请重新下载一次。";
    EXPECT_NE(result.out.find("已成功下载 0 张瓦片，" + again), std::string::npos) << result.out;
    EXPECT_EQ(
        result.err.rfind("korvane-cli download: " + std::to_string(count) + " tiles are not stored; ", 0), 0u)
        << result.err;
    // Exactly one line on stderr, however many tiles could not be stored.
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
}

// A saved task downloads into its own folder, where an earlier run left its tiles, unless
// --out names another for that run; the task file is left exactly as it was, so later runs
// (and merges) go on reading the task's own folder.
TEST_F(CliDownloadTest, ASavedTaskDownloadsIntoItsOwnFolder) {
    const std::vector<Tile> tiles = tilesAt("10");
    // Creates the task and fills output with six requests, as in the first test.
    ASSERT_EQ(run(newTask("cli-dl-own-folder", "10")).status, kExitOk);
    ASSERT_EQ(proxy.requestCount(), 6);
    fs::remove(tilePath(tiles.back()));  // a partial download

    // No --out here, so the run must use the folder saved in the task, where only the removed tile
    // is missing.
    const CliRun rerun = run({"download", "--task", "cli-dl-own-folder", "--proxy", proxy.hostAndPort(),
                              "--set", "DownloadDelay=0"});
    ASSERT_EQ(rerun.status, kExitOk) << rerun.err;
    EXPECT_EQ(proxy.requestCount(), 7) << "only the missing tile is fetched";
    // The report must say that five tiles were on disk and one was downloaded this time.
    EXPECT_NE(rerun.out.find("其中 5 张瓦片本地已有，本次下载 1 张。"), std::string::npos) << rerun.out;
    EXPECT_EQ(readFile(tilePath(tiles.back())), tinyPng());
    const QString file = ProfileStore().fileName("cli-dl-own-folder");
    // The saved folder is still output after the rerun.
    EXPECT_EQ(ProfileStore::load(file).directory(), output.path());
    // The task file's bytes, compared after each --out run below.
    const std::string saved = readFile(file.toStdString());

    QTemporaryDir other;
    for (const std::string merge : {"", "png"}) {
        SCOPED_TRACE(merge);
        // The folder is emptied before each pass, so both passes, with and without --merge, must
        // fetch all six tiles into other.
        QDir(other.path()).removeRecursively();
        std::vector<std::string> args = {"download",
                                         "--task",
                                         "cli-dl-own-folder",
                                         "--out",
                                         other.path().toStdString(),
                                         "--proxy",
                                         proxy.hostAndPort(),
                                         "--set",
                                         "DownloadDelay=0"};
        if (!merge.empty()) {
            args.insert(args.end(), {"--merge", merge});
        }
        const int requests = proxy.requestCount();
        const CliRun elsewhere = run(args);
        ASSERT_EQ(elsewhere.status, kExitOk) << elsewhere.err;
        // Six new requests show that the other folder, not the saved one, was filled.
        EXPECT_EQ(proxy.requestCount(), requests + 6) << "--out wins for this run";
        EXPECT_TRUE(fs::is_regular_file(
            tileFilePath(mainLayerFolder(other.path().toStdString(), kMap), tiles.back(), 0, ".png")));
        // Neither pass may write the other folder or anything else into the task file.
        EXPECT_EQ(readFile(file.toStdString()), saved) << "the task file is unchanged";
    }

    const int requests = proxy.requestCount();
    // Back without --out: the task's own folder already holds every tile, including the refetched
    // one, so no request is made.
    ASSERT_EQ(run({"download", "--task", "cli-dl-own-folder", "--proxy", proxy.hostAndPort()}).status,
              kExitOk);
    EXPECT_EQ(proxy.requestCount(), requests) << "the task's own folder holds every tile";
}

// `download --merge` ends as a download followed by the merge command: the same image, the
// same lines about tiles missing from the cache, and the merge's exit status (3 with a tile
// that the server does not have).
TEST_F(CliDownloadTest, DownloadWithMergeEndsAsDownloadThenMerge) {
    std::optional<std::string> absent;
    // The first tile requested is answered 404 every time. The download passes over it, but the
    // merge counts it as missing.
    proxy.setPlan([&absent](const FakeRequest& request) {
        if (!absent) {
            absent = tileOfRequest(request);
        }
        return tileOfRequest(request) == *absent ? FakeAnswer::error(404, "<html>no</html>")
                                                 : FakeAnswer::image(tinyPng());
    });
    QTemporaryDir together;
    QTemporaryDir apart;
    std::vector<std::string> args = newTask("cli-dl-then-merge", "10");
    // The combined run writes its image into together through the CombineImageOutPutDir setting.
    // The separate merge below writes into apart with --out.
    args.insert(args.end(),
                {"--merge", "png", "--set", "CombineImageOutPutDir=" + together.path().toStdString()});
    const CliRun withMerge = run(args);

    // A plain rerun of the saved task over the same folder and server. It must pass despite the
    // 404 tile before the merge command runs on its own.
    std::vector<std::string> again = {"download", "--task", "cli-dl-then-merge"};
    const std::vector<std::string> rest = common();
    again.insert(again.end(), rest.begin(), rest.end());
    ASSERT_EQ(run(again).status, kExitOk);
    const CliRun merge =
        run({"merge", "--task", "cli-dl-then-merge", "--format", "png", "--out", apart.path().toStdString()});

    // The separate merge exits with the partial status because one tile is missing. The combined
    // run must exit the same way.
    EXPECT_EQ(merge.status, kExitPartial) << merge.err;
    EXPECT_EQ(withMerge.status, merge.status) << withMerge.err;
    // The lines the merge printed: the images (under each run's folder), the missing tiles and
    // the last line, whichever command's name it carries.
    const auto mergeLines = [](const CliRun& result, const std::string& folder) {
        std::vector<std::string> lines;
        std::istringstream out(result.out);
        for (std::string line; std::getline(out, line);) {
            if (line.rfind(folder, 0) == 0) {
                lines.push_back("<out>" + line.substr(folder.size()));
            }
        }
        std::istringstream err(result.err);
        for (std::string line; std::getline(err, line);) {
            for (const std::string command : {"korvane-cli merge: ", "korvane-cli download: "}) {
                if (line.rfind(command, 0) == 0) {
                    lines.push_back(line.substr(command.size()));
                }
            }
        }
        return lines;
    };
    const std::vector<std::string> expected = mergeLines(merge, apart.path().toStdString());
    // The separate merge must give exactly three such lines, and the combined run the same three
    // in the same order.
    ASSERT_EQ(expected.size(), 3u) << merge.out << merge.err;
    EXPECT_EQ(mergeLines(withMerge, together.path().toStdString()), expected)
        << withMerge.out << withMerge.err;
    // Drops the five characters of "<out>", leaving the image path relative to its folder. For
    // example, "<out>/a.png" gives "/a.png".
    const std::string image = expected.front().substr(5);
    // The two images must be equal byte for byte.
    EXPECT_EQ(readFile(together.path().toStdString() + image), readFile(apart.path().toStdString() + image));
}

// --- korvane-cli as a child process -------------------------------------------------------

// A PNG of about 32 KB (a private ancillary chunk before the pixels), so that writing one
// takes long enough for a kill to land in the middle of it.
std::string largePng() {
    const std::string small = tinyPng();
    // The 8 signature bytes plus the IHDR chunk: 4 length, 4 type, 13 data and 4 CRC bytes.
    constexpr std::size_t kSignatureAndHeader = 8 + 25;
    std::string chunk;
    const std::string typed = "prVt" + std::string(32 * 1024, 'k');
    // The length field counts only the data, 32768 bytes, not the four type letters.
    testutil::appendBigEndian32(chunk, static_cast<std::uint32_t>(typed.size() - 4));
    chunk += typed;
    // The CRC covers the type and the data, as PNG requires, so the image stays valid.
    testutil::appendBigEndian32(chunk, testutil::pngCrc32(typed));
    // The new chunk goes after IHDR and before the rest of tinyPng(), so the pixel data follows
    // it.
    return small.substr(0, kSignatureAndHeader) + chunk + small.substr(kSignatureAndHeader);
}

// Adds a home folder of its own, handed to each child through KORVANE_HOME.
class CliDownloadProcessTest : public CliDownloadTest {
protected:
    // Starts korvane-cli with its own home folder and without a keyring.
    void start(QProcess& process, const std::vector<std::string>& args) const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("KORVANE_HOME", home.path());
        environment.insert("KORVANE_NO_KEYRING", "1");
        process.setProcessEnvironment(environment);
        QStringList arguments;
        for (const std::string& arg : args) {
            arguments << QString::fromStdString(arg);
        }
        // KORVANE_CLI_PATH names the korvane-cli executable that the children run.
        process.start(KORVANE_CLI_PATH, arguments);
        ASSERT_TRUE(process.waitForStarted(10'000)) << process.errorString().toStdString();
    }

    QTemporaryDir home;
};

TEST_F(CliDownloadProcessTest, AKilledDownloadLeavesOnlyCompleteTilesAndARerunFinishesIt) {
    const std::vector<Tile> tiles = tilesAt("12,13");
    // More than 200 tiles, so a kill after 60 requests lands well before the end.
    ASSERT_GT(tiles.size(), 200u);
    const std::string image = largePng();
    // Every tile is the large image, answered after a 10 ms delay, so the four workers still have
    // tiles in progress when the kill comes.
    proxy.setDefaultAnswer(FakeAnswer::image(image).slow(10ms));
    std::vector<std::string> args = newTask("cli-dl-crash", "12,13");
    args.insert(args.end(), {"--threads", "4"});

    QProcess killed;
    start(killed, args);
    // Waits up to 30 s for 60 requests, then kills the child with SIGKILL, which it cannot catch.
    ASSERT_TRUE(proxy.waitForRequests(60, 30s));
    ::kill(static_cast<pid_t>(killed.processId()), SIGKILL);
    ASSERT_TRUE(killed.waitForFinished(10'000));
    EXPECT_EQ(killed.exitStatus(), QProcess::CrashExit);
    // The run must have been cut short, or the rerun would prove nothing.
    ASSERT_LT(proxy.requestCount(), static_cast<int>(tiles.size())) << "killed before the end";

    QProcess rerun;
    // The same arguments again, over the same home and folder. The rerun must exit normally and
    // report every tile as downloaded.
    start(rerun, args);
    ASSERT_TRUE(rerun.waitForFinished(60'000));
    EXPECT_EQ(rerun.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(rerun.exitCode(), kExitOk) << rerun.readAllStandardError().toStdString();
    EXPECT_TRUE(rerun.readAllStandardOutput().toStdString().starts_with(
        "已成功下载 " + std::to_string(tiles.size()) + " 张瓦片。\n"));

    for (const Tile& tile : tiles) {
        EXPECT_TRUE(fs::is_regular_file(tilePath(tile))) << tilePath(tile);
    }
    // Whatever else lies in the folder, nothing named like a tile is incomplete.
    const std::regex tileName(R"(\d+\.(png|jpg|gif|bmp|tif))");
    int tileFiles = 0;
    for (const auto& entry : fs::recursive_directory_iterator(output.path().toStdString())) {
        if (entry.is_regular_file() && std::regex_match(entry.path().filename().string(), tileName)) {
            ++tileFiles;
            const std::string bytes = readFile(entry.path());
            // Each tile-named file must be a complete PNG equal to the served image, so a file cut
            // short by the kill would fail here.
            EXPECT_EQ(detectCompleteImageType(bytes), ImageType::Png) << entry.path();
            EXPECT_TRUE(bytes == image) << entry.path() << ": " << bytes.size() << " bytes";
        }
    }
    // Exactly one tile-named file per tile, so no extra file under a tile name survives beside the
    // complete ones.
    EXPECT_EQ(tileFiles, static_cast<int>(tiles.size()));
}

TEST_F(CliDownloadProcessTest, AnInterruptStopsAfterTheCountsWithStatus130) {
    // Ten tiles come at once; then every answer waits, so the four workers are all busy.
    proxy.setPlan([](const FakeRequest& request) {
        const FakeAnswer answer = FakeAnswer::image(tinyPng());
        // The first ten requests are answered at once. Held-back answers wait until release().
        return request.index < 10 ? answer : answer.heldBack();
    });
    std::vector<std::string> args = newTask("cli-dl-interrupt", "12");
    args.insert(args.end(), {"--threads", "4"});
    QProcess process;
    start(process, args);
    // Fourteen requests: the ten answered plus one held by each of the four workers.
    ASSERT_TRUE(proxy.waitForRequests(14, 30s));
    ::kill(static_cast<pid_t>(process.processId()), SIGINT);
    ASSERT_TRUE(process.waitForFinished(20'000));
    // Released only after the child has ended, so the four held tiles were never answered while it
    // ran.
    proxy.release();
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 130);
    // The four unanswered tiles count as neither downloaded nor failed.
    EXPECT_EQ(process.readAllStandardOutput().toStdString(), "已成功下载 10 张瓦片，失败 0 张。\n");
    EXPECT_EQ(proxy.requestCount(), 14) << "no tile taken after the interrupt";
}

// A Ctrl-C that comes while the program is still starting stops it with status 130 before it
// changes anything. The signal is sent while the child still blocks it, so it is pending
// when the program starts, whatever the timing: the earliest a Ctrl-C can come.
TEST_F(CliDownloadTest, ACtrlCWhileStartingStopsWith130AndLeavesTheEarlierOutput) {
    // Creates the task and its tiles, then a merged image, so the snapshot covers all three.
    ASSERT_EQ(run(newTask("cli-dl-early-stop", "10")).status, kExitOk);
    QTemporaryDir images;
    const std::vector<std::string> mergeArgs = {"merge", "--task", "cli-dl-early-stop",        "--format",
                                                "png",   "--out",  images.path().toStdString()};
    const CliRun merged = run(mergeArgs);
    ASSERT_EQ(merged.status, kExitOk) << merged.err;
    const QString profile = ProfileStore().fileName("cli-dl-early-stop");
    // Records the path and bytes of the profile, of everything under images and of every tile
    // file, sorted by path so two snapshots compare directly.
    const auto snapshot = [&] {
        std::vector<std::pair<std::string, std::string>> files{{profile.toStdString(), ""}};
        for (const auto& entry : fs::recursive_directory_iterator(images.path().toStdString())) {
            files.emplace_back(entry.path().string(), "");
        }
        for (const Tile& tile : tilesAt("10")) {
            files.emplace_back(tilePath(tile), "");
        }
        for (auto& [file, bytes] : files) {
            bytes = readFile(file);
        }
        std::sort(files.begin(), files.end());
        return files;
    };
    const auto before = snapshot();
    const int requests = proxy.requestCount();

    // The download with OverWriteDownload=true and the earlier merge command are each started and
    // interrupted in turn.
    std::vector<std::string> download = {"download", "--task", "cli-dl-early-stop", "--set",
                                         "OverWriteDownload=true"};
    const std::vector<std::string> rest = common();
    download.insert(download.end(), rest.begin(), rest.end());
    for (const std::vector<std::string>& args : {download, mergeArgs}) {
        SCOPED_TRACE(joined(args));
        QProcess process;
        // No KORVANE_HOME is set here, unlike in CliDownloadProcessTest, so the child sees the
        // same environment as the in-process runs that saved the task.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("KORVANE_NO_KEYRING", "1");
        process.setProcessEnvironment(environment);
        // Runs in the child before exec. The signal mask survives exec, so the SIGINT sent just
        // after start stays pending until the program unblocks it.
        process.setChildProcessModifier([] {
            sigset_t interrupt;
            sigemptyset(&interrupt);
            sigaddset(&interrupt, SIGINT);
            ::sigprocmask(SIG_BLOCK, &interrupt, nullptr);
        });
        QStringList arguments;
        for (const std::string& arg : args) {
            arguments << QString::fromStdString(arg);
        }
        process.start(KORVANE_CLI_PATH, arguments);
        ASSERT_TRUE(process.waitForStarted(10'000)) << process.errorString().toStdString();
        ::kill(static_cast<pid_t>(process.processId()), SIGINT);
        ASSERT_TRUE(process.waitForFinished(60'000));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), kExitInterrupted) << process.readAllStandardError().toStdString();
        // The request count is unchanged, so neither command fetched a tile.
        EXPECT_EQ(proxy.requestCount(), requests) << "no tile fetched";
        // Every snapshot file is byte-identical, and no new file has appeared under images.
        EXPECT_TRUE(snapshot() == before) << "the task, the tiles and the earlier image are unchanged";
    }
}

}  // namespace
}  // namespace korvane::cli
