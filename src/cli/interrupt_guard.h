#pragma once

#include <chrono>

#include <signal.h>

namespace korvane::cli {

// Exit status after Ctrl-C or a termination request: the shell's value for SIGINT.
constexpr int kExitInterrupted = 130;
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

}  // namespace korvane::cli
