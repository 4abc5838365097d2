#pragma once

// The one way a window runs work off the user-interface thread. A window owns one job per kind
// of work (as a member or a QObject child). Each start is a run on a thread of its own with its
// own number and cancel flag; the work reports through its run, whose reports reach the
// user-interface thread as queued calls, in the order they were made, and only while the job
// lives and the run's results are still wanted. The work never waits for the window.
//
// When the job goes (with its window) it cancels every run and drops what they still report.
// A job that joins then waits for its threads: only for work that ends soon once cancelled and
// may use objects the window owns. A job that detaches lets its threads end on their own: its
// work holds only shared state (copies, shared pointers, its run) and touches the window only
// inside the handlers it posts.

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include <QMetaObject>
#include <QObject>

namespace korvane {

class BackgroundJob : public QObject {
    Q_OBJECT
public:
    // What ending the job (destroying it, or stop()) does with threads still running.
    enum class Ending { Join, Detach };
    Q_ENUM(Ending)
    // Whether starting a run drops and cancels the runs before it, or runs may overlap and each
    // delivers its own results.
    enum class Runs { LatestOnly, Overlapping };
    Q_ENUM(Runs)

private:
    // What the job and its threads share: the job's threads post to it only while it lives.
    struct Shared {
        std::mutex mutex;
        BackgroundJob* job = nullptr;  // null once the job has begun to go
    };

public:
    // One run, as its work sees it. Copies are cheap and may be used on any thread.
    class Run {
    public:
        int number() const { return m_number; }
        // The run's cancel flag, for engine calls that take one (the work may set it too, and
        // may wait on it: cancelling notifies it); stays valid while a copy of the run exists.
        std::atomic<bool>* cancelFlag() const { return m_cancel.get(); }
        bool cancelled() const { return m_cancel->load(); }

        // Calls `handler` later on the user-interface thread, unless by then the job is gone or
        // the run's results are no longer wanted. May be called from any thread; never waits for
        // the user-interface thread. Throws nothing.
        template <typename Handler>
        void post(Handler handler) const {
            const std::lock_guard lock(m_shared->mutex);
            BackgroundJob* job = m_shared->job;
            if (job == nullptr) {
                return;
            }
            QMetaObject::invokeMethod(
                job,
                [job, number = m_number, handler = std::move(handler)]() mutable {
                    if (job->wanted(number)) {
                        handler();
                    }
                },
                Qt::QueuedConnection);
        }

    private:
        friend class BackgroundJob;
        std::shared_ptr<Shared> m_shared;
        std::shared_ptr<std::atomic<bool>> m_cancel;
        int m_number = 0;
    };

    using Work = std::function<void(const Run& run)>;
    using Ended = std::function<void()>;

    BackgroundJob(QObject* owner, Ending ending, Runs runs = Runs::LatestOnly);
    // Cancels every run and drops their reports; joins or detaches the threads as chosen.
    ~BackgroundJob() override;

    // Numbers the next run without starting it, for work whose reporting is set up before it
    // starts. With LatestOnly the earlier runs are cancelled and their results dropped from now on.
    Run prepare();
    // Starts `work(run)` on a thread of its own for a run from prepare(). `ended` is called on the
    // user-interface thread after everything the work posted, once the work has returned (or
    // thrown), when the run's results are still wanted.
    void launch(const Run& run, Work work, Ended ended = {});
    // prepare() and launch() in one.
    Run start(Work work, Ended ended = {});

    // Asks the runs whose results are wanted to stop; what they still report arrives.
    void cancel();
    // Cancels every run and drops whatever they still report; with Join it waits for their
    // threads (the work ends soon once cancelled).
    void stop();
    // Whether a run whose results are wanted has not ended yet (its `ended` is still to come).
    bool isRunning() const;

    // Threads of every job in the process still running, detached ones included.
    static int threadsRunning();
    // Waits until no thread of any job runs, or `limit` passed; true when none runs. For the end
    // of the program: work cancelled with its window ends before the libraries it uses go.
    static bool waitForAllThreads(std::chrono::milliseconds limit);

private:
    struct Entry {
        std::shared_ptr<std::atomic<bool>> cancel;
        Ended ended;
        std::thread thread;  // with Join only
    };

    bool wanted(int number) const;
    void onRunEnded(int number);
    void joinAll();

    Ending m_ending;
    Runs m_runs;
    std::shared_ptr<Shared> m_shared;
    std::map<int, Entry> m_entries;  // the runs whose end has not been handled
    int m_latest = 0;                // the number of the last run prepared
    int m_droppedUpTo = 0;           // the results of runs up to this number are dropped
};

}  // namespace korvane
