/*
 * Tests the tile downloader end to end against a local fake tile server used as its HTTP proxy,
 * along with the image completeness check, the cache path layout and the conversion of stored
 * settings. Fixture tests build DownloadSettings with settingsFor, create a TileDownloader on a
 * shared TileCursor and TileUrlBuilder, and collect its progress reports through Reports.
 * Single-tile tests call getTile directly, then inspect the proxy's recorded requests, the one
 * report, the task log and the files under a TempFolder. Threaded tests call start and stop and
 * wait with waitUntil or Reports::waitFor. Table-driven tests make a fresh folder, proxy and
 * Reports per case and re-point the settings with useAsProxy after changing the output directory.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "config/app_folders.h"
#include "config/settings.h"
#include "core/error.h"
#include "download/download_settings.h"
#include "download/image_check.h"
#include "download/tile_downloader.h"
#include "download/tile_url_builder.h"
#include "support/fake_tile_proxy.h"
#include "io/tile_cache_layout.h"
#include "platform/secret_store.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testutil::ClosedPort;
using testutil::cutShort;
using testutil::FakeAnswer;
using testutil::FakeRequest;
using testutil::FakeTileProxy;
using testutil::tinyJpeg;
using testutil::tinyPng;

// Tile numbers are x=53, y=27, z=6. They appear as "6/53/27" in cache paths with style 0, as
// "x=53&y=27&z=6" in Google request targets and as "X=53,Y=27,Z=6" at the end of every expected
// log line.
const Tile kTile{53, 27, 6};
// This error body is not an image, so detectCompleteImageType gives Error for it; its size is also
// the report size expected for a 500 failure.
const std::string kHtmlPage = "<html><body><h1>Internal Server Error</h1></body></html>";

// A fresh folder per test, removed afterwards.
class TempFolder {
public:
    // The folder is placed under KORVANE_HOME when that variable is set, otherwise under the
    // system temporary folder; the base is created first so mkdtemp has a parent to work in.
    TempFolder() {
        const char* home = std::getenv("KORVANE_HOME");
        const fs::path base = home != nullptr ? fs::path(home) : fs::temp_directory_path();
        fs::create_directories(base);
        std::string pattern = (base / "tiles-XXXXXX").string();
        // mkdtemp replaces the trailing XXXXXX in place, which is why it gets the string's
        // writable buffer; a null result means no folder was made, and the constructor throws
        // rather than leave m_path empty.
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("cannot create a temporary folder");
        }
        // pattern now holds the real folder name that mkdtemp chose.
        m_path = pattern;
    }
    ~TempFolder() {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code error;
        fs::remove_all(m_path, error);
    }
    // Copying is deleted so two objects never remove the same folder.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

// Sets an environment variable for one scope.
class ScopedEnvironment {
public:
    // The previous value is saved before overwriting, so the destructor can put it back; the third
    // argument 1 makes setenv replace an existing value.
    ScopedEnvironment(const char* name, const std::string& value) : m_name(name) {
        if (const char* old = std::getenv(name)) {
            m_old = old;
        }
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnvironment() {
        // With no earlier value the variable is removed again instead of being left set to an
        // empty string.
        if (m_old) {
            ::setenv(m_name, m_old->c_str(), 1);
        } else {
            ::unsetenv(m_name);
        }
    }

private:
    // Only the pointer is kept, so the name passed in must outlive this object; the callers pass
    // string literals.
    const char* m_name;
    std::optional<std::string> m_old;
};

// Reads the whole file as bytes through the stream buffer, so binary image data and embedded zero
// bytes come back unchanged.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Parent folders are created first, which lets tests plant cache files or blocking files at any
// depth under the output folder.
void writeFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// Files a worker may leave behind while writing a tile.
std::vector<std::string> partFiles(const std::string& folder) {
    // Collects every ".part" file at any depth; the tests expect this list to be empty after each
    // download, whether it succeeded or failed.
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.path().extension() == ".part") {
            found.push_back(entry.path().string());
        }
    }
    return found;
}

// A copy of the TileReport fields the tests check, taken inside the callback so the checks can run
// after the worker is gone.
struct Report {
    bool succeed;
    std::int64_t size;
    int code;
    bool cached;
    bool refused;
    std::string localError;
};

// The progress reports of one or more workers, from any thread.
class Reports {
public:
    // The returned callback captures this, so the Reports object must outlive every worker that
    // holds it; each test declares its Reports before its worker.
    DownloadProgressCallback callback() {
        return [this](const TileReport& report) {
            {
                const std::lock_guard lock(m_mutex);
                m_reports.push_back({report.succeed, report.size, report.resultCode, report.cached, report.refused,
                                     report.localError});
            }
            // Waiters are notified after the lock is released, and notify_all wakes every waitFor
            // call, whatever count it waits for.
            m_changed.notify_all();
        };
    }
    std::vector<Report> all() const {
        const std::lock_guard lock(m_mutex);
        return m_reports;
    }
    // Returns false when fewer than count reports have arrived within the limit; the predicate is
    // checked under the lock, so a report that arrived before the call is not missed.
    bool waitFor(std::size_t count, std::chrono::milliseconds limit = 20s) const {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, limit, [&] { return m_reports.size() >= count; });
    }

private:
    // Mutable so the const all and waitFor can still lock and wait.
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::vector<Report> m_reports;
};

// Polls the predicate every 5 ms until it holds, returning false once the deadline has passed; it
// is used for conditions that have no notification, such as taskFinished.
template <typename Predicate>
bool waitUntil(Predicate predicate, std::chrono::milliseconds limit = 30s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!predicate()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

// Answers the image layers of a two-layer source: PNG for the Tencent label layer, JPEG for
// everything else.
FakeAnswer tencentLayers(const FakeRequest& request) {
    // Requests are told apart by "TranTiles" in the target: those get a PNG and every other
    // request a JPEG, matching the .png overlay and .jpg main files the two-layer tests expect.
    return FakeAnswer::image(request.target.find("TranTiles") != std::string::npos ? tinyPng() : tinyJpeg());
}

class TileDownloaderTest : public ::testing::Test {
protected:
    // Retries are set to 3, the delay to 0 and the timeouts are short, so failing cases finish
    // quickly; the log goes into the output folder's log subfolder.
    DownloadSettings settingsFor(MapType type) const {
        DownloadSettings settings;
        settings.mapType = type;
        settings.outputDirectory = m_output.path();
        settings.logFileName = m_output.path() + "/log/task.log";
        settings.failedTryTimes = 3;
        settings.downloadDelay = 0;
        settings.connectTimeoutSeconds = 5;
        settings.transferTimeoutSeconds = 10;
        // This points the settings at the fixture's proxy; tests that make their own proxy call
        // useAsProxy again on the copy they change.
        m_proxy.useAsProxy(settings);
        return settings;
    }

    // The tag tells apart the workers that share one cursor; every worker made here reports into
    // the fixture's m_reports.
    std::unique_ptr<TileDownloader> makeWorker(const DownloadSettings& settings, int tag = 0) {
        auto worker = std::make_unique<TileDownloader>(m_cursor, m_urls, tag);
        worker->applySettings(settings);
        worker->setProgressCallback(m_reports.callback());
        return worker;
    }

    // Builds an absolute path under the fixture's output folder from a cache-relative one.
    std::string file(const std::string& relative) const { return m_output.path() + "/" + relative; }

    // The task log's messages, without their time stamps.
    std::vector<std::string> logMessages() const {
        std::vector<std::string> messages;
        std::ifstream in(m_output.path() + "/log/task.log");
        for (std::string line; std::getline(in, line);) {
            // Everything up to and including the first "] " is treated as the time stamp; a line
            // without it is kept whole.
            const std::size_t stamp = line.find("] ");
            messages.push_back(stamp == std::string::npos ? line : line.substr(stamp + 2));
        }
        return messages;
    }

    // Each test gets its own proxy, output folder, cursor, URL builder and reports, since a new
    // fixture object is made per test.
    FakeTileProxy m_proxy;
    TempFolder m_output;
    // All workers made by makeWorker draw their tiles from this one cursor; tests call reset on it
    // to set the tile bounds before start.
    TileCursor m_cursor;
    TileUrlBuilder m_urls;
    Reports m_reports;
};

// Only complete images count. For example, a JPEG followed by zero padding is still a JPEG, but
// one followed by "garbage" is an Error. A PNG with even one trailing zero byte is an Error, and a
// GIF is recognised from its signature alone.
TEST(ImageCheck, TakesOnlyCompleteJpegAndPngBodies) {
    const std::string jpeg = tinyJpeg();
    const std::string png = tinyPng();
    struct Case {
        const char* name;
        std::string bytes;
        ImageType expected;
    };
    const Case cases[] = {
        {"complete JPEG", jpeg, ImageType::Jpg},
        {"JPEG padded with zero bytes", jpeg + std::string(3, '\0'), ImageType::Jpg},
        {"JPEG without its end marker", cutShort(jpeg), ImageType::Error},
        {"JPEG cut inside its end marker", cutShort(jpeg, 1), ImageType::Error},
        {"JPEG followed by other bytes", jpeg + "garbage", ImageType::Error},
        {"bare JPEG start marker", std::string("\xFF\xD8", 2), ImageType::Error},
        {"complete PNG", png, ImageType::Png},
        {"PNG cut inside its end chunk", cutShort(png, 4), ImageType::Error},
        {"PNG without its end chunk", cutShort(png, 12), ImageType::Error},
        {"PNG followed by other bytes", png + '\0', ImageType::Error},
        {"GIF by its signature", "GIF89a", ImageType::Gif},
        {"HTML page", kHtmlPage, ImageType::Error},
        {"empty body", "", ImageType::Error},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(detectCompleteImageType(c.bytes), c.expected) << c.name;
    }
}

// The Tencent placeholder is stored through the same check as downloaded tiles.
TEST(ImageCheck, ShippedPlaceholderIsACompletePng) {
    // The placeholder is read from the program data folder, so this test depends on that file
    // being installed there.
    const std::string placeholder = readFile((AppFolders::programDataDir() + "/404.png").toStdString());
    EXPECT_EQ(detectCompleteImageType(placeholder), ImageType::Png);
}

// Style 0 orders the path as zoom/column/row and styles 1 and 2 as zoom/row/column. A trailing
// slash on the output folder does not produce a double slash. Single-layer sources give an empty
// overlay folder, and two-layer ones give a folder ending in a slash.
TEST(TileCacheLayout, JoinsOutputFolderSourceFolderAndTileNumbers) {
    struct Case {
        std::string output;
        MapType type;
        int style;
        std::string_view extension;
        std::string mainPath;
        std::string overlayFolder;
    };
    const Case cases[] = {
        {"/data/MapDownload", MapType::GoogleRoadMap, 0, ".png",
         "/data/MapDownload/googlemaps/roadmap/6/53/27.png", ""},
        {"/data/MapDownload", MapType::GoogleRoadMap, 1, ".png",
         "/data/MapDownload/googlemaps/roadmap/6/27/53.png", ""},
        {"/data/MapDownload/", MapType::SosoHybrid, 0, ".jpg",
         "/data/MapDownload/sosomaps/satellite/6/53/27.jpg", "/data/MapDownload/sosomaps/overlay/"},
        {"/data/MapDownload/", MapType::GoogleHybrid, 2, ".jpg",
         "/data/MapDownload/googlemaps/hybrid/6/27/53.jpg", "/data/MapDownload/googlemaps/overlay/"},
    };
    for (const Case& c : cases) {
        // For kTile with style 1 the path ends in "6/27/53.png": 27 is the row and 53 the column.
        EXPECT_EQ(tileFilePath(mainLayerFolder(c.output, c.type), kTile, c.style, c.extension), c.mainPath);
        EXPECT_EQ(overlayLayerFolder(c.output, c.type), c.overlayFolder) << c.mainPath;
    }
}

TEST(DownloadSettingsFromSettings, CopiesTheStoredValuesAndTheProxyPassword) {
    // The secret store is in memory, so the proxy password set here never leaves the test process.
    Settings settings(QString(), makeMemorySecretStore());
    settings.setText("ProxyType", "2");
    settings.setText("ProxyHost", "proxy.example");
    settings.setText("ProxyPort", "3128");
    settings.setText("ProxyUser", "tiles");
    settings.setText("ProxyPass", "s3cret");
    settings.setText("OutPutDirectory", "/data/MapDownload");
    settings.setText("FailedTryTimes", "7");
    settings.setText("OverWriteDownload", "true");
    settings.setText("DownloadDelay", "0");
    settings.setText("TilePathStyleIndex", "1");
    settings.setText("GRoadMapTileVer", "999");
    settings.setText("TransferTimeout", "20");

    // The map type and the log file name come from the arguments, not from the stored values.
    const DownloadSettings copied =
        DownloadSettings::fromSettings(settings, MapType::SosoRoadMap, "/logs/task.log");
    EXPECT_EQ(copied.proxyType, 2);
    EXPECT_EQ(copied.proxyHost, "proxy.example");
    EXPECT_EQ(copied.proxyPort, "3128");
    EXPECT_EQ(copied.proxyUser, "tiles");
    EXPECT_EQ(copied.proxyPass, "s3cret");
    EXPECT_EQ(copied.outputDirectory, "/data/MapDownload");
    EXPECT_EQ(copied.mapType, MapType::SosoRoadMap);
    EXPECT_EQ(copied.failedTryTimes, 7);
    EXPECT_TRUE(copied.overWriteDownload);
    EXPECT_EQ(copied.logFileName, "/logs/task.log");
    EXPECT_EQ(copied.downloadDelay, 0);
    EXPECT_EQ(copied.tilePathStyleIndex, 1);
    EXPECT_EQ(copied.url.gRoadMapTileVer, "999");
    // The user agent is always the built-in kUserAgent, since no stored value for it is set.
    EXPECT_EQ(copied.userAgent, kUserAgent);
    // No connect timeout is stored, so 15 is the value fromSettings falls back to, while the
    // stored TransferTimeout of 20 is taken over.
    EXPECT_EQ(copied.connectTimeoutSeconds, 15);
    EXPECT_EQ(copied.transferTimeoutSeconds, 20);
}

// A tile already in the cache is counted once, for its main layer, without a request; the
// layers that are missing are fetched.
TEST_F(TileDownloaderTest, CachedTilesAreReportedOnceWithoutARequest) {
    // requests is the number of requests expected for one getTile call; 0 means the whole tile
    // came from the cache.
    struct Case {
        const char* name;
        MapType type;
        std::string mainFile;     // relative to the output folder
        std::string overlayFile;  // empty: the source has no overlay
        bool mainPresent;
        bool overlayPresent;
        bool overwrite;
        int requests;
    };
    const Case cases[] = {
        {"road tile present", MapType::GoogleRoadMap, "googlemaps/roadmap/6/53/27.png", "", true, false,
         false, 0},
        {"both layers present", MapType::SosoHybrid, "sosomaps/satellite/6/53/27.jpg",
         "sosomaps/overlay/6/53/27.png", true, true, false, 0},
        {"Google hybrid with both files", MapType::GoogleHybrid, "googlemaps/hybrid/6/53/27.jpg",
         "googlemaps/overlay/6/53/27.png", true, true, false, 0},
        {"main layer present", MapType::SosoHybrid, "sosomaps/satellite/6/53/27.jpg",
         "sosomaps/overlay/6/53/27.png", true, false, false, 1},
        {"overlay present", MapType::SosoHybrid, "sosomaps/satellite/6/53/27.jpg",
         "sosomaps/overlay/6/53/27.png", false, true, false, 1},
        {"overwrite on", MapType::GoogleRoadMap, "googlemaps/roadmap/6/53/27.png", "", true, false, true, 1},
    };
    // The cached bytes are not an image at all, yet with 0 requests they still count as a cached
    // tile, which shows that the cache look-up checks only that the file exists.
    const std::string cached = "bytes of an earlier download";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder output;
        FakeTileProxy proxy;
        // Only the two-layer sources need routing by layer; the road case uses the proxy's default
        // answer.
        if (c.type != MapType::GoogleRoadMap) {
            proxy.setPlan(tencentLayers);
        }
        Reports reports;
        DownloadSettings settings = settingsFor(c.type);
        // The case-local folder replaces the fixture's, and useAsProxy is called again so the
        // settings reach this case's proxy rather than the fixture's.
        settings.outputDirectory = output.path();
        settings.overWriteDownload = c.overwrite;
        proxy.useAsProxy(settings);
        const fs::path mainPath = fs::path(output.path()) / c.mainFile;
        if (c.mainPresent) {
            writeFile(mainPath, cached);
        }
        if (c.overlayPresent) {
            writeFile(fs::path(output.path()) / c.overlayFile, cached);
        }
        // Built by hand rather than with makeWorker so that its reports go to this case's Reports.
        TileDownloader worker(m_cursor, m_urls, 0);
        worker.applySettings(settings);
        worker.setProgressCallback(reports.callback());

        std::string fileName;
        EXPECT_TRUE(worker.getTile(kTile, fileName));

        EXPECT_EQ(proxy.requestCount(), c.requests);
        // Even when only the overlay is fetched, fileName names the main layer's file.
        EXPECT_EQ(fileName, mainPath.string());
        const auto all = reports.all();
        // Exactly one report per tile, even when one layer came from the cache and the other was
        // downloaded.
        ASSERT_EQ(all.size(), 1u);
        EXPECT_TRUE(all[0].succeed);
        EXPECT_EQ(all[0].code, 200);
        // The reported size is the size of the main file on disk, whether it was cached or just
        // written.
        EXPECT_EQ(all[0].size, static_cast<std::int64_t>(fs::file_size(mainPath)));
        // With overwrite on, the cached main file is replaced even though it exists; otherwise a
        // present file keeps its earlier bytes.
        EXPECT_EQ(readFile(mainPath) == cached, c.mainPresent && !c.overwrite);
        // The overlay file's presence is checked for the two-layer sources except GoogleHybrid.
        if (!c.overlayFile.empty() && c.type != MapType::GoogleHybrid) {
            EXPECT_TRUE(fs::exists(fs::path(output.path()) / c.overlayFile));
        }
        EXPECT_TRUE(partFiles(output.path()).empty());
    }
}

// What one tile's attempts end in, for the ways a tile server answers: the number of requests,
// the one report, the log line of a failure and the stored file of a success.
TEST_F(TileDownloaderTest, AttemptsEndInOneReportAndALogLineForFailures) {
    const std::string png = tinyPng();
    const std::string jpeg = tinyJpeg();
    // This line is logged for a 404, and also for a 200 whose body is no image and for connections
    // that break off, as the cases below show.
    const std::string notFoundLine = "404 Not Found 服务器不存在请求的瓦片。 X=53,Y=27,Z=6";
    struct Case {
        const char* name;
        MapType type;
        // Queued answers are used first, one per request; `then` answers every request after the
        // queue is empty.
        std::vector<FakeAnswer> first;  // answered in order
        FakeAnswer then;                // every later answer
        // tries is failedTryTimes. For example, "404 with an empty body" allows 5 tries but makes
        // 1 request, because a 404 ends the attempts at once, while a 500 is asked again until all
        // 5 are used.
        int tries;
        int requests;
        int code;
        std::string logLine;  // of a failure; empty for a success
        std::string stored;   // the stored tile (holding the body of `then`) of a success
        // When set, this is the report size expected on failure, the body length of the last
        // answer; std::nullopt leaves the size unchecked.
        std::optional<std::size_t> failedSize;
    };
    const MapType road = MapType::GoogleRoadMap;
    const MapType satellite = MapType::GoogleSatellite;
    const std::string roadTile = "googlemaps/roadmap/6/53/27.png";
    const std::string satelliteTile = "googlemaps/satellite/6/53/27.jpg";
    // clang-format off
    const Case cases[] = {
        {"500 with an HTML page every time", road, {}, FakeAnswer::error(500, kHtmlPage), 5, 5, 500,
            "500 Internal Server Result 服务器遇到不可预知的情况 。 X=53,Y=27,Z=6", "", kHtmlPage.size()},
        {"404 with an empty body", road, {}, FakeAnswer::error(404), 5, 1, 404, notFoundLine, "", 0},
        {"400 with an empty body", road, {}, FakeAnswer::error(400), 5, 1, 400,
            "400 Bad Request 服务器未能理解请求。 X=53,Y=27,Z=6", "", 0},
        {"HTML page with 200", road, {}, FakeAnswer::error(200, kHtmlPage), 2, 2, 200, notFoundLine, "",
            kHtmlPage.size()},
        // The text of a code outside the table starts with the code, so the code appears twice.
        {"unknown status", road, {}, FakeAnswer::error(599), 1, 1, 599,
            "599 599 未知错误。 X=53,Y=27,Z=6", "", 0},
        {"connection closed mid-answer every time", satellite, {}, FakeAnswer::image(jpeg).broken(), 2, 2,
            200, notFoundLine, "", 0},
        {"redirect to a missing tile", road, {FakeAnswer::redirect("http://mt2.google.cn/gone")},
            FakeAnswer::error(404), 3, 2, 404, notFoundLine, "", 0},
        {"redirect without a location", road, {}, FakeAnswer::redirect(""), 2, 2, 302,
            "302 Found 所请求的页面已经临时转移至新的url。 X=53,Y=27,Z=6", "", std::nullopt},

        {"404 carrying a PNG", road, {}, FakeAnswer::error(404, png, "image/png"), 5, 1, 404, "", roadTile,
            {}},
        {"JPEG cut short, then complete", satellite, {FakeAnswer::image(cutShort(jpeg))},
            FakeAnswer::image(jpeg), 3, 2, 200, "", satelliteTile, {}},
        {"PNG without its end chunk, then complete", road, {FakeAnswer::image(cutShort(png, 12))},
            FakeAnswer::image(png), 3, 2, 200, "", roadTile, {}},
        {"connection closed mid-answer, then complete", satellite, {FakeAnswer::image(jpeg).broken()},
            FakeAnswer::image(jpeg), 3, 2, 200, "", satelliteTile, {}},
        {"503, then a tile", road, {FakeAnswer::error(503, kHtmlPage)}, FakeAnswer::image(png), 3, 2, 200, "",
            roadTile, {}},
        {"redirect to a tile", road, {FakeAnswer::redirect("http://mt2.google.cn/elsewhere")},
            FakeAnswer::image(png), 3, 2, 200, "", roadTile, {}},
        {"PNG where a GIF is expected", MapType::BingRoadMap_CN, {}, FakeAnswer::image(png), 3, 1, 200, "",
            "bingmaps/roadmap_cn/6/53/27.png", {}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A case succeeds exactly when it expects no log line.
        const bool succeed = c.logLine.empty();
        TempFolder output;
        FakeTileProxy proxy;
        proxy.enqueue(c.first);
        proxy.setDefaultAnswer(c.then);
        Reports reports;
        DownloadSettings settings = settingsFor(c.type);
        settings.outputDirectory = output.path();
        // The log sits directly in this case's fresh folder, so only this case's lines are read
        // back.
        settings.logFileName = output.path() + "/task.log";
        settings.failedTryTimes = c.tries;
        proxy.useAsProxy(settings);
        TileDownloader worker(m_cursor, m_urls, 0);
        worker.applySettings(settings);
        worker.setProgressCallback(reports.callback());

        std::string fileName;
        EXPECT_EQ(worker.getTile(kTile, fileName), succeed);

        EXPECT_EQ(proxy.requestCount(), c.requests);
        const auto all = reports.all();
        ASSERT_EQ(all.size(), 1u);
        EXPECT_EQ(all[0].succeed, succeed);
        EXPECT_EQ(all[0].code, c.code);
        std::vector<std::string> log;
        std::ifstream in(settings.logFileName);
        for (std::string line; std::getline(in, line);) {
            // Each log line loses its time stamp, up to and including the first "] ".
            log.push_back(line.substr(line.find("] ") + 2));
        }
        if (succeed) {
            EXPECT_TRUE(log.empty());
            EXPECT_EQ(fileName, output.path() + "/" + c.stored);
            // A stored tile holds the body of `then`, the last answer, not of an earlier failed
            // one.
            EXPECT_EQ(readFile(fileName), c.then.body);
            EXPECT_EQ(all[0].size, static_cast<std::int64_t>(c.then.body.size()));
        } else {
            EXPECT_EQ(log, std::vector<std::string>{c.logLine});
            // On failure no part of the cache tree is left; only the Google folder is checked, and
            // every failing case here uses a Google source.
            EXPECT_FALSE(fs::exists(fs::path(output.path()) / "googlemaps"));
            if (c.failedSize) {
                EXPECT_EQ(all[0].size, static_cast<std::int64_t>(*c.failedSize));
            }
        }
        EXPECT_TRUE(partFiles(output.path()).empty());
    }
}

TEST_F(TileDownloaderTest, RetriesWithoutADelayUseTheSameAddress) {
    // Every request gets the 500 answer, so all 4 tries are used.
    m_proxy.setDefaultAnswer(FakeAnswer::error(500, kHtmlPage));
    DownloadSettings settings = settingsFor(MapType::GoogleRoadMap);
    settings.failedTryTimes = 4;
    auto worker = makeWorker(settings);
    std::string fileName;
    worker->getTile(kTile, fileName);

    const auto requests = m_proxy.requests();
    ASSERT_EQ(requests.size(), 4u);
    for (const FakeRequest& request : requests) {
        EXPECT_EQ(request.target, requests[0].target);
        // All retries repeat the first request's target, which carries the tile numbers in its
        // query.
        EXPECT_NE(request.target.find("x=53&y=27&z=6"), std::string::npos) << request.target;
    }
}

TEST_F(TileDownloaderTest, ASlowServerRunsIntoTheTransferTimeOutAndIsAskedAgain) {
    // Only the first request is slow: after 5 s it would deliver a PNG, but the 1 s transfer
    // timeout ends that attempt first, and the second request gets the proxy's default answer.
    m_proxy.enqueue({FakeAnswer::image(tinyPng()).slow(5s)});
    DownloadSettings settings = settingsFor(MapType::GoogleRoadMap);
    settings.transferTimeoutSeconds = 1;
    auto worker = makeWorker(settings);
    std::string fileName;

    EXPECT_TRUE(worker->getTile(kTile, fileName));

    // One timed-out attempt plus one successful one; the stored bytes show that the default answer
    // here is tinyPng().
    EXPECT_EQ(m_proxy.requestCount(), 2);
    EXPECT_EQ(readFile(file("googlemaps/roadmap/6/53/27.png")), tinyPng());
}

// Without any answer the status stays 200: the report carries it, the log calls it 404.
TEST_F(TileDownloaderTest, NetworkDownFailsAfterEveryAttempt) {
    // The port of a ClosedPort has no listener, so every connection is refused and no status is
    // ever received.
    const ClosedPort closed;
    DownloadSettings settings = settingsFor(MapType::GoogleRoadMap);
    // Only the port is redirected; the proxy host set by settingsFor stays.
    settings.proxyPort = std::to_string(closed.port());
    settings.failedTryTimes = 3;
    auto worker = makeWorker(settings);
    std::string fileName;

    EXPECT_FALSE(worker->getTile(kTile, fileName));

    const auto all = m_reports.all();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_FALSE(all[0].succeed);
    EXPECT_EQ(all[0].code, 200);
    // Nothing was received, so the reported size is 0.
    EXPECT_EQ(all[0].size, 0);
    EXPECT_EQ(logMessages(),
              std::vector<std::string>{"404 Not Found 服务器不存在请求的瓦片。 X=53,Y=27,Z=6"});
    EXPECT_FALSE(fs::exists(file("googlemaps")));
}

// Connections that break off count as no answer; the attempts wait the delay between them.
TEST_F(TileDownloaderTest, FailedAttemptsWaitTheDownloadDelay) {
    // Every answer breaks off mid-body; as the log below shows, this is treated like having no
    // answer.
    m_proxy.setDefaultAnswer(FakeAnswer::image(tinyJpeg()).broken());
    DownloadSettings settings = settingsFor(MapType::GoogleRoadMap);
    settings.failedTryTimes = 3;
    // The delay is in seconds: with 3 tries there are 2 waits of at least 2 s each, so this test
    // takes about 4 s.
    settings.downloadDelay = 2;
    auto worker = makeWorker(settings);
    std::string fileName;

    EXPECT_FALSE(worker->getTile(kTile, fileName));

    const auto requests = m_proxy.requests();
    ASSERT_EQ(requests.size(), 3u);
    for (std::size_t i = 1; i < requests.size(); ++i) {
        // The worker sleeps the whole delay before asking again.
        EXPECT_GE(requests[i].arrived - requests[i - 1].arrived, 2s);
    }
    const auto all = m_reports.all();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].code, 200);
    EXPECT_EQ(logMessages(),
              std::vector<std::string>{"404 Not Found 服务器不存在请求的瓦片。 X=53,Y=27,Z=6"});
}

TEST_F(TileDownloaderTest, TencentRoadMapStoresThePlaceholderForMissingTiles) {
    TempFolder data;
    // The colour arguments give the placeholder bytes that differ from a plain tinyPng(), so
    // reading back this exact PNG proves it was copied from the data folder.
    const std::string placeholder = tinyPng(0xEE, 0xEE, 0xEE);
    writeFile(fs::path(data.path()) / "404.png", placeholder);
    struct Case {
        const char* name;
        std::vector<FakeAnswer> answers;
        bool placeholderPresent;
        int code;
        bool succeed;
    };
    // For SosoRoadMap a 302 without a location, a redirect to a 404 and a 404 with an HTML page
    // all end in success with the placeholder stored, while the report keeps the real status.
    // Without a 404.png in the data folder the same 302 is a failure.
    const Case cases[] = {
        {"302 without a location", {FakeAnswer::redirect("")}, true, 302, true},
        {"302 to a missing tile",
         {FakeAnswer::redirect("http://p1.map.gtimg.com/none.png"), FakeAnswer::error(404)},
         true,
         404,
         true},
        {"404 with an HTML page", {FakeAnswer::error(404, kHtmlPage)}, true, 404, true},
        {"302 without a placeholder file", {FakeAnswer::redirect("")}, false, 302, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder output;
        TempFolder emptyData;
        // KORVANE_DATA_DIR chooses the folder the placeholder is read from; an empty folder means
        // no placeholder exists. The variable is restored at the end of each iteration.
        const ScopedEnvironment dataDir("KORVANE_DATA_DIR",
                                        c.placeholderPresent ? data.path() : emptyData.path());
        FakeTileProxy proxy;
        proxy.enqueue(c.answers);
        // Any request beyond the queued answers also gets a 302 without a location.
        proxy.setDefaultAnswer(FakeAnswer::redirect(""));
        Reports reports;
        DownloadSettings settings = settingsFor(MapType::SosoRoadMap);
        settings.outputDirectory = output.path();
        // A single try, so each case's outcome comes from its first answer, or from its first two
        // when the redirect is followed.
        settings.failedTryTimes = 1;
        proxy.useAsProxy(settings);
        TileDownloader worker(m_cursor, m_urls, 0);
        worker.applySettings(settings);
        worker.setProgressCallback(reports.callback());
        std::string fileName;

        EXPECT_EQ(worker.getTile(kTile, fileName), c.succeed);

        const auto all = reports.all();
        ASSERT_EQ(all.size(), 1u);
        EXPECT_EQ(all[0].succeed, c.succeed);
        EXPECT_EQ(all[0].code, c.code);
        const fs::path tile = fs::path(output.path()) / "sosomaps/roadmap/6/53/27.png";
        if (c.succeed) {
            EXPECT_EQ(readFile(tile), placeholder);
            EXPECT_EQ(all[0].size, static_cast<std::int64_t>(placeholder.size()));
        } else {
            EXPECT_FALSE(fs::exists(tile));
        }
    }
}

TEST_F(TileDownloaderTest, PathStyleOrdersColumnAndRowOfBothLayers) {
    // Style 0 stores tiles as zoom/column/row and style 1 as zoom/row/column, for the overlay as
    // well as the main layer.
    for (const auto& [style, tail] : {std::pair{0, "6/53/27"}, std::pair{1, "6/27/53"}}) {
        SCOPED_TRACE(style);
        TempFolder output;
        // The plan is set on the fixture's proxy, which settingsFor points the settings at, so
        // each iteration only needs a fresh output folder.
        m_proxy.setPlan(tencentLayers);
        DownloadSettings settings = settingsFor(MapType::SosoHybrid);
        settings.outputDirectory = output.path();
        settings.tilePathStyleIndex = style;
        auto worker = makeWorker(settings);
        std::string fileName;

        EXPECT_TRUE(worker->getTile(kTile, fileName));

        const std::string main = output.path() + "/sosomaps/satellite/" + tail + ".jpg";
        EXPECT_EQ(fileName, main);
        EXPECT_EQ(readFile(main), tinyJpeg());
        EXPECT_EQ(readFile(output.path() + "/sosomaps/overlay/" + tail + ".png"), tinyPng());
    }
    // The fixture's reports collect across both iterations: one report for each getTile call, not
    // one per layer.
    EXPECT_EQ(m_reports.all().size(), 2u);  // one per tile, not per layer
}

// The look-up before downloading uses the source's usual type, the file name the received
// one: a Bing China tile that arrives as PNG is fetched again on the next run.
TEST_F(TileDownloaderTest, TileStoredUnderAnotherTypeIsFetchedAgain) {
    // The fixture proxy's default answer is a PNG, while this source's usual type is GIF.
    auto worker = makeWorker(settingsFor(MapType::BingRoadMap_CN));
    std::string fileName;
    EXPECT_TRUE(worker->getTile(kTile, fileName));
    EXPECT_TRUE(worker->getTile(kTile, fileName));

    // The second call looks for the .gif name, finds nothing and downloads again, although the
    // .png from the first call is on disk.
    EXPECT_EQ(m_proxy.requestCount(), 2);
    EXPECT_TRUE(fs::exists(file("bingmaps/roadmap_cn/6/53/27.png")));
    EXPECT_FALSE(fs::exists(file("bingmaps/roadmap_cn/6/53/27.gif")));
}

// A folder that cannot be created (a file has its name) fails every attempt; nothing of the
// tile is left behind, and the failure is logged and reported as a local one, with the
// system's text.
TEST_F(TileDownloaderTest, WriteErrorsAreRetriedAndLeaveNoFile) {
    // A plain file named like the source's cache folder makes creating the tile's folders fail.
    writeFile(file("googlemaps"), "a file where the folder belongs");
    DownloadSettings settings = settingsFor(MapType::GoogleRoadMap);
    settings.failedTryTimes = 2;
    auto worker = makeWorker(settings);
    std::string fileName;

    EXPECT_FALSE(worker->getTile(kTile, fileName));

    // The download itself succeeds each time, so both tries make a request and the write fails
    // after each.
    EXPECT_EQ(m_proxy.requestCount(), 2);
    const auto all = m_reports.all();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_FALSE(all[0].succeed);
    // The reported size is that of the received body, tinyPng() from the proxy's default answer,
    // even though nothing was written.
    EXPECT_EQ(all[0].size, static_cast<std::int64_t>(tinyPng().size()));
    // The local error joins a fixed prefix, the target path and the system's text for the failure.
    const std::string localError = "无法写入 " + file("googlemaps/roadmap/6/53/27.png") + ": Not a directory";
    EXPECT_EQ(all[0].localError, localError);
    // A local write failure is not reported as refused by the server.
    EXPECT_FALSE(all[0].refused);
    EXPECT_EQ(logMessages(), std::vector<std::string>{localError});
    EXPECT_TRUE(partFiles(m_output.path()).empty());
}

// A two-layer tile is reported once, after both layers are settled: at the moment of the
// report the stored layers are on disk, and a tile whose overlay could not be had is failed
// (the next run, finding the main layer, fetches only the overlay).
TEST_F(TileDownloaderTest, TwoLayerTilesAreReportedOnceBothLayersAreSettled) {
    const std::string mainFile = "sosomaps/satellite/6/53/27.jpg";
    const std::string overlayFile = "sosomaps/overlay/6/53/27.png";
    // This is the line logged for a 500; the overlay case that is refused twice expects exactly
    // this line once.
    const std::string html500 = "500 Internal Server Result 服务器遇到不可预知的情况 。 X=53,Y=27,Z=6";
    struct Case {
        const char* name;
        // The main and overlay layers are answered from separate queues, so a case can script one
        // layer's failures while the other simply gets its image.
        std::vector<FakeAnswer> mainAnswers;     // empty: a JPEG
        std::vector<FakeAnswer> overlayAnswers;  // empty: a PNG
        bool mainCached;
        bool overlayCached;
        bool succeed;
        int code;
        bool cached;
        bool refused;
        bool overlayStored;
        std::vector<std::string> log;
    };
    // An overlay 500 is retried like a main-layer one; with 2 tries, two of these answers use up
    // both attempts.
    const FakeAnswer error500 = FakeAnswer::error(500, kHtmlPage);
    // clang-format off
    const Case cases[] = {
        {"both layers downloaded", {}, {}, false, false, true, 200, false, false, true, {}},
        {"both layers in the cache", {}, {}, true, true, true, 200, true, false, true, {}},
        {"only the overlay downloaded", {}, {}, true, false, true, 200, false, false, true, {}},
        {"overlay refused with 500 every time", {}, {error500, error500}, false, false, false, 500, false, true,
            false, {html500}},
        {"overlay 503 once, then a PNG", {}, {FakeAnswer::error(503, kHtmlPage)}, false, false, true, 200, false,
            false, true, {}},
        {"overlay cut off twice", {}, {FakeAnswer::image(tinyPng()).broken(), FakeAnswer::image(tinyPng()).broken()},
            false, false, false, 200, false, false, false, {"404 Not Found 服务器不存在请求的瓦片。 X=53,Y=27,Z=6"}},
        {"main layer refused with 400", {FakeAnswer::error(400)}, {}, false, false, false, 400, false, true, true,
            {"400 Bad Request 服务器未能理解请求。 X=53,Y=27,Z=6"}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder output;
        FakeTileProxy proxy;
        std::mutex mutex;
        std::deque<FakeAnswer> mainQueue(c.mainAnswers.begin(), c.mainAnswers.end());
        std::deque<FakeAnswer> overlayQueue(c.overlayAnswers.begin(), c.overlayAnswers.end());
        // The plan tells the layers apart by "TranTiles" in the target and falls back to a plain
        // image of the right type once a layer's queue is empty.
        proxy.setPlan([&](const FakeRequest& request) {
            // The lock keeps both queues consistent if the proxy runs the plan from more than one
            // thread.
            const std::lock_guard lock(mutex);
            const bool overlay = request.target.find("TranTiles") != std::string::npos;
            std::deque<FakeAnswer>& queue = overlay ? overlayQueue : mainQueue;
            if (queue.empty()) {
                return FakeAnswer::image(overlay ? tinyPng() : tinyJpeg());
            }
            FakeAnswer answer = queue.front();
            queue.pop_front();
            return answer;
        });
        // Planting a layer's file beforehand makes the worker treat that layer as cached.
        if (c.mainCached) {
            writeFile(fs::path(output.path()) / mainFile, tinyJpeg());
        }
        if (c.overlayCached) {
            writeFile(fs::path(output.path()) / overlayFile, tinyPng());
        }
        DownloadSettings settings = settingsFor(MapType::SosoHybrid);
        settings.outputDirectory = output.path();
        settings.logFileName = output.path() + "/task.log";
        // Two tries per layer: "overlay 503 once, then a PNG" succeeds on its second try, while
        // two broken answers or two 500s fail the tile.
        settings.failedTryTimes = 2;
        proxy.useAsProxy(settings);
        TileDownloader worker(m_cursor, m_urls, 0);
        worker.applySettings(settings);
        std::vector<TileReport> reports;
        std::vector<bool> overlayOnDiskAtReport;
        // The callback records whether the overlay is on disk at the moment of the report, to show
        // that the report comes only after the overlay is settled.
        worker.setProgressCallback([&](const TileReport& report) {
            reports.push_back(report);
            overlayOnDiskAtReport.push_back(fs::exists(fs::path(output.path()) / overlayFile));
        });

        std::string fileName;
        EXPECT_EQ(worker.getTile(kTile, fileName), c.succeed);

        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].succeed, c.succeed);
        EXPECT_EQ(reports[0].resultCode, c.code);
        // cached is true only when both layers came from the cache; downloading just the overlay
        // reports cached as false.
        EXPECT_EQ(reports[0].cached, c.cached);
        EXPECT_EQ(reports[0].refused, c.refused);
        // None of these failures are local, so every report leaves localError empty.
        EXPECT_TRUE(reports[0].localError.empty());
        // When the main layer is refused with 400, the overlay is still fetched and stored, and
        // the report comes after it.
        EXPECT_EQ(overlayOnDiskAtReport[0], c.overlayStored) << "the report comes after the overlay";
        EXPECT_EQ(fs::exists(fs::path(output.path()) / overlayFile), c.overlayStored);
        std::vector<std::string> log;
        std::ifstream in(settings.logFileName);
        for (std::string line; std::getline(in, line);) {
            log.push_back(line.substr(line.find("] ") + 2));
        }
        EXPECT_EQ(log, c.log);
    }
}

TEST_F(TileDownloaderTest, ReplacingATileKeepsTheOldOneUntilTheNewOneIsComplete) {
    const std::string old = tinyPng(1, 2, 3);
    // An existing tile is planted, and with overwrite on it is fetched again.
    writeFile(file("googlemaps/roadmap/6/53/27.png"), old);
    // Every answer is a PNG cut short, so all 3 tries fail the completeness check.
    m_proxy.setDefaultAnswer(FakeAnswer::image(cutShort(tinyPng())));
    DownloadSettings settings = settingsFor(MapType::GoogleRoadMap);
    settings.overWriteDownload = true;
    auto worker = makeWorker(settings);
    std::string fileName;

    EXPECT_FALSE(worker->getTile(kTile, fileName));
    // The failed replacement leaves the old bytes untouched, since a new tile replaces the old one
    // only once it is complete.
    EXPECT_EQ(readFile(file("googlemaps/roadmap/6/53/27.png")), old);

    m_proxy.setDefaultAnswer(FakeAnswer::image(tinyPng()));
    EXPECT_TRUE(worker->getTile(kTile, fileName));
    // A complete answer replaces the old file, and no ".part" file remains afterwards.
    EXPECT_EQ(readFile(file("googlemaps/roadmap/6/53/27.png")), tinyPng());
    EXPECT_TRUE(partFiles(m_output.path()).empty());
}

// Requests go through the proxy only when a proxy type is chosen and both host and port are
// set; the source's host is this server itself, so direct requests reach it too.
TEST_F(TileDownloaderTest, ProxyIsUsedOnlyWithHostAndPort) {
    SourceTemplates templates = builtInSourceTemplates();
    // The road source's host is set to the fake server itself, so even direct requests reach it
    // and get recorded.
    templates[static_cast<std::size_t>(ordinal(MapType::GoogleRoadMap))].host = m_proxy.hostAndPort();
    const TileUrlBuilder urls(templates);
    const std::string port = std::to_string(m_proxy.port());
    struct Case {
        int type;
        std::string host;
        std::string port;
        bool viaProxy;
    };
    // Proxy type 0 means no proxy, and an empty host or port also means a direct request; only
    // types 1 and 2 with both host and port set go through the proxy.
    const Case cases[] = {
        {2, "127.0.0.1", port, true}, {1, "127.0.0.1", port, true}, {0, "127.0.0.1", port, false},
        {2, "", port, false},         {2, "127.0.0.1", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        TempFolder output;
        DownloadSettings settings = settingsFor(MapType::GoogleRoadMap);
        settings.outputDirectory = output.path();
        settings.proxyType = c.type;
        settings.proxyHost = c.host;
        settings.proxyPort = c.port;
        settings.proxyUser = "tiles";
        settings.proxyPass = "s3cret";
        // This worker uses the local URL builder with the changed host, not the fixture's, and it
        // has no progress callback.
        TileDownloader worker(m_cursor, urls, 0);
        worker.applySettings(settings);
        // All cases share the fixture's proxy, so the request count before each case is kept to
        // find that case's single request.
        const int before = m_proxy.requestCount();
        std::string fileName;

        EXPECT_TRUE(worker.getTile(kTile, fileName));

        const auto requests = m_proxy.requests();
        ASSERT_EQ(requests.size(), static_cast<std::size_t>(before + 1));
        const FakeRequest& request = requests.back();
        EXPECT_EQ(request.target.starts_with("http://" + m_proxy.hostAndPort() + "/vt/"), c.viaProxy)
            << request.target;
        // The proxy credentials from the settings are sent as a Basic Proxy-Authorization header
        // only on proxied requests; direct requests send no such header.
        EXPECT_EQ(request.proxyAuthorization, c.viaProxy ? "Basic dGlsZXM6czNjcmV0" : "");
        EXPECT_EQ(request.userAgent, kUserAgent);
    }
}

TEST_F(TileDownloaderTest, ProxyPortMustBeANumber) {
    // A letter suffix, zero, a value above 65535 and a leading space are each rejected;
    // applySettings throws ConversionError for all of them.
    for (const char* port : {"80a", "0", "70000", " 80"}) {
        DownloadSettings settings = settingsFor(MapType::GoogleRoadMap);
        settings.proxyPort = port;
        TileDownloader worker(m_cursor, m_urls, 0);
        EXPECT_THROW(worker.applySettings(settings), ConversionError) << port;
    }
}

// Each entry is (zoom, columns, rows) and becomes a bound from 0 to count − 1. For example, {3, 1,
// 8} gives column 0 and rows 0 to 7 at zoom 3, eight tiles. Zooms that are not named stay
// value-initialized.
TileBounds squareBounds(std::initializer_list<std::tuple<int, int, int>> levels) {
    TileBounds bounds{};
    for (const auto& [zoom, cols, rows] : levels) {
        // TileBounds is indexed by zoom level, so each entry's zoom must be a valid index.
        TileBound& bound = bounds[static_cast<std::size_t>(zoom)];
        bound.zoom = zoom;
        bound.minCol = 0;
        bound.maxCol = cols - 1;
        bound.minRow = 0;
        bound.maxRow = rows - 1;
        bound.checked = true;
    }
    return bounds;
}

// (x, y, z) of the Google road tiles requested so far.
std::multiset<std::tuple<int, int, int>> requestedTiles(const FakeTileProxy& proxy) {
    // The regex is built once and matches the x, y and z query of Google road requests; targets
    // without it are skipped.
    static const std::regex numbers("x=(\\d+)&y=(\\d+)&z=(\\d+)");
    std::multiset<std::tuple<int, int, int>> tiles;
    for (const FakeRequest& request : proxy.requests()) {
        std::smatch match;
        if (std::regex_search(request.target, match, numbers)) {
            // A multiset keeps duplicates, so a tile fetched twice would make the comparison with
            // the expected set fail.
            tiles.emplace(std::stoi(match[1]), std::stoi(match[2]), std::stoi(match[3]));
        }
    }
    return tiles;
}

TEST_F(TileDownloaderTest, WorkersShareTheCursorAndStopThemselvesWhenItRunsOut) {
    std::vector<std::unique_ptr<TileDownloader>> workers;
    for (int tag = 0; tag < 4; ++tag) {
        workers.push_back(makeWorker(settingsFor(MapType::GoogleRoadMap), tag));
    }
    // taskFinished is the state that waitUntil polls; the workers give no notification when they
    // run out of tiles.
    const auto allFinished = [&] {
        return std::all_of(workers.begin(), workers.end(), [](const auto& w) { return w->taskFinished(); });
    };
    std::multiset<std::tuple<int, int, int>> expected;

    // Two rounds on the same workers: zooms 2 and 3 at 4×4 give 32 tiles, then zoom 4 at 2×4 gives
    // 8, so 40 tiles are expected in all.
    for (const auto& levels : {squareBounds({{2, 4, 4}, {3, 4, 4}}), squareBounds({{4, 2, 4}})}) {
        // Resetting the cursor gives it the round's bounds; the workers are started again
        // afterwards, and each round checks that they can be restarted.
        m_cursor.reset(levels);
        for (const auto& level : levels) {
            // The checked condition skips the levels squareBounds left unset, so only the named
            // zooms are expected.
            for (int x = level.minCol; level.checked && x <= level.maxCol; ++x) {
                for (int y = level.minRow; y <= level.maxRow; ++y) {
                    expected.emplace(x, y, level.zoom);
                }
            }
        }
        for (auto& worker : workers) {
            worker->start();
        }
        // Every worker has to notice by itself that the cursor ran out; the test never calls stop
        // here.
        ASSERT_TRUE(waitUntil(allFinished));

        for (const auto& worker : workers) {
            EXPECT_FALSE(worker->active());
        }
        // The proxy's requests and the reports both accumulate over the rounds, so they are
        // compared with the expected tiles of all rounds so far.
        EXPECT_EQ(requestedTiles(m_proxy), expected);
        EXPECT_EQ(m_reports.all().size(), expected.size());
    }
    // With path style 0 each tile is stored as zoom/column/row.png.
    for (const auto& [x, y, z] : expected) {
        EXPECT_TRUE(fs::exists(file("googlemaps/roadmap/" + std::to_string(z) + "/" + std::to_string(x) +
                                    "/" + std::to_string(y) + ".png")));
    }
}

// Stop lets every tile in progress finish, retries and delay included, and takes no new one.
TEST_F(TileDownloaderTest, StopFinishesTheTilesInProgressAndTakesNoMore) {
    // One column of 8 rows at zoom 3: the cursor hands out (0,0,3), (0,1,3) and so on.
    m_cursor.reset(squareBounds({{3, 1, 8}}));
    // heldBack keeps each answer until release is called, so both workers stay in the middle of
    // their first tile.
    m_proxy.setDefaultAnswer(FakeAnswer::image(tinyPng()).heldBack());
    std::vector<std::unique_ptr<TileDownloader>> workers;
    for (int tag = 0; tag < 2; ++tag) {
        workers.push_back(makeWorker(settingsFor(MapType::GoogleRoadMap), tag));
        workers.back()->start();
    }
    // Once two requests arrive, each worker holds exactly one tile.
    ASSERT_TRUE(m_proxy.waitForRequests(2));
    for (auto& worker : workers) {
        // active turns false as soon as stop is called, even though the tile is still in progress.
        worker->stop();
        EXPECT_FALSE(worker->active());
    }
    // Releasing the held answers lets both tiles finish; only then can the two reports arrive.
    m_proxy.release();
    ASSERT_TRUE(m_reports.waitFor(2));
    workers.clear();  // joins: nothing else may happen before

    // No worker took a third tile after stop.
    EXPECT_EQ(m_proxy.requestCount(), 2);
    for (const Report& report : m_reports.all()) {
        EXPECT_TRUE(report.succeed);
    }
    Tile next;
    ASSERT_TRUE(m_cursor.nextTile(next));
    // Tiles (0,0,3) and (0,1,3) were taken by the two workers, so the cursor's next tile is
    // (0,2,3).
    EXPECT_EQ(next, (Tile{0, 2, 3}));
}

TEST_F(TileDownloaderTest, StopDuringTheDelayStillMakesTheRemainingAttempts) {
    m_cursor.reset(squareBounds({{3, 1, 8}}));
    // Only the first answer is a 500; after it the worker sleeps the 1 s delay, and its retry gets
    // the default PNG answer.
    m_proxy.enqueue({FakeAnswer::error(500, kHtmlPage)});
    DownloadSettings settings = settingsFor(MapType::GoogleRoadMap);
    settings.downloadDelay = 1;
    auto worker = makeWorker(settings);
    worker->start();
    ASSERT_TRUE(m_proxy.waitForRequests(1));
    // stop comes during the delay, but the retry still happens.
    worker->stop();
    ASSERT_TRUE(m_reports.waitFor(1));
    worker.reset();

    // One failed attempt plus one retry make the two requests, and the single report is a success.
    EXPECT_EQ(m_proxy.requestCount(), 2);
    ASSERT_EQ(m_reports.all().size(), 1u);
    EXPECT_TRUE(m_reports.all()[0].succeed);
    Tile next;
    ASSERT_TRUE(m_cursor.nextTile(next));
    // Only tile (0,0,3) was taken, so (0,1,3) is still left in the cursor.
    EXPECT_EQ(next, (Tile{0, 1, 3}));
}

// Destroying a busy worker abandons its tile, whether it waits for an answer or for its
// next attempt, and joins the thread.
TEST_F(TileDownloaderTest, DestroyingARunningWorkerAbandonsItsTileAndJoins) {
    struct Case {
        const char* name;
        FakeAnswer answer;
        int delay;
    };
    const Case cases[] = {
        {"waiting for an answer", FakeAnswer::image(tinyPng()).heldBack(), 0},
        {"waiting to try again", FakeAnswer::error(500, kHtmlPage), 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder output;
        FakeTileProxy proxy;
        proxy.setDefaultAnswer(c.answer);
        Reports reports;
        // A local cursor for each case, declared before the worker so it outlives it.
        TileCursor cursor;
        cursor.reset(squareBounds({{3, 1, 8}}));
        DownloadSettings settings = settingsFor(MapType::GoogleRoadMap);
        settings.outputDirectory = output.path();
        settings.downloadDelay = c.delay;
        proxy.useAsProxy(settings);
        auto worker = std::make_unique<TileDownloader>(cursor, m_urls, 0);
        worker->applySettings(settings);
        worker->setProgressCallback(reports.callback());
        worker->start();
        ASSERT_TRUE(proxy.waitForRequests(1));

        // Destroying the worker must end both kinds of wait at once; a held answer is never
        // released in this test.
        worker.reset();

        // The abandoned tile gets no retry, no report and no file.
        EXPECT_EQ(proxy.requestCount(), 1);
        EXPECT_TRUE(reports.all().empty());
        EXPECT_FALSE(fs::exists(fs::path(output.path()) / "googlemaps/roadmap/3/0/0.png"));
    }
}

TEST_F(TileDownloaderTest, StartClearsTaskFinishedUntilTheCursorRunsOut) {
    m_cursor.reset(squareBounds({{3, 1, 1}}));
    m_proxy.setDefaultAnswer(FakeAnswer::image(tinyPng()).heldBack());
    auto worker = makeWorker(settingsFor(MapType::GoogleRoadMap));
    // setTaskFinished(true) marks the worker as finished before it has run, and it is not active.
    worker->setTaskFinished(true);
    EXPECT_FALSE(worker->active());

    // start clears taskFinished; with the answer held back, the worker is active with its tile in
    // progress.
    worker->start();
    ASSERT_TRUE(m_proxy.waitForRequests(1));
    EXPECT_TRUE(worker->active());
    EXPECT_FALSE(worker->taskFinished());

    m_proxy.release();
    // With one tile in the cursor, taskFinished is set again once the held answer is released and
    // the cursor runs out.
    ASSERT_TRUE(waitUntil([&] { return worker->taskFinished(); }));
    EXPECT_FALSE(worker->active());
    EXPECT_EQ(m_reports.all().size(), 1u);
}

}  // namespace
}  // namespace korvane
