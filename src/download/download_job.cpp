#include "download/download_job.h"

#include <algorithm>
#include <thread>
#include <utility>
#include <vector>

#include "download/download_format.h"

namespace korvane {
namespace {

using Clock = std::function<std::chrono::steady_clock::time_point()>;
using TimePoint = std::chrono::steady_clock::time_point;

// A download ends by itself when no tile was reported for this long.
constexpr std::chrono::minutes kIdleLimit{30};

// Running time that leaves out the pauses.
class Stopwatch {
public:
    void restart(TimePoint now) {
        m_banked = {};
        m_startedAt = now;
        m_running = true;
    }
    void stop(TimePoint now) {
        if (m_running) {
            m_banked += now - m_startedAt;
            m_running = false;
        }
    }
    void resume(TimePoint now) {
        if (!m_running) {
            m_startedAt = now;
            m_running = true;
        }
    }
    std::int64_t elapsedMs(TimePoint now) const {
        const auto total = m_running ? m_banked + (now - m_startedAt) : m_banked;
        return std::chrono::duration_cast<std::chrono::milliseconds>(total).count();
    }

private:
    std::chrono::steady_clock::duration m_banked{};
    TimePoint m_startedAt{};
    bool m_running = false;
};

class TileDownloaderWorker final : public DownloadWorker {
public:
    TileDownloaderWorker(TileCursor& cursor, const TileUrlBuilder& urls, int tag,
                         std::shared_ptr<TileDownloadEngine> engine)
        : m_worker(cursor, urls, tag, std::move(engine)) {}

    void applySettings(const DownloadSettings& settings) override { m_worker.applySettings(settings); }
    void setProgressCallback(DownloadProgressCallback callback) override {
        m_worker.setProgressCallback(std::move(callback));
    }
    void start() override { m_worker.start(); }
    void stop() override { m_worker.stop(); }
    bool active() const override { return m_worker.active(); }
    bool taskFinished() const override { return m_worker.taskFinished(); }
    bool letGo() override {
        m_worker.letGo();
        return true;
    }

private:
    TileDownloader m_worker;
};

// Engine threads of a pool: one per core, at most two. One thread walking every transfer
// and searching one pool of kept-alive connections for each request becomes the limit on a
// fast link; two halve both and let the stores of tiles run side by side.
std::size_t engineThreadCount() {
    return std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 2);
}

}  // namespace

struct DownloadJob::Impl {
    explicit Impl(DownloadWorkerFactory workerFactory) : factory(std::move(workerFactory)) {}

    DownloadWorkerFactory factory;
    TileCursor cursor;
    // Owned by the controlling thread, like threadCount.
    std::array<std::unique_ptr<DownloadWorker>, kMaxWorkers> slots;
    int threadCount = 0;
    Clock clock = [] { return std::chrono::steady_clock::now(); };
    std::function<void(bool, const std::string&)> finished;

    // Serialises the progress reports and guards what they touch and what the controlling
    // thread reads. Never held while calling a worker: a worker may wait for its current
    // tile, whose report needs this lock.
    mutable std::mutex mutex;
    DownloadStatus status = DownloadStatus::Stopped;
    DownloadInfo info;
    bool checking = false;  // the check tick runs; started by the first report
    Stopwatch stopwatch;
    std::string report;
    bool userStopped = false;

    // Every worker of the current pool has run out of tiles (an empty slot counts as done).
    bool poolFinished() const {
        return std::all_of(slots.begin(), slots.begin() + threadCount,
                           [](const auto& worker) { return !worker || worker->taskFinished(); });
    }

    // Destroys the workers `doomed` selects. All are told to let go first; those that can
    // do so at once (an engine's transfers, released together in one turn) are then
    // destroyed here, the others side by side on threads of their own: such a worker may
    // take a while to give up its tile (a fake in tests, say), which would add up over a
    // pool of 80 if they went one after the other.
    template <typename Predicate>
    void destroyWorkers(Predicate doomed) {
        std::vector<std::unique_ptr<DownloadWorker>> released;
        std::vector<std::thread> destroyers;
        for (auto& worker : slots) {
            if (!worker || !doomed(*worker)) {
                continue;
            }
            if (worker->letGo()) {
                released.push_back(std::move(worker));
            } else {
                destroyers.emplace_back([owned = std::move(worker)]() mutable { owned.reset(); });
            }
        }
        released.clear();
        for (std::thread& destroyer : destroyers) {
            destroyer.join();
        }
    }

    void stopPool() {
        for (int i = threadCount - 1; i >= 0; --i) {
            if (slots[static_cast<std::size_t>(i)]) {
                slots[static_cast<std::size_t>(i)]->stop();
            }
        }
    }

    void startPool() {
        for (int i = 0; i < threadCount; ++i) {
            slots[static_cast<std::size_t>(i)]->start();
        }
    }

    void finish(bool byUser) {
        std::string text;
        {
            const std::lock_guard lock(mutex);
            status = DownloadStatus::Stopped;
            checking = false;
            const TimePoint now = clock();
            stopwatch.stop(now);
            userStopped = byUser;
            report =
                info.total > 0 && !byUser ? downloadReport(info, stopwatch.elapsedMs(now)) : std::string();
            text = report;
        }
        if (finished) {
            finished(byUser, text);
        }
    }
};

DownloadJob::DownloadJob(std::shared_ptr<const TileUrlBuilder> urls)
    : DownloadJob([urls = std::move(urls), engines = std::vector<std::shared_ptr<TileDownloadEngine>>(
                                                 engineThreadCount())](
                      TileCursor& cursor, int tag) mutable -> std::unique_ptr<DownloadWorker> {
          // The workers take turns between the engine threads, so that both run as many
          // transfers whatever the pool's size.
          auto& engine = engines[static_cast<std::size_t>(tag) % engines.size()];
          if (!engine) {
              engine = makeTileDownloadEngine();
          }
          return std::make_unique<TileDownloaderWorker>(cursor, *urls, tag, engine);
      }) {}

DownloadJob::DownloadJob(DownloadWorkerFactory factory)
    : m_impl(std::make_unique<Impl>(std::move(factory))) {}

DownloadJob::~DownloadJob() {
    // Stopped all at once, so that none takes another tile while the others are destroyed.
    for (auto& worker : m_impl->slots) {
        if (worker) {
            worker->stop();
        }
    }
    m_impl->destroyWorkers([](const DownloadWorker&) { return true; });
}

void DownloadJob::start(const TileBounds& bounds, std::int64_t count, const DownloadSettings& settings,
                        int threadCount) {
    Impl& d = *m_impl;
    if (status() != DownloadStatus::Stopped) {
        return;
    }
    // A worker that has not run out of tiles may still be on a tile of the last download (it
    // was stopped, paused, or the download ended by the 30-minute rule). Left alone it would
    // take tiles of this download with the last download's settings, and new settings must
    // not reach it mid-tile, so it is replaced; destroying it abandons that tile.
    d.destroyWorkers([](const DownloadWorker& worker) { return !worker.taskFinished(); });
    d.threadCount = std::clamp(threadCount, 1, kMaxWorkers);
    count = std::clamp<std::int64_t>(count, 0, kMaxDownloadTiles);
    d.cursor.reset(bounds);
    {
        const std::lock_guard lock(d.mutex);
        d.status = DownloadStatus::Downloading;
        d.userStopped = false;
        d.report.clear();
        d.info.total = count;
        if (count > 0) {
            // Everything a report or the speeds read starts from nothing: no figure of an
            // earlier download shows in this one.
            d.info = DownloadInfo{};
            d.info.total = count;
            d.info.activity = d.clock();
            d.stopwatch.restart(d.info.activity);
        }
    }
    for (int i = 0; i < d.threadCount; ++i) {
        auto& worker = d.slots[static_cast<std::size_t>(i)];
        if (!worker) {
            worker = d.factory(d.cursor, i);
        }
        worker->applySettings(settings);
        worker->setProgressCallback([this](const TileReport& report) { onDownloadProgress(report); });
    }
    d.startPool();
    if (count == 0) {
        d.finish(false);
    }
}

void DownloadJob::pause() {
    Impl& d = *m_impl;
    {
        const std::lock_guard lock(d.mutex);
        if (d.status != DownloadStatus::Downloading) {
            return;
        }
        d.status = DownloadStatus::Paused;
        d.checking = false;
    }
    d.stopPool();
    const std::lock_guard lock(d.mutex);
    d.stopwatch.stop(d.clock());
}

void DownloadJob::resume() {
    Impl& d = *m_impl;
    {
        const std::lock_guard lock(d.mutex);
        if (d.status != DownloadStatus::Paused) {
            return;
        }
        const TimePoint now = d.clock();
        d.status = DownloadStatus::Downloading;
        d.info.activity = now;
        d.checking = true;
        d.stopwatch.resume(now);
    }
    d.startPool();
}

void DownloadJob::stop() {
    Impl& d = *m_impl;
    {
        const std::lock_guard lock(d.mutex);
        if (d.status == DownloadStatus::Stopped) {
            return;
        }
        d.status = DownloadStatus::Stopped;
    }
    d.stopPool();
    d.finish(true);
}

bool DownloadJob::endReached() const {
    const Impl& d = *m_impl;
    const bool poolFinished = d.poolFinished();
    const std::lock_guard lock(d.mutex);
    if (!d.checking || d.status != DownloadStatus::Downloading) {
        return false;
    }
    return poolFinished || d.info.stoppedByLocalErrors || d.info.succeed + d.info.failed >= d.info.total;
}

bool DownloadJob::tick() {
    Impl& d = *m_impl;
    // Asked before taking the lock (see Impl::mutex). A worker reports its last tile before it
    // marks itself finished, so no report of this download is still due once all are.
    const bool poolFinished = d.poolFinished();
    bool ended = false;
    {
        const std::lock_guard lock(d.mutex);
        if (!d.checking) {
            return false;
        }
        DownloadInfo& info = d.info;
        const TimePoint now = d.clock();
        info.elapsedMs = d.stopwatch.elapsedMs(now);
        if (d.status == DownloadStatus::Downloading) {
            const std::int64_t position = info.succeed + info.failed;
            const bool idle =
                std::chrono::duration_cast<std::chrono::minutes>(now - info.activity) >= kIdleLimit;
            if (idle || position >= info.total || poolFinished || info.stoppedByLocalErrors) {
                d.status = DownloadStatus::Stopped;
                ended = true;
            }
        }
        std::int64_t seconds = 0;
        std::int64_t bytes = 0;
        std::int64_t tiles = 0;
        if (d.status == DownloadStatus::Stopped) {
            seconds = info.elapsedMs / 1000;
            bytes = info.fileSize;
            tiles = info.succeed;
        } else {
            seconds = (info.elapsedMs - info.previousElapsedMs) / 1000;
            bytes = info.fileSize - info.previousFileSize;
            tiles = info.succeed - info.previousSucceed;
        }
        if (bytes > 0) {
            seconds = std::max<std::int64_t>(seconds, 1);
            tiles = std::max<std::int64_t>(tiles, 1);
            info.speed1 = bytes / seconds;
            info.speed2 = tiles / seconds;
        }
        info.previousElapsedMs = info.elapsedMs;
        info.previousFileSize = info.fileSize;
        info.previousSucceed = info.succeed;
    }
    if (ended) {
        // After an early end the workers still hold tiles; they finish those and take no more.
        d.stopPool();
        d.finish(false);
    }
    return ended;
}

void DownloadJob::onDownloadProgress(bool succeed, std::int64_t size, int resultCode) {
    TileReport report;
    report.succeed = succeed;
    report.size = size;
    report.resultCode = resultCode;
    onDownloadProgress(report);
}

void DownloadJob::onDownloadProgress(const TileReport& report) {
    Impl& d = *m_impl;
    const std::lock_guard lock(d.mutex);
    if (d.status == DownloadStatus::Stopped) {
        return;
    }
    DownloadInfo& info = d.info;
    if (report.succeed) {
        info.succeed += 1;
        info.fileSize += report.size;
        info.localFailureStreak = 0;
        if (report.cached) {
            info.cached += 1;
        }
    } else {
        info.failed += 1;
        if (!report.localError.empty()) {
            info.localFailed += 1;
            info.localError = report.localError;
            info.localFailureStreak += 1;
            if (info.localFailureStreak >= kLocalFailureLimit) {
                info.stoppedByLocalErrors = true;
            }
        } else if (report.resultCode == 404) {
            info.failed404 += 1;
        } else if (report.refused) {
            if (info.refused == 0) {
                info.refusedStatus = report.resultCode;
            } else if (report.resultCode != info.refusedStatus) {
                info.refusedStatusesDiffer = true;
            }
            info.refused += 1;
        }
    }
    info.activity = d.clock();
    // A tile that finishes during a pause is counted, but the check stays off until resumed.
    if (d.status == DownloadStatus::Downloading) {
        d.checking = true;
    }
}

DownloadStatus DownloadJob::status() const {
    const std::lock_guard lock(m_impl->mutex);
    return m_impl->status;
}

DownloadInfo DownloadJob::info() const {
    const std::lock_guard lock(m_impl->mutex);
    return m_impl->info;
}

std::string DownloadJob::statusLine() const {
    const std::lock_guard lock(m_impl->mutex);
    return downloadStatusLine(m_impl->info, m_impl->stopwatch.elapsedMs(m_impl->clock()));
}

std::string DownloadJob::report() const {
    const std::lock_guard lock(m_impl->mutex);
    return m_impl->report;
}

bool DownloadJob::userStopped() const {
    const std::lock_guard lock(m_impl->mutex);
    return m_impl->userStopped;
}

int DownloadJob::threadCount() const {
    return m_impl->threadCount;
}

int DownloadJob::createdWorkers() const {
    return static_cast<int>(std::count_if(m_impl->slots.begin(), m_impl->slots.end(),
                                          [](const auto& worker) { return worker != nullptr; }));
}

void DownloadJob::setFinishedHandler(
    std::function<void(bool userStopped, const std::string& report)> handler) {
    m_impl->finished = std::move(handler);
}

void DownloadJob::setClock(std::function<std::chrono::steady_clock::time_point()> clock) {
    m_impl->clock = std::move(clock);
}

}  // namespace korvane
