#pragma once

// Reading the tile files of a database export on a thread of its own, a little ahead of the
// thread that stores them, so that the disk reads overlap with SQLite's inserts and commits.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include <QByteArray>
#include <QString>

#include "export/merge_common.h"

namespace korvane {

// Reads the tile files of a range in the walking order of walkPositions() (rows, then
// columns). Holds at most kMaxTiles tiles or kMaxBytes bytes read and not yet taken, so its
// memory does not grow with the export.
class TileReadAhead {
public:
    static constexpr std::size_t kMaxTiles = 256;
    static constexpr std::size_t kMaxBytes = std::size_t{16} << 20;

    // The file of position (x, y), or nothing when the position is left out (no read).
    // Called on the reading thread; it must not touch what the storing thread changes.
    using FileOf = std::function<std::optional<QString>(int x, int y)>;

    // One tile read: no bytes when there is no tile file; `error` is the message of a file
    // that exists but could not be read.
    struct Tile {
        int x = 0;
        int y = 0;
        QString file;
        std::optional<QByteArray> bytes;
        std::string error;
    };

    TileReadAhead(const TileRange& range, FileOf fileOf);
    // Stops reading and waits for the reading thread. Never throws.
    ~TileReadAhead();
    TileReadAhead(const TileReadAhead&) = delete;
    TileReadAhead& operator=(const TileReadAhead&) = delete;

    // The tile of position (x, y), waiting for it when it is not read yet. Positions are taken
    // in the walking order; positions the reader left out are skipped by the caller, and
    // tiles of positions passed over are dropped. Nothing when (x, y) was left out.
    std::optional<Tile> take(int x, int y);

private:
    void run(TileRange range);

    FileOf m_fileOf;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Tile> m_ready;
    std::size_t m_readyBytes = 0;
    bool m_done = false;      // every position read
    bool m_stopping = false;  // the storing side is gone
    std::thread m_thread;
};

}  // namespace korvane
