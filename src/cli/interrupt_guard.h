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

// Catches SIGINT and SIGTERM from the program's first line on (korvane-cli's main), so that
// a Ctrl-C that comes while a command is still starting is not lost or ignored: it is kept
// until the command's InterruptGuard takes over, which then stops the work at once. The two
// signals are also unblocked here: one that was blocked by whoever started the program and
// is pending since arrives now, in the handler.
void catchInterruptsFromStart();
// For commands that do not stop cleanly on Ctrl-C: puts back the handling the program started
// with and hands a signal caught so far on to it (which normally ends the program, as if
// korvane-cli had never caught it). Does nothing unless catchInterruptsFromStart() is active.
void releaseInterrupts();

// Catches SIGINT and SIGTERM while long work runs, so that the command can stop the work
// cleanly (finish or remove what it writes) instead of dying in the middle of a file. A
// signal caught since the program started counts as if it came under the guard.
// One guard at a time; the previous handlers (those the program started with, when they were
// caught from the start) come back with restore() or destruction, and the flag is cleared.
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
// and calls `cancel` (on this thread) when it comes, before `work` starts when it came
// earlier; `work` is expected to return soon after.
// Returns what `work` returned and rethrows what it threw.
template <typename Work, typename Cancel>
auto runInterruptibly(Work work, Cancel cancel) -> decltype(work()) {
    const InterruptGuard interrupts;
    // A Ctrl-C that came while the command was starting stops the work before it begins.
    bool cancelled = InterruptGuard::interrupted();
    if (cancelled) {
        cancel();
    }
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
