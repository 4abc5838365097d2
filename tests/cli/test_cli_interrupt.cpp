#include <gtest/gtest.h>

#include <signal.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "cli/interrupt_guard.h"

namespace korvane::cli {
namespace {

using namespace std::chrono_literals;

TEST(RunInterruptibly, ReturnsTheResultOrRethrows) {
    int cancels = 0;
    EXPECT_EQ(runInterruptibly([] { return 42; }, [&] { ++cancels; }), 42);
    EXPECT_THROW(runInterruptibly([]() -> int { throw std::runtime_error("disk full"); }, [&] { ++cancels; }),
                 std::runtime_error);
    EXPECT_EQ(cancels, 0);
}

TEST(RunInterruptibly, CtrlCCancelsOnceAndWaitsForTheWork) {
    std::atomic<bool> cancelled{false};
    std::atomic<int> cancels{0};
    const int result = runInterruptibly(
        [&] {
            ::raise(SIGINT);
            // The work goes on until it sees the cancel, as a merge finishes its strip.
            while (!cancelled.load())
                std::this_thread::sleep_for(5ms);
            std::this_thread::sleep_for(200ms);
            return 7;
        },
        [&] {
            ++cancels;
            cancelled.store(true);
        });
    EXPECT_EQ(result, 7);
    EXPECT_EQ(cancels.load(), 1);
}

TEST(RunInterruptibly, ACtrlCWhileTheProgramStartsStopsTheWorkBeforeItBegins) {
    catchInterruptsFromStart();
    ::raise(SIGINT);  // before the command's guard: kept, not lost
    bool cancelled = false;
    // The cancel comes before the work starts, so the work sees it at once.
    EXPECT_TRUE(runInterruptibly([&] { return cancelled; }, [&] { cancelled = true; }));
    EXPECT_FALSE(InterruptGuard::interrupted()) << "the guard took the signal";
}

TEST(RunInterruptibly, CommandsThatDoNotStopGetTheSignalAsTheProgramStartedWithIt) {
    // Started with Ctrl-C ignored (a background job): a command that does not stop on it
    // goes on ignoring it, and no guard later sees it.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    struct sigaction before {};
    ASSERT_EQ(sigaction(SIGINT, &ignore, &before), 0);
    catchInterruptsFromStart();
    ::raise(SIGINT);
    EXPECT_TRUE(InterruptGuard::interrupted());
    releaseInterrupts();
    EXPECT_FALSE(InterruptGuard::interrupted());
    struct sigaction now {};
    sigaction(SIGINT, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_IGN);
    EXPECT_EQ(runInterruptibly([] { return 3; }, [] { ADD_FAILURE() << "cancelled"; }), 3);
    sigaction(SIGINT, &before, nullptr);
}

}  // namespace
}  // namespace korvane::cli
