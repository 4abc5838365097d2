#pragma once

// One download as the front ends drive it: the job with its pool of workers, and the clock
// that says when the job's 500 ms check is due. The window polls it from a Qt timer, the CLI
// from its main thread with wait(); both get the same cadence and the same end detection.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

#include "core/area.h"
#include "download/download_job.h"

namespace korvane {

class TileUrlBuilder;

// Used on one controlling thread (the GUI thread or the CLI's main thread).
class DownloadRun {
public:
    // How often the job's check runs while downloading.
    static constexpr std::chrono::milliseconds kTickInterval{500};
    // How often a front end should call poll(): an ended download is noticed this quickly.
    static constexpr std::chrono::milliseconds kPollInterval{50};

    enum class Poll {
        Idle,    // nothing was due
        Ticked,  // the check ran and the download goes on
        Ended,   // the check ran and the download ended now
    };

    // Workers that are TileDownloaders building their addresses with `urls`.
    explicit DownloadRun(std::shared_ptr<const TileUrlBuilder> urls);
    // Workers from `factory` (tests).
    explicit DownloadRun(DownloadWorkerFactory factory);

    // Starts the job (see DownloadJob::start) and the clock. Throws what the workers throw
    // for unusable settings (an Error).
    void start(const TileBounds& bounds, std::int64_t count, const DownloadSettings& settings,
               int threadCount);
    // Pause keeps the clock still; resume restarts it, so the next check comes a full
    // interval later.
    void pause();
    void resume();

    // Runs the job's check when kTickInterval has passed since the last one, or at once when
    // the last tile has been reported.
    Poll poll();

    // Polls every kPollInterval until the download has stopped or `interrupted` returns true;
    // `afterCheck` runs after every check. Returns false when interrupted (the job still runs).
    bool wait(const std::function<bool()>& interrupted, const std::function<void()>& afterCheck);

    DownloadJob& job() { return *m_job; }
    const DownloadJob& job() const { return *m_job; }

private:
    std::unique_ptr<DownloadJob> m_job;
    std::chrono::steady_clock::time_point m_lastCheck;
};

}  // namespace korvane
