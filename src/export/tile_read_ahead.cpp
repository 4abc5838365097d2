/*
 * Reads tile files on a thread started by the constructor and hands them to the storing thread
 * through take(). One mutex and one condition variable guard the queue, its byte total and the
 * done and stopping flags. The reader queues positions in row-then-column order and blocks while
 * the queue is full. take() pops from the front and wakes the reader.
 */
#include "export/tile_read_ahead.h"

#include <exception>

#include "export/tile_export.h"

namespace korvane {

TileReadAhead::TileReadAhead(const TileRange& range, FileOf fileOf) : m_fileOf(std::move(fileOf)) {
    // The body runs after every member is constructed, so the thread starts with a ready mutex and
    // queue.
    m_thread = std::thread([this, range] { run(range); });
}

TileReadAhead::~TileReadAhead() {
    {
        const std::lock_guard lock(m_mutex);
        // Without this flag, a reader waiting on a full queue would never wake, and join() would
        // block.
        m_stopping = true;
        m_changed.notify_all();
    }
    m_thread.join();
}

std::optional<TileReadAhead::Tile> TileReadAhead::take(int x, int y) {
    std::unique_lock lock(m_mutex);
    for (;;) {
        // Returns nothing once the reader is done and the queue is empty.
        m_changed.wait(lock, [this] { return !m_ready.empty() || m_done; });
        if (m_ready.empty()) {
            return std::nullopt;
        }
        Tile& front = m_ready.front();
        // Positions are read in the walking order: a tile ahead of (x, y) means that (x, y)
        // was left out by the reader.
        if (front.y > y || (front.y == y && front.x > x)) {
            return std::nullopt;
        }
        Tile tile = std::move(front);
        m_ready.pop_front();
        m_readyBytes -= tile.bytes ? static_cast<std::size_t>(tile.bytes->size()) : 0;
        // Taking a tile frees room, which wakes a reader blocked on kMaxTiles or kMaxBytes.
        m_changed.notify_all();
        // A tile behind (x, y) was passed over by the caller, so it is dropped and the next one is
        // examined.
        if (tile.x == x && tile.y == y) {
            return tile;
        }
    }
}

void TileReadAhead::run(TileRange range) {
    for (int y = range.minRow; y <= range.maxRow; ++y) {
        for (int x = range.minCol; x <= range.maxCol; ++x) {
            Tile tile{x, y, {}, std::nullopt, {}};
            try {
                const std::optional<QString> file = m_fileOf(x, y);
                // Left-out positions are never queued, and take() notices this when it meets a
                // later position first.
                if (!file) {
                    continue;
                }
                tile.file = *file;
                tile.bytes = readTile(tile.file);
            } catch (const std::exception& e) {
                tile.error = e.what();
            }
            const std::size_t size = tile.bytes ? static_cast<std::size_t>(tile.bytes->size()) : 0;
            std::unique_lock lock(m_mutex);
            // Room is checked before the push, so 15 MiB queued plus a 4 MiB tile gives 19 MiB.
            m_changed.wait(lock, [this] {
                return m_stopping || (m_ready.size() < kMaxTiles && m_readyBytes < kMaxBytes);
            });
            if (m_stopping) {
                return;
            }
            m_ready.push_back(std::move(tile));
            m_readyBytes += size;
            m_changed.notify_all();
        }
    }
    const std::lock_guard lock(m_mutex);
    m_done = true;
    m_changed.notify_all();
}

}  // namespace korvane
