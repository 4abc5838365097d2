#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <QTemporaryDir>

#include "config/profile_text.h"
#include "core/area.h"
#include "download/download_format.h"
#include "download/download_job.h"
#include "download/tile_downloader.h"
#include "download/tile_url_builder.h"
#include "support/fake_tile_proxy.h"
#include "io/tile_cache_layout.h"

namespace korvane {
namespace {

using namespace std::chrono_literals;
using TimePoint = std::chrono::steady_clock::time_point;

// What a fake worker went through, kept by the test after the job owns the worker.
struct WorkerTrace {
    int constructed = 0;
    int destroyed = 0;
    int starts = 0;
    int stops = 0;
    bool finished = false;
    int tag = -1;
    DownloadSettings settings;
    QString boundsAtStart;             // the cursor's bounds when the worker was started
    std::int64_t succeedAtStart = -1;  // the job's counter then
};

class FakeWorker final : public DownloadWorker {
public:
    FakeWorker(TileCursor& cursor, WorkerTrace& trace, const DownloadJob* const& job)
        : m_cursor(cursor), m_trace(trace), m_job(job) {
        ++m_trace.constructed;
    }
    ~FakeWorker() override { ++m_trace.destroyed; }
    void applySettings(const DownloadSettings& settings) override { m_trace.settings = settings; }
    void setProgressCallback(DownloadProgressCallback callback) override { m_callback = std::move(callback); }
    void start() override {
        ++m_trace.starts;
        m_trace.finished = false;
        m_trace.boundsAtStart = tileBoundsToStr(m_cursor.bounds());
        m_trace.succeedAtStart = m_job->info().succeed;
        m_active = true;
    }
    void stop() override {
        ++m_trace.stops;
        m_active = false;
    }
    bool active() const override { return m_active; }
    bool taskFinished() const override { return m_trace.finished; }

private:
    TileCursor& m_cursor;
    WorkerTrace& m_trace;
    const DownloadJob* const& m_job;
    DownloadProgressCallback m_callback;
    bool m_active = false;
};

TileBounds boundsAt(int zoom, std::int64_t& count) {
    ZoomLevelArray zooms{};
    zooms[static_cast<std::size_t>(zoom)] = true;
    return calculateTileBounds(zooms, strToArray("110.56641,25.41847,109.93469,25.02091"),
                               Tiling::WebMercator, count);
}

// A job with fake workers, a hand-driven clock and a record of its finished calls.
class DownloadJobTest : public ::testing::Test {
protected:
    DownloadJobTest() {
        m_job = std::make_unique<DownloadJob>([this](TileCursor& cursor, int tag) {
            traces[static_cast<std::size_t>(tag)].tag = tag;
            return std::make_unique<FakeWorker>(cursor, traces[static_cast<std::size_t>(tag)], m_jobPointer);
        });
        m_jobPointer = m_job.get();
        m_job->setClock([this] { return now; });
        m_job->setFinishedHandler([this](bool userStopped, const std::string& report) {
            finishes.emplace_back(userStopped, report);
        });
    }

    DownloadJob& job() { return *m_job; }

    void start(std::int64_t count, int threads) {
        std::int64_t ignored = 0;
        DownloadSettings settings;
        settings.outputDirectory = "/tiles";
        job().start(boundsAt(10, ignored), count, settings, threads);
    }

    void finishWorkers(int first, int last) {
        for (int i = first; i <= last; ++i) {
            traces[static_cast<std::size_t>(i)].finished = true;
        }
    }

    TimePoint now{std::chrono::hours(1000)};
    std::array<WorkerTrace, DownloadJob::kMaxWorkers> traces;
    std::vector<std::pair<bool, std::string>> finishes;

private:
    const DownloadJob* m_jobPointer = nullptr;
    std::unique_ptr<DownloadJob> m_job;
};

TEST_F(DownloadJobTest, CountsReportsAndComputesRunningAndFinalSpeeds) {
    start(6, 2);
    EXPECT_EQ(job().status(), DownloadStatus::Downloading);
    now += 500ms;
    EXPECT_FALSE(job().tick()) << "no check before the first report";
    EXPECT_EQ(job().info().elapsedMs, 0);

    job().onDownloadProgress(true, 100, 200);
    job().onDownloadProgress(true, 100, 200);
    job().onDownloadProgress(false, 0, 404);
    job().onDownloadProgress(false, 7, 500);
    now += 500ms;
    EXPECT_FALSE(job().tick());
    DownloadInfo info = job().info();
    EXPECT_EQ(info.succeed, 2);
    EXPECT_EQ(info.failed, 2);
    EXPECT_EQ(info.failed404, 1);
    EXPECT_EQ(info.fileSize, 200);
    EXPECT_EQ(info.elapsedMs, 1000);
    EXPECT_EQ(info.speed1, 200) << "one whole second";
    EXPECT_EQ(info.speed2, 2);
    EXPECT_EQ(info.previousFileSize, 200);
    EXPECT_EQ(info.previousSucceed, 2);
    EXPECT_EQ(info.previousElapsedMs, 1000);

    now += 2000ms;
    job().onDownloadProgress(true, 600, 200);
    EXPECT_FALSE(job().tick());
    info = job().info();
    EXPECT_EQ(info.speed1, 300) << "600 bytes in the 2 s since the last check";
    EXPECT_EQ(info.speed2, 0) << "one tile in 2 s";

    now += 2000ms;
    EXPECT_FALSE(job().tick());
    EXPECT_EQ(job().info().speed1, 300) << "no bytes: the speeds stay";
    EXPECT_EQ(job().statusLine(),
              "已用时间:00:05 剩余时间:--:-- 总数:6 成功:3 失败:2 大小:800B 速度:300B/s,0张/s");
    EXPECT_TRUE(finishes.empty());

    EXPECT_FALSE(job().endReached());
    job().onDownloadProgress(true, 200, 200);  // the bar is full: 4 + 2
    EXPECT_TRUE(job().endReached());
    now += 1000ms;
    EXPECT_TRUE(job().tick());
    info = job().info();
    EXPECT_EQ(job().status(), DownloadStatus::Stopped);
    EXPECT_EQ(info.speed1, 1000 / 6) << "final speed: all bytes over the whole run";
    EXPECT_EQ(info.speed2, 0);
    ASSERT_EQ(finishes.size(), 1u);
    EXPECT_FALSE(finishes[0].first);
    EXPECT_EQ(finishes[0].second,
              "已成功下载 4 张切片，其中 1 张瓦片服务器上不存在。\r\n文件大小为 1000B，下载共耗时 00:06 。"
              "还有 1 张需要下载，请重新下载一次。\r\n\r\n平均下载速度 166B/s，0 张/s \r\n\r\n"
              "现在是否需要拼接或者导出地图？");
    EXPECT_EQ(job().report(), finishes[0].second);
    EXPECT_FALSE(job().tick()) << "the check ends with the download";
}

TEST_F(DownloadJobTest, EndsWhenEveryWorkerOfThePoolRanOutOfTiles) {
    start(100, 3);
    job().onDownloadProgress(true, 10, 200);
    finishWorkers(0, 1);
    now += 500ms;
    EXPECT_FALSE(job().endReached());
    EXPECT_FALSE(job().tick()) << "worker 2 is still busy";
    finishWorkers(2, 2);
    EXPECT_TRUE(job().endReached()) << "a caller polling often can end at once";
    now += 500ms;
    EXPECT_TRUE(job().tick());
    EXPECT_FALSE(job().endReached()) << "the download has ended";
    ASSERT_EQ(finishes.size(), 1u);
    EXPECT_EQ(finishes[0].second.rfind("已成功下载 1 张瓦片。\r\n\r\n", 0), 0u) << finishes[0].second;
}

TEST_F(DownloadJobTest, EndsAfterThirtyWholeMinutesWithoutAReport) {
    start(100, 2);
    job().onDownloadProgress(false, 0, 503);
    now += 29min + 59s + 999ms;
    EXPECT_FALSE(job().tick());
    now += 1ms;
    EXPECT_TRUE(job().tick());
    ASSERT_EQ(finishes.size(), 1u);
    // The 99 tiles never reported are as missing as the failed one.
    EXPECT_EQ(finishes[0].second.rfind("已成功下载 0 张瓦片，还有 100 张需要下载，请重新下载一次。\r\n", 0),
              0u);
}

// A tile in progress when the pause comes is stored; its report is counted, so that every
// tile is counted exactly once whatever the pauses.
TEST_F(DownloadJobTest, PauseCountsTilesInFlightAndStopsTheClockUntilResumed) {
    start(10, 4);
    job().onDownloadProgress(true, 50, 200);
    now += 1000ms;
    job().pause();
    EXPECT_EQ(job().status(), DownloadStatus::Paused);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(traces[static_cast<std::size_t>(i)].stops, 1) << i;
    }
    job().onDownloadProgress(true, 50, 200);  // a tile that was in flight
    now += 10min;
    EXPECT_FALSE(job().tick()) << "no check while paused";
    EXPECT_EQ(job().info().succeed, 2);

    now += 40min;  // a long pause is no inactivity
    job().resume();
    EXPECT_EQ(job().status(), DownloadStatus::Downloading);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(traces[static_cast<std::size_t>(i)].starts, 2) << i;
    }
    now += 1000ms;
    EXPECT_FALSE(job().tick()) << "resuming restarts the check and sets Activity";
    EXPECT_EQ(job().info().elapsedMs, 2000) << "the pause is not counted";
    job().onDownloadProgress(true, 50, 200);
    EXPECT_EQ(job().info().succeed, 3);
}

TEST_F(DownloadJobTest, UserStopEndsWithoutReportAndIgnoresLaterReports) {
    start(10, 3);
    job().onDownloadProgress(true, 50, 200);
    job().stop();
    EXPECT_EQ(job().status(), DownloadStatus::Stopped);
    EXPECT_TRUE(job().userStopped());
    EXPECT_EQ(job().report(), "");
    ASSERT_EQ(finishes.size(), 1u);
    EXPECT_EQ(finishes[0], std::make_pair(true, std::string()));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(traces[static_cast<std::size_t>(i)].stops, 1) << i;
    }
    job().onDownloadProgress(true, 50, 200);
    EXPECT_EQ(job().info().succeed, 1);
    EXPECT_FALSE(job().tick());
    job().stop();
    EXPECT_EQ(finishes.size(), 1u) << "stopping a stopped job does nothing";
}

TEST_F(DownloadJobTest, NothingToDownloadFinishesAtOnceWithoutReport) {
    start(0, 2);
    EXPECT_EQ(job().status(), DownloadStatus::Stopped);
    ASSERT_EQ(finishes.size(), 1u);
    EXPECT_EQ(finishes[0], std::make_pair(false, std::string()));
    EXPECT_EQ(job().info().total, 0);
}

TEST_F(DownloadJobTest, ReusesThePoolAndStartsOnlyTheSlotsOfTheThreadCount) {
    start(100, 15);
    EXPECT_EQ(job().createdWorkers(), 15);
    job().onDownloadProgress(true, 1, 200);
    finishWorkers(0, 14);
    ASSERT_TRUE(job().tick());

    start(100, 5);
    EXPECT_EQ(job().threadCount(), 5);
    EXPECT_EQ(job().createdWorkers(), 15);
    for (int i = 0; i < 15; ++i) {
        const WorkerTrace& trace = traces[static_cast<std::size_t>(i)];
        EXPECT_EQ(trace.tag, i);
        EXPECT_EQ(trace.constructed, 1) << i << ": kept between downloads";
        EXPECT_EQ(trace.starts, i < 5 ? 2 : 1) << i;
        EXPECT_EQ(trace.settings.outputDirectory, "/tiles");
    }
    job().onDownloadProgress(true, 1, 200);
    finishWorkers(0, 4);
    EXPECT_TRUE(job().tick()) << "idle slots 5..14 do not hold the download open";

    const struct {
        int requested;
        int used;
    } clamps[] = {{0, 1}, {-3, 1}, {80, 80}, {200, 80}};
    for (const auto& clamp : clamps) {
        start(100, clamp.requested);
        EXPECT_EQ(job().threadCount(), clamp.used) << clamp.requested;
        job().stop();
    }
}

TEST_F(DownloadJobTest, ReplacesWorkersThatMayStillBeOnATileOfTheLastDownload) {
    start(100, 4);
    job().onDownloadProgress(true, 1, 200);
    finishWorkers(0, 1);  // 2 and 3 are still on a tile when the user stops
    job().stop();

    start(100, 3);
    const int constructed[] = {1, 1, 2, 1};
    const int destroyed[] = {0, 0, 1, 1};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(traces[static_cast<std::size_t>(i)].constructed, constructed[i]) << i;
        EXPECT_EQ(traces[static_cast<std::size_t>(i)].destroyed, destroyed[i]) << i;
    }
    EXPECT_EQ(job().createdWorkers(), 3) << "slot 3 stays empty until a download needs it";
}

TEST_F(DownloadJobTest, ANewDownloadResetsItsCountersBeforeAnyWorkerStarts) {
    start(3, 2);
    job().onDownloadProgress(true, 500, 200);
    job().onDownloadProgress(false, 0, 404);
    job().onDownloadProgress(true, 500, 200);
    now += 2000ms;
    EXPECT_TRUE(job().tick());
    const DownloadInfo first = job().info();
    ASSERT_EQ(first.speed1, 500);

    // A second download over other bounds: the workers see the new bounds and reset counters.
    std::int64_t count = 0;
    const TileBounds other = boundsAt(12, count);
    job().start(other, count, DownloadSettings{}, 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(traces[static_cast<std::size_t>(i)].boundsAtStart, tileBoundsToStr(other)) << i;
        EXPECT_EQ(traces[static_cast<std::size_t>(i)].succeedAtStart, 0) << i;
    }
    const DownloadInfo second = job().info();
    EXPECT_EQ(second.total, count);
    EXPECT_EQ(second.succeed, 0);
    EXPECT_EQ(second.failed, 0);
    EXPECT_EQ(second.failed404, 0);
    EXPECT_EQ(second.fileSize, 0);
    EXPECT_EQ(second.previousFileSize, 0);
    EXPECT_EQ(second.previousElapsedMs, 0);
    // Speeds and times belong to the new download: nothing of the previous one shows.
    EXPECT_EQ(second.previousSucceed, 0);
    EXPECT_EQ(second.speed1, 0);
    EXPECT_EQ(second.speed2, 0);
    EXPECT_EQ(second.elapsedMs, 0);
    EXPECT_EQ(second.activity, now);
    EXPECT_NE(first.activity, now);

    job().start(other, count, DownloadSettings{}, 40);
    EXPECT_EQ(job().threadCount(), 2) << "starting a running download does nothing";
}

// --- With the real workers and a fake tile server -------------------------------------------

namespace fs = std::filesystem;
using testutil::FakeAnswer;
using testutil::FakeRequest;
using testutil::FakeTileProxy;
using testutil::tinyPng;

using testutil::tilesOf;

int tileFiles(const std::string& folder) {
    int count = 0;
    if (fs::exists(folder)) {
        for (const auto& entry : fs::recursive_directory_iterator(folder)) {
            count += entry.is_regular_file() && entry.path().extension() == ".png" ? 1 : 0;
        }
    }
    return count;
}

// Checks `condition` until it holds; false when it did not within `limit`.
template <typename Condition>
bool waitFor(Condition condition, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

// Checks the way the program does (every 500 ms in the program; faster here) until the
// download ends; false when it did not end within a minute.
bool runToTheEnd(DownloadJob& job) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (job.status() != DownloadStatus::Stopped && std::chrono::steady_clock::now() < deadline) {
        job.tick();
        std::this_thread::sleep_for(10ms);
    }
    return job.status() == DownloadStatus::Stopped;
}

class DownloadJobWithWorkersTest : public ::testing::Test {
protected:
    DownloadJobWithWorkersTest() : job(std::make_shared<const TileUrlBuilder>()) {}

    // Every request goes to a proxy on 127.0.0.1 at `proxyPort`.
    DownloadSettings settings(int proxyPort) const {
        DownloadSettings settings;
        settings.mapType = MapType::GoogleRoadMap;
        settings.outputDirectory = output.path().toStdString();
        settings.logFileName = output.filePath("task.log").toStdString();
        settings.failedTryTimes = 2;
        settings.downloadDelay = 0;
        settings.connectTimeoutSeconds = 5;
        settings.transferTimeoutSeconds = 10;
        settings.proxyType = 2;
        settings.proxyHost = "127.0.0.1";
        settings.proxyPort = std::to_string(proxyPort);
        return settings;
    }

    std::string tilePath(const Tile& tile) const {
        return tileFilePath(mainLayerFolder(output.path().toStdString(), MapType::GoogleRoadMap), tile, 0,
                            ".png");
    }

    QTemporaryDir output;
    DownloadJob job;
};

TEST_F(DownloadJobWithWorkersTest, PauseThenResumeContinuesWithTheTilesNotYetHandedOut) {
    FakeTileProxy proxy;
    std::int64_t count = 0;
    const TileBounds bounds = boundsAt(12, count);
    const std::vector<Tile> tiles = tilesOf(bounds);
    ASSERT_EQ(static_cast<std::int64_t>(tiles.size()), count);
    // Six tiles come at once; the next two wait for release(), so the pause finds both
    // workers in the middle of a tile.
    proxy.setPlan([](const FakeRequest& request) {
        FakeAnswer answer = FakeAnswer::image(tinyPng());
        return request.index >= 6 ? answer.heldBack() : answer;
    });
    job.start(bounds, count, settings(proxy.port()), 2);
    ASSERT_TRUE(proxy.waitForRequests(8));
    job.pause();
    proxy.release();

    // The two tiles in progress are stored, but their reports come while paused.
    ASSERT_TRUE(waitFor([&] { return job.info().succeed >= 8; }));
    EXPECT_EQ(tileFiles(output.path().toStdString()), 8);
    EXPECT_EQ(proxy.requestCount(), 8) << "paused workers take no tile";
    EXPECT_EQ(job.info().succeed, 8) << "tiles finished while paused are counted";

    const auto resumed = std::chrono::steady_clock::now();
    job.resume();
    ASSERT_TRUE(runToTheEnd(job));
    for (const FakeRequest& request : proxy.requests()) {
        if (request.index >= 8) {
            EXPECT_GE(request.arrived, resumed) << "paused workers take no tile: " << request.target;
        }
    }
    std::set<std::string> targets;
    for (const FakeRequest& request : proxy.requests()) {
        targets.insert(request.target);
    }
    EXPECT_EQ(proxy.requestCount(), count) << "every tile requested once";
    EXPECT_EQ(static_cast<std::int64_t>(targets.size()), count);
    for (const Tile& tile : tiles) {
        EXPECT_TRUE(fs::is_regular_file(tilePath(tile))) << tilePath(tile);
    }
    EXPECT_EQ(job.info().succeed, count) << "every tile counted once";
    EXPECT_FALSE(job.userStopped());
    EXPECT_EQ(job.report().rfind("已成功下载 " + std::to_string(count) + " 张瓦片。\r\n\r\n", 0), 0u)
        << job.report();
}

TEST_F(DownloadJobWithWorkersTest, TilesAllInTheCacheAreReportedStoredWithoutARequest) {
    std::int64_t count = 0;
    const TileBounds bounds = boundsAt(12, count);
    std::int64_t bytes = 0;
    std::size_t padding = 0;
    for (const Tile& tile : tilesOf(bounds)) {
        const std::string image = tinyPng() + std::string(padding++, '\0');
        fs::create_directories(fs::path(tilePath(tile)).parent_path());
        std::ofstream(tilePath(tile), std::ios::binary) << image;
        bytes += static_cast<std::int64_t>(image.size());
    }
    std::string finishedReport;
    job.setFinishedHandler([&](bool, const std::string& report) { finishedReport = report; });
    // A request would fail: nothing listens there.
    const testutil::ClosedPort nowhere;
    job.start(bounds, count, settings(nowhere.port()), 4);
    ASSERT_TRUE(runToTheEnd(job));
    const DownloadInfo info = job.info();
    EXPECT_EQ(info.succeed, count);
    EXPECT_EQ(info.failed, 0);
    EXPECT_EQ(info.fileSize, bytes);
    EXPECT_GT(info.speed1, 0) << "the speed counts the cached sizes";
    EXPECT_EQ(finishedReport.rfind("已成功下载 " + std::to_string(count) + " 张瓦片。\r\n\r\n文件大小为 " +
                                       formatByteSize(bytes) + "，",
                                   0),
              0u)
        << finishedReport;
}

// The Tencent hybrid map: a main layer and a label overlay, every tile in both folders.
std::vector<std::string> mainTilesWithoutOverlay(const std::string& output) {
    const fs::path mainFolder = mainLayerFolder(output, MapType::SosoHybrid);
    const fs::path overlayFolder = overlayLayerFolder(output, MapType::SosoHybrid);
    std::vector<std::string> missing;
    if (!fs::exists(mainFolder)) {
        return missing;
    }
    for (const auto& entry : fs::recursive_directory_iterator(mainFolder)) {
        if (!entry.is_regular_file() || entry.path().filename().string().starts_with(".")) {
            continue;
        }
        fs::path overlay = overlayFolder / fs::relative(entry.path(), mainFolder);
        overlay.replace_extension(".png");
        if (!fs::is_regular_file(overlay)) {
            missing.push_back(entry.path().string());
        }
    }
    return missing;
}

// Every request answered with a PNG, the overlay a little later than the main layer: the
// window in which a download that ended on its main layers lost the last overlay.
void answerEveryLayerWithAPng(FakeTileProxy& proxy) {
    proxy.setPlan([](const FakeRequest& request) {
        FakeAnswer answer = FakeAnswer::image(tinyPng());
        return request.target.find("TranTiles") != std::string::npos ? answer.slow(15ms) : answer;
    });
}

// The download ends, and the job is destroyed as the command line does at once, only when
// every tile has both of its layers on disk; and every tile is counted once.
TEST_F(DownloadJobWithWorkersTest, TwoLayerDownloadsEndOnlyWhenEveryOverlayIsStored) {
    FakeTileProxy proxy;
    answerEveryLayerWithAPng(proxy);
    std::int64_t count = 0;
    const TileBounds bounds = boundsAt(10, count);  // short downloads: the end comes often
    ASSERT_GE(count, 2);
    const auto urls = std::make_shared<const TileUrlBuilder>();
    for (int run = 0; run < 24; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        QTemporaryDir folder;
        DownloadSettings twoLayers = settings(proxy.port());
        twoLayers.mapType = MapType::SosoHybrid;
        twoLayers.outputDirectory = folder.path().toStdString();
        DownloadInfo info;
        {
            DownloadJob oneRun(urls);
            oneRun.start(bounds, count, twoLayers, 1 + run % 3);
            ASSERT_TRUE(runToTheEnd(oneRun));
            info = oneRun.info();
        }
        EXPECT_EQ(info.succeed, count);
        EXPECT_EQ(info.failed, 0);
        EXPECT_EQ(tileFiles(folder.path().toStdString()), 2 * count) << "a main tile and an overlay each";
        EXPECT_EQ(mainTilesWithoutOverlay(folder.path().toStdString()), std::vector<std::string>{});
    }
}

// Pauses land in the middle of tiles (of both layers): every tile is still counted exactly
// once, and the counts add up to the total.
TEST_F(DownloadJobWithWorkersTest, EveryTileIsCountedOnceWhateverThePauses) {
    FakeTileProxy proxy;
    proxy.setPlan([](const FakeRequest&) { return FakeAnswer::image(tinyPng()).slow(5ms); });
    std::int64_t count = 0;
    const TileBounds bounds = boundsAt(13, count);
    DownloadSettings twoLayers = settings(proxy.port());
    twoLayers.mapType = MapType::SosoHybrid;
    job.start(bounds, count, twoLayers, 4);
    for (int pause = 0; pause < 6 && job.status() == DownloadStatus::Downloading; ++pause) {
        proxy.waitForRequests(proxy.requestCount() + 6);
        job.pause();
        // The tiles in progress finish meanwhile: every tile asked for is then reported,
        // each after its two layers.
        ASSERT_TRUE(waitFor([&] {
            const DownloadInfo info = job.info();
            return proxy.requestCount() == 2 * (info.succeed + info.failed);
        }));
        job.resume();
    }
    ASSERT_TRUE(runToTheEnd(job));
    const DownloadInfo info = job.info();
    EXPECT_EQ(info.succeed + info.failed, info.total);
    EXPECT_EQ(info.succeed, count);
    EXPECT_EQ(tileFiles(output.path().toStdString()), 2 * count);
    EXPECT_EQ(job.report().rfind("已成功下载 " + std::to_string(count) + " 张瓦片。\r\n\r\n", 0), 0u)
        << job.report();
}

// A file where the tile folder should be (permissions do not stop root, this does): every
// tile fails for a local reason, the log says why with the system's text, and the download
// gives up early with one clear message instead of working through every tile.
TEST_F(DownloadJobWithWorkersTest, StopsEarlyWhenNoTileCanBeStoredHere) {
    FakeTileProxy proxy;
    std::int64_t count = 0;
    const TileBounds bounds = boundsAt(14, count);
    ASSERT_GT(count, 4 * kLocalFailureLimit);
    std::ofstream(output.filePath("googlemaps").toStdString()) << "a file, not a folder";
    job.start(bounds, count, settings(proxy.port()), 2);
    ASSERT_TRUE(runToTheEnd(job));
    const DownloadInfo info = job.info();
    EXPECT_TRUE(info.stoppedByLocalErrors);
    EXPECT_EQ(info.succeed, 0);
    EXPECT_EQ(info.localFailed, info.failed);
    EXPECT_GE(info.failed, kLocalFailureLimit);
    EXPECT_LT(info.failed, count / 2) << "the download stopped early";
    EXPECT_FALSE(job.userStopped());
    const std::string expected = "瓦片无法保存到本地，下载已提前停止：无法写入 " +
                                 output.path().toStdString() + "/googlemaps/roadmap/14/";
    EXPECT_EQ(job.report().rfind(expected, 0), 0u) << job.report();
    // Every tile is still to be downloaded, also those the early stop never tried.
    EXPECT_NE(job.report().find(": Not a directory\r\n已成功下载 0 张瓦片，还有 " + std::to_string(count) +
                                " 张需要下载，请重新下载一次。"),
              std::string::npos)
        << job.report();
    EXPECT_EQ(job.report().find("现在是否需要拼接或者导出地图？"), std::string::npos) << "nothing to merge";
    std::ifstream log(output.filePath("task.log").toStdString());
    std::string line;
    ASSERT_TRUE(std::getline(log, line));
    EXPECT_NE(line.find("] 无法写入 " + output.path().toStdString() + "/googlemaps/roadmap/14/"),
              std::string::npos)
        << line;
    EXPECT_NE(line.find(": Not a directory"), std::string::npos) << line;
}

// The tile the fake server serves for "x=..&y=..&z=.." in a request: a JPEG of 1 to 40 KB
// whose bytes depend on the tile, so that a body given to the wrong tile, cut, doubled or
// mixed with another shows.
std::string servedTile(const std::string& target) {
    const std::size_t row = target.find("&y=");
    const std::size_t column = target.rfind("x=", row);
    const std::size_t zoom = target.find("&z=", row);
    if (row == std::string::npos || column == std::string::npos || zoom == std::string::npos) {
        return std::string("no tile in ") + target;
    }
    const int x = std::stoi(target.substr(column + 2));
    const int y = std::stoi(target.substr(row + 3));
    const int z = std::stoi(target.substr(zoom + 3));
    std::uint32_t state = static_cast<std::uint32_t>(x * 73856093 ^ y * 19349663 ^ z * 83492791);
    const auto next = [&] {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    std::string body("\xFF\xD8\xFF\xE0", 4);
    body += "x=" + std::to_string(x) + " y=" + std::to_string(y) + " z=" + std::to_string(z) + ";";
    const std::size_t size = 1024 + next() % (40 * 1024);
    while (body.size() < size) {
        body += static_cast<char>(next() & 0xFF);
    }
    body += "\xFF\xD9";
    return body;
}

// 80 transfers at once through a server that fails some first attempts (broken connections,
// 500 pages, slow answers): every tile ends up on disk exactly as the server served it, each
// counted once, with no temporary file left behind.
TEST_F(DownloadJobWithWorkersTest, EightyTransfersStoreEveryTileAsServed) {
    // A server thread per kept-alive connection; the plan runs under the server's lock.
    FakeTileProxy proxy(120);
    std::map<std::string, int> attempts;
    proxy.setPlan([&attempts](const FakeRequest& request) {
        FakeAnswer answer = FakeAnswer::image(servedTile(request.target));
        const int attempt = attempts[request.target]++;
        switch (attempt == 0 ? request.index % 9 : -1) {
            case 1:
                return answer.broken();
            case 4:
                return FakeAnswer::error(500, "<html>busy</html>");
            case 7:
                return answer.slow(20ms);
            default:
                return answer;
        }
    });
    std::int64_t count = 0;
    const TileBounds bounds = boundsAt(14, count);
    ASSERT_GT(count, 6 * DownloadJob::kMaxWorkers);
    DownloadSettings eighty = settings(proxy.port());
    eighty.failedTryTimes = 3;
    job.start(bounds, count, eighty, DownloadJob::kMaxWorkers);
    ASSERT_TRUE(runToTheEnd(job));

    const DownloadInfo info = job.info();
    EXPECT_EQ(info.succeed, count);
    EXPECT_EQ(info.failed, 0);
    const std::string folder = mainLayerFolder(output.path().toStdString(), MapType::GoogleRoadMap);
    std::int64_t bytes = 0;
    for (const Tile& tile : tilesOf(bounds)) {
        const std::string path = tileFilePath(folder, tile, 0, ".jpg");
        const std::string target =
            "x=" + std::to_string(tile.x) + "&y=" + std::to_string(tile.y) + "&z=" + std::to_string(tile.z);
        const std::string expected = servedTile(target);
        std::ifstream in(path, std::ios::binary);
        const std::string stored((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_TRUE(stored == expected) << path << ": " << stored.size() << " bytes of " << expected.size();
        bytes += static_cast<std::int64_t>(expected.size());
    }
    EXPECT_EQ(info.fileSize, bytes);
    EXPECT_GT(proxy.requestCount(), count + count / 9) << "first attempts failed and were repeated";
    std::int64_t files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        files += entry.is_regular_file() ? 1 : 0;
    }
    EXPECT_EQ(files, count) << "one file per tile, no temporary file left";
}

}  // namespace
}  // namespace korvane
