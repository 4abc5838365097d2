#include "gui/widgets/background_job.h"

namespace korvane {
namespace {

std::atomic<int> g_threadsRunning{0};

// Sets a run's cancel flag and wakes work that waits on it.
void setCancelled(std::atomic<bool>& cancel) {
    cancel.store(true);
    cancel.notify_all();
}

}  // namespace

BackgroundJob::BackgroundJob(QObject* owner, Ending ending, Runs runs)
    : QObject(owner), m_ending(ending), m_runs(runs), m_shared(std::make_shared<Shared>()) {
    m_shared->job = this;
}

BackgroundJob::~BackgroundJob() {
    {
        // From here on no thread posts to this object; what is queued already goes with it.
        const std::lock_guard lock(m_shared->mutex);
        m_shared->job = nullptr;
    }
    for (auto& [number, entry] : m_entries) {
        setCancelled(*entry.cancel);
    }
    joinAll();
}

BackgroundJob::Run BackgroundJob::prepare() {
    if (m_runs == Runs::LatestOnly) {
        for (auto& [number, entry] : m_entries) {
            setCancelled(*entry.cancel);
        }
        m_droppedUpTo = m_latest;
    }
    Run run;
    run.m_shared = m_shared;
    run.m_cancel = std::make_shared<std::atomic<bool>>(false);
    run.m_number = ++m_latest;
    return run;
}

void BackgroundJob::launch(const Run& run, Work work, Ended ended) {
    Entry& entry = m_entries[run.m_number];
    entry.cancel = run.m_cancel;
    entry.ended = std::move(ended);
    ++g_threadsRunning;
    std::thread thread;
    try {
        thread = std::thread([run, work = std::move(work)]() mutable {
            try {
                work(run);
            } catch (...) {
                // A run that ends by an exception has ended all the same; its `ended` tells the
                // window, which sees that no result came.
            }
            work = nullptr;  // what the work holds goes on this thread, before the end is reported
            {
                const std::lock_guard lock(run.m_shared->mutex);
                if (BackgroundJob* job = run.m_shared->job) {
                    QMetaObject::invokeMethod(
                        job, [job, number = run.m_number] { job->onRunEnded(number); }, Qt::QueuedConnection);
                }
            }
            --g_threadsRunning;
        });
    } catch (...) {
        --g_threadsRunning;
        m_entries.erase(run.m_number);
        throw;
    }
    if (m_ending == Ending::Join) {
        entry.thread = std::move(thread);
    } else {
        thread.detach();
    }
}

BackgroundJob::Run BackgroundJob::start(Work work, Ended ended) {
    Run run = prepare();
    launch(run, std::move(work), std::move(ended));
    return run;
}

void BackgroundJob::cancel() {
    for (auto& [number, entry] : m_entries) {
        if (wanted(number)) {
            setCancelled(*entry.cancel);
        }
    }
}

void BackgroundJob::stop() {
    for (auto& [number, entry] : m_entries) {
        setCancelled(*entry.cancel);
    }
    m_droppedUpTo = m_latest;
    joinAll();
}

bool BackgroundJob::isRunning() const {
    for (const auto& [number, entry] : m_entries) {
        if (wanted(number)) {
            return true;
        }
    }
    return false;
}

int BackgroundJob::threadsRunning() {
    return g_threadsRunning.load();
}

bool BackgroundJob::waitForAllThreads(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (g_threadsRunning.load() > 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

bool BackgroundJob::wanted(int number) const {
    return number > m_droppedUpTo && (m_runs == Runs::Overlapping || number == m_latest);
}

void BackgroundJob::onRunEnded(int number) {
    const auto it = m_entries.find(number);
    if (it == m_entries.end()) {
        return;  // joined by stop() already
    }
    Entry entry = std::move(it->second);
    m_entries.erase(it);
    if (entry.thread.joinable()) {
        entry.thread.join();  // it has reported its end: only its last steps remain
    }
    if (entry.ended && wanted(number)) {
        entry.ended();
    }
}

void BackgroundJob::joinAll() {
    if (m_ending != Ending::Join) {
        return;
    }
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if (it->second.thread.joinable()) {
            it->second.thread.join();
        }
        it = m_entries.erase(it);
    }
}

}  // namespace korvane
