/*
 * Keeps one process-wide record of a caught SIGINT or SIGTERM. The handler only stores the signal
 * number and sets a flag, both in lock-free atomics; the other code here runs on the main thread.
 * catchInterruptsFromStart installs the handler and remembers the original handling. A guard then
 * either inherits that original handling, keeping a signal already flagged, or installs the
 * handler itself. releaseInterrupts instead puts the original handling back and raises any pending
 * signal again.
 */
#include "cli/interrupt_guard.h"

#include <pthread.h>

#include <atomic>

namespace korvane::cli {
namespace {

std::atomic<bool> g_interrupted{false};
std::atomic<int> g_signal{0};
// Atomics written from a signal handler must not take a lock, so the build fails where these types
// are not lock-free.
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");
static_assert(std::atomic<int>::is_always_lock_free, "set from a signal handler");

// The handling the program started with, while catchInterruptsFromStart() holds the signals
// and no guard has taken them over. Touched on the main thread only.
bool g_caughtFromStart = false;
struct sigaction g_startInt {};
struct sigaction g_startTerm {};

extern "C" void onInterrupt(int signal) {
    g_signal.store(signal);
    g_interrupted.store(true);
}

void catchBoth(struct sigaction* oldInt, struct sigaction* oldTerm) {
    struct sigaction action {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, oldInt);
    sigaction(SIGTERM, &action, oldTerm);
}

}  // namespace

void catchInterruptsFromStart() {
    if (g_caughtFromStart) {
        return;
    }
    catchBoth(&g_startInt, &g_startTerm);
    g_caughtFromStart = true;
    sigset_t both;
    sigemptyset(&both);
    sigaddset(&both, SIGINT);
    sigaddset(&both, SIGTERM);
    pthread_sigmask(SIG_UNBLOCK, &both, nullptr);
}

void releaseInterrupts() {
    if (!g_caughtFromStart) {
        return;
    }
    g_caughtFromStart = false;
    sigaction(SIGINT, &g_startInt, nullptr);
    sigaction(SIGTERM, &g_startTerm, nullptr);
    // exchange reads the pending signal and clears it in one step, so the signal is raised again
    // at most once.
    const int signal = g_signal.exchange(0);
    g_interrupted.store(false);
    if (signal != 0) {
        ::raise(signal);
    }
}

InterruptGuard::InterruptGuard() {
    if (g_caughtFromStart) {
        // Already caught: keep what came since the start, give back the start's handling.
        g_caughtFromStart = false;
        m_oldInt = g_startInt;
        m_oldTerm = g_startTerm;
        return;
    }
    catchBoth(&m_oldInt, &m_oldTerm);
}

void InterruptGuard::restore() {
    if (m_restored) {
        return;
    }
    m_restored = true;
    sigaction(SIGINT, &m_oldInt, nullptr);
    sigaction(SIGTERM, &m_oldTerm, nullptr);
    g_interrupted.store(false);
    g_signal.store(0);
}

bool InterruptGuard::interrupted() {
    return g_interrupted.load();
}

}  // namespace korvane::cli
