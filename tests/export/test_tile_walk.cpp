/*
 * Tests that a TileWalk reports progress at the positions each ProgressPace requires and stops
 * when a shared cancel flag is set. walk drives walkPositions over a TileRange with a TileWalk
 * counting positions, and records three things: the positions passed to the process callback, the
 * ones passed with the cancelled flag, and the order in which tiles were handled. The handler sets
 * the flag itself, so the tests can see how soon the walk checks it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <vector>

#include "export/tile_walk.h"

namespace korvane {
namespace {

// What one walk produced; handled keeps the handler's two coordinates in call order.
struct Walked {
    std::vector<std::int64_t> reported;
    std::vector<std::int64_t> cancelReports;
    std::vector<std::pair<int, int>> handled;
};

// Walks `range` at `pace`, setting the cancel flag once position `cancelAt` is handled
// (0: never).
Walked walk(const TileRange& range, ProgressPace pace, std::int64_t cancelAt = 0) {
    Walked walked;
    std::atomic<bool> cancel{false};
    MergeCallbacks callbacks;
    // Splits reports by the cancelled flag, so a cancel report never counts as progress.
    callbacks.process = [&walked](std::int64_t position, bool cancelled) {
        (cancelled ? walked.cancelReports : walked.reported).push_back(position);
    };
    TileWalk tileWalk(range.positions(), pace, callbacks, cancel);
    walkPositions(range, tileWalk, [&](int x, int y, bool) {
        walked.handled.emplace_back(x, y);
        // position() is read inside the handler. With cancelAt 6 the flag is set while the sixth
        // tile is handled, and the walk must stop before a seventh.
        if (tileWalk.position() == cancelAt) {
            cancel.store(true);
        }
    });
    return walked;
}

TEST(TileWalk, EachPaceReportsItsPositionsBeforeHandlingThem) {
    // 25 columns x 25 rows: 625 positions.
    const TileRange range{100, 124, 7, 31};
    // Positions 1 to 9, then every tenth from 10 to 620 (62 of them), then the last position, 625:
    // 72 in all.
    std::vector<std::int64_t> everyTenth{1, 2, 3, 4, 5, 6, 7, 8, 9};
    for (std::int64_t p = 10; p <= 620; p += 10) {
        everyTenth.push_back(p);
    }
    everyTenth.push_back(625);
    struct Case {
        ProgressPace pace;
        std::vector<std::int64_t> due;  // reported whatever the clock says
        bool clocked;                   // may report more positions after a pause
    };
    const Case cases[] = {
        {ProgressPace::Merge, everyTenth, true},
        {ProgressPace::Copy, everyTenth, false},
        {ProgressPace::Database, {1, 300, 600, 625}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.pace));
        const Walked walked = walk(range, c.pace);
        // A clocked pace may add reports once time has passed, so only inclusion of the due
        // positions is checked. Copy must report exactly them.
        if (c.clocked) {
            EXPECT_TRUE(
                std::includes(walked.reported.begin(), walked.reported.end(), c.due.begin(), c.due.end()));
        } else {
            EXPECT_EQ(walked.reported, c.due);
        }
        EXPECT_TRUE(std::is_sorted(walked.reported.begin(), walked.reported.end()));
        EXPECT_TRUE(walked.cancelReports.empty());
        // Rows then columns, from the top-left tile.
        ASSERT_EQ(walked.handled.size(), 625u);
        EXPECT_EQ(walked.handled[0], std::make_pair(7, 100));
        EXPECT_EQ(walked.handled[1], std::make_pair(8, 100));
        EXPECT_EQ(walked.handled[25], std::make_pair(7, 101));
        EXPECT_EQ(walked.handled.back(), std::make_pair(31, 124));
    }
}

TEST(TileWalk, CancelStopsBeforeTheNextPositionAndIsReportedOnce) {
    const TileRange range{0, 3, 0, 3};
    for (const ProgressPace pace : {ProgressPace::Merge, ProgressPace::Copy, ProgressPace::Database}) {
        SCOPED_TRACE(static_cast<int>(pace));
        // A 4 x 4 range has 16 positions; the flag is set while position 6 is handled.
        const Walked walked = walk(range, pace, 6);
        EXPECT_EQ(walked.handled.size(), 6u);
        // No seventh tile is handled, yet position 7 is reported once as cancelled.
        EXPECT_EQ(walked.cancelReports, std::vector<std::int64_t>{7});
    }
}

}  // namespace
}  // namespace korvane
