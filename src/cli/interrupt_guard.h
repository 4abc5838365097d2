#pragma once

#include <atomic>
#include <chrono>
#include <exception>
#include <thread>
#include <utility>

#include <signal.h>

#include "cli/cli.h"

namespace korvane::cli {

// How often a command's main thread looks at the interrupt flag.
constexpr std::chrono::milliseconds kSignalPoll{50};

// Catches SIGINT and SIGTERM while long work runs, so that the command can stop the work
// cleanly (finish or remove what it writes) instead of dying in the middle of a file.
// One guard at a time; the previous handlers come back with restore() or destruction.
class InterruptGuard {
public:
    InterruptGuard();
    ~InterruptGuard() { restore(); }
    InterruptGuard(const InterruptGuard&) = delete;
    InterruptGuard& operator=(const InterruptGuard&) = delete;

    // Puts the previous handlers back: a second Ctrl-C then ends the program at once.
    void restore();
    // Set by the handler; safe to read from any thread.
    static bool interrupted();

private:
    struct sigaction m_oldInt {};
    struct sigaction m_oldTerm {};
    bool m_restored = false;
};

// Runs `work` on a worker thread under an InterruptGuard while this thread watches for Ctrl-C
// and calls `cancel` (on this thread) when it comes; `work` is expected to return soon after.
// Returns what `work` returned and rethrows what it threw.
template <typename Work, typename Cancel>
auto runInterruptibly(Work work, Cancel cancel) -> decltype(work()) {
    const InterruptGuard interrupts;
    decltype(work()) result{};
    std::atomic<bool> done{false};
    std::exception_ptr failure;
    std::thread worker([&] {
        try {
            result = work();
        } catch (...) {
            failure = std::current_exception();
        }
        done.store(true);
    });
    bool cancelled = false;
    while (!done.load()) {
        std::this_thread::sleep_for(kSignalPoll);
        if (!cancelled && InterruptGuard::interrupted()) {
            cancel();
            cancelled = true;
        }
    }
    worker.join();
    if (failure) {
        std::rethrow_exception(failure);
    }
    return result;
}

}  // namespace korvane::cli
