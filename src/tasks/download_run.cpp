/*
 * Wraps a DownloadJob with a steady clock that spaces the job's check kTickInterval apart. start
 * and resume reset the clock, poll decides whether a check is due, and wait repeats poll for a
 * front end without an event loop.
 */
#include "tasks/download_run.h"

#include <thread>
#include <utility>

namespace korvane {

DownloadRun::DownloadRun(std::shared_ptr<const TileUrlBuilder> urls)
    : m_job(std::make_unique<DownloadJob>(std::move(urls))) {}

DownloadRun::DownloadRun(DownloadWorkerFactory factory)
    : m_job(std::make_unique<DownloadJob>(std::move(factory))) {}

void DownloadRun::start(const TileBounds& bounds, std::int64_t count, const DownloadSettings& settings,
                        int threadCount) {
    m_lastCheck = std::chrono::steady_clock::now();
    m_job->start(bounds, count, settings, threadCount);
}

void DownloadRun::pause() {
    m_job->pause();
}

void DownloadRun::resume() {
    m_job->resume();
    // Resetting after resume keeps the paused time from making a check due at once.
    m_lastCheck = std::chrono::steady_clock::now();
}

DownloadRun::Poll DownloadRun::poll() {
    const auto now = std::chrono::steady_clock::now();
    // endReached skips the interval, so the final check runs at most kPollInterval after the last
    // tile.
    if (!m_job->endReached() && now - m_lastCheck < kTickInterval) {
        return Poll::Idle;
    }
    m_lastCheck = now;
    return m_job->tick() ? Poll::Ended : Poll::Ticked;
}

bool DownloadRun::wait(const std::function<bool()>& interrupted, const std::function<void()>& afterCheck) {
    // An already stopped job returns true without sleeping; otherwise `interrupted` is asked every
    // kPollInterval, and afterCheck runs only when poll actually ran the check.
    while (m_job->status() != DownloadStatus::Stopped) {
        std::this_thread::sleep_for(kPollInterval);
        if (interrupted()) {
            return false;
        }
        if (poll() != Poll::Idle && afterCheck) {
            afterCheck();
        }
    }
    return true;
}

}  // namespace korvane
