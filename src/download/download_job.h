#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "core/area.h"
#include "download/download_settings.h"
#include "download/tile_downloader.h"
#include "download/tile_url_builder.h"

namespace korvane {

enum class DownloadStatus : std::uint8_t { Downloading, Paused, Stopped };

// "下载中", "暂停", "完毕".
std::string_view downloadStatusName(DownloadStatus status);

// Counters of one download. All counts are 64-bit.
struct DownloadInfo {
    std::int64_t total = 0;
    std::int64_t succeed = 0;
    std::int64_t previousSucceed = 0;
    std::int64_t failed = 0;
    std::int64_t failed404 = 0;
    std::int64_t fileSize = 0;
    std::int64_t previousFileSize = 0;
    std::int64_t previousElapsedMs = 0;
    std::int64_t speed1 = 0;  // bytes per second
    std::int64_t speed2 = 0;  // tiles per second
    std::chrono::steady_clock::time_point activity{};
    std::int64_t elapsedMs = 0;

    // Of `succeed`: tiles that were already in the cache (nothing downloaded for them).
    std::int64_t cached = 0;
    // Of `failed`: tiles the server refused every time with an error status other than 404
    // (400, 403, 500...), which another run would not get either, and the status of the
    // first of them.
    std::int64_t refused = 0;
    int refusedStatus = 0;
    bool refusedStatusesDiffer = false;
    // Of `failed`: tiles that could not be stored here, the text of the last such error, and
    // how many tiles in a row failed that way with none stored in between.
    std::int64_t localFailed = 0;
    std::string localError;
    std::int64_t localFailureStreak = 0;
    // The download was ended early because every tile failed to be stored here.
    bool stoppedByLocalErrors = false;
};

// Tiles in a row that could not be stored here, with none stored in between, after which a
// download gives up: the disk is full, the folder is read-only or not a folder.
inline constexpr std::int64_t kLocalFailureLimit = 16;

// "01:05", "01:02:03", "1天00:00:00".
std::string formatDuration(std::int64_t ms);
// "512B", "1.5KB", "10.0MB", ... "big" from 2^60 bytes.
std::string formatByteSize(std::int64_t bytes);

// The most tiles one download takes; larger counts are cut to it.
inline constexpr std::int64_t kMaxDownloadTiles = 2147483647;
// The warning shown when a count is cut.
std::string tooManyTilesMessage(std::int64_t count);

// What the job needs of a download worker: TileDownloader in the program, fakes in tests.
// The job calls these on its controlling thread; the worker calls the progress callback on
// its own thread.
class DownloadWorker {
public:
    virtual ~DownloadWorker() = default;
    virtual void applySettings(const DownloadSettings& settings) = 0;
    virtual void setProgressCallback(DownloadProgressCallback callback) = 0;
    virtual void start() = 0;
    virtual void stop() = 0;
    virtual bool active() const = 0;
    virtual bool taskFinished() const = 0;
    // Starts giving up the tile in progress without waiting; true when the destructor then
    // returns at once, false (the default) when it may still wait for the tile.
    virtual bool letGo() { return false; }
};

// Creates the worker of pool slot `tag`, taking its tiles from `cursor`.
using DownloadWorkerFactory = std::function<std::unique_ptr<DownloadWorker>(TileCursor& cursor, int tag)>;

// One download: the pool of up to 80 workers (kept and reused between downloads), the
// counters, the 500 ms check, pause/resume/stop and the final report. All methods but the
// workers' progress reports are called from one controlling thread (the GUI thread or the
// CLI's main thread), which calls tick() every 500 ms while a download runs.
class DownloadJob {
public:
    static constexpr int kMaxWorkers = 80;

    // With TileDownloaders that take turns between the engine threads (one per core, at most
    // two): the thread count is the number of concurrent transfers. Throws HttpError when
    // libcurl cannot be set up (on start()).
    explicit DownloadJob(std::shared_ptr<const TileUrlBuilder> urls);
    // With workers from `factory` instead of TileDownloader.
    explicit DownloadJob(DownloadWorkerFactory factory);
    // Stops and destroys every worker; a TileDownloader abandons the transfer it is on (no
    // partial tile is left), and the engines' threads are joined.
    ~DownloadJob();
    DownloadJob(const DownloadJob&) = delete;
    DownloadJob& operator=(const DownloadJob&) = delete;

    // Starts a download over `bounds` (`count` is their tile count, already capped by the
    // caller at kMaxDownloadTiles) with `threadCount` workers (clamped to 1..80). A count of 0
    // finishes at once. Does nothing unless the job is stopped. Workers that ran out of tiles
    // are reused; any other worker (still on a tile of the last download) is replaced. The
    // workers of slots 0..threadCount-1 are created when missing, given `settings` and
    // started; the others stay idle.
    void start(const TileBounds& bounds, std::int64_t count, const DownloadSettings& settings,
               int threadCount);
    void pause();   // workers stop after their current tile; elapsed time stops
    void resume();  // workers continue with the tiles not yet handed out
    void stop();    // user stop: finishes without a report

    // One check: counters, speeds, end detection. Returns true when the download ended now.
    // Does nothing until the first tile report of a download (and while paused).
    bool tick();
    // True when the next tick() will end the download: every tile reported, every worker
    // out of tiles, or kLocalFailureLimit tiles in a row that could not be stored. Lets a caller that polls more often than every 500 ms end without delay.
    bool endReached() const;

    // The workers' progress report (the callback of every worker of the pool). Any thread;
    // the reports are serialised by the job's lock. Counted while downloading and while
    // paused (a tile in progress when the pause came is stored and counted); ignored once
    // stopped.
    void onDownloadProgress(const TileReport& report);
    // The same for a tile downloaded (or failed) with this status.
    void onDownloadProgress(bool succeed, std::int64_t size, int resultCode);

    DownloadStatus status() const;
    DownloadInfo info() const;
    // "已用时间:%s 剩余时间:%s 总数:%d 成功:%d 失败:%d 大小:%s 速度:%s/s,%d张/s"
    std::string statusLine() const;
    // The final report (empty after a user stop or a download of 0 tiles).
    std::string report() const;
    bool userStopped() const;
    // Workers of the current (or last) download.
    int threadCount() const;
    // Slots of the pool that hold a worker (created by this or an earlier download).
    int createdWorkers() const;

    // Called on the controlling thread when a download ends: userStopped, report text.
    void setFinishedHandler(std::function<void(bool userStopped, const std::string& report)> handler);

    // For tests: the clock behind Activity, the 30-minute rule and the stopwatch. Set it
    // before the first start().
    void setClock(std::function<std::chrono::steady_clock::time_point()> clock);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace korvane
