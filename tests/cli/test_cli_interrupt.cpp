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

}  // namespace
}  // namespace korvane::cli
