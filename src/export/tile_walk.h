#pragma once

// Walking the tile positions of one level: the cancel test and the progress report before
// every position, the same for the merge and every export.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>

#include "export/merge_common.h"

namespace korvane {

// How often a walk reports its position.
enum class ProgressPace {
    // ProgressThrottle: the first nine, every tenth, the last, and at least once a second.
    Merge,
    // The first nine, every tenth and the last (the tile copies of Google Earth and ArcGIS).
    Copy,
    // The first, every 300th, the last, and at least twice a second: a database stores
    // little per tile, so reporting more would cost more than the work.
    Database,
};

// The positions 1..positions of one level, visited in order. Lives on the thread that runs
// the level; the callbacks run there too.
class TileWalk {
public:
    TileWalk(std::int64_t positions, ProgressPace pace, const MergeCallbacks& callbacks,
             const std::atomic<bool>& cancel)
        : m_positions(positions), m_pace(pace), m_callbacks(callbacks), m_cancel(cancel) {}

    // Moves to the next position before it is handled: reports progress when due and returns
    // true, or, once the cancel flag is set, reports process(position, true) and returns false
    // (the walk then ends).
    bool next();
    std::int64_t position() const { return m_counter; }

private:
    bool due();

    std::int64_t m_positions;
    ProgressPace m_pace;
    const MergeCallbacks& m_callbacks;
    const std::atomic<bool>& m_cancel;
    std::int64_t m_counter = 0;
    ProgressThrottle m_throttle;
    std::optional<std::chrono::steady_clock::time_point> m_last;
};

// Walks `range` rows then columns, handing each position to `handle(x, y, last)` after
// walk.next(); `last` marks the level's final position. Returns false when cancelled.
template <typename Handle>
bool walkPositions(const TileRange& range, TileWalk& walk, Handle handle) {
    for (int y = range.minRow; y <= range.maxRow; ++y) {
        for (int x = range.minCol; x <= range.maxCol; ++x) {
            if (!walk.next()) {
                return false;
            }
            handle(x, y, y == range.maxRow && x == range.maxCol);
        }
    }
    return true;
}

}  // namespace korvane
