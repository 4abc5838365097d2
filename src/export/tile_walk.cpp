/*
 * Counts the positions of one level and decides, by ProgressPace, when the process callback hears
 * of one. Once the cancel flag is set, the walk ends with a final report marked true.
 */
#include "export/tile_walk.h"

namespace korvane {

bool TileWalk::next() {
    ++m_counter;
    if (m_cancel.load()) {
        if (m_callbacks.process) {
            m_callbacks.process(m_counter, true);
        }
        return false;
    }
    if (m_callbacks.process && due()) {
        m_callbacks.process(m_counter, false);
    }
    return true;
}

bool TileWalk::due() {
    switch (m_pace) {
        case ProgressPace::Merge:
            return m_throttle.shouldReport(m_counter, m_positions);
        case ProgressPace::Copy:
            // Reports positions 1 to 9, every tenth and the last. With 25 positions the reports
            // fall at 1..9, 10, 20 and 25.
            return m_counter % 10 == 0 || m_counter == m_positions || m_counter < 10;
        case ProgressPace::Database: {
            const auto now = std::chrono::steady_clock::now();
            const bool isDue = !m_last || m_counter % 300 == 0 || m_counter == m_positions ||
                               now - *m_last >= std::chrono::milliseconds(500);
            if (isDue) {
                m_last = now;
            }
            return isDue;
        }
    }
    return false;
}

}  // namespace korvane
