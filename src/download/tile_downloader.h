#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "core/area.h"
#include "download/download_settings.h"
#include "download/tile_url_builder.h"

namespace korvane {

// Called once per tile, for its main layer, on the worker's thread: whether the tile is now
// in the cache, its size in bytes (or of the last answer; -1 when unknown), and the last HTTP
// status (200 for a tile found in the cache). The receiver serialises the calls.
using DownloadProgressCallback = std::function<void(bool succeed, std::int64_t size, int resultCode)>;

// One download worker: a thread that takes tiles from the shared cursor, downloads and
// stores them with its own HTTP connection, and reports each finished tile. Created idle;
// start() lets it run until the cursor is exhausted, then it stops itself and stays
// reusable. Destruction stops it, wakes it and joins the thread; a tile still in progress is
// abandoned (its request or its wait before the next attempt is cut short, nothing is
// reported), so that closing never waits for a tile whose attempts do not end.
class TileDownloader {
public:
    TileDownloader(TileCursor& cursor, const TileUrlBuilder& urls, int tag);
    ~TileDownloader();
    TileDownloader(const TileDownloader&) = delete;
    TileDownloader& operator=(const TileDownloader&) = delete;

    // Only while idle, before start(). Throws ConversionError for a proxy port that is not a
    // number from 1 to 65535 (the earlier settings then stay), HttpError when libcurl refuses
    // an option.
    void applySettings(const DownloadSettings& settings);
    void setProgressCallback(DownloadProgressCallback callback);
    int tag() const { return m_tag; }

    // Clears taskFinished and sets the run signal.
    void start();
    // Resets the run signal; a tile in progress is finished first.
    void stop();
    bool active() const;
    bool taskFinished() const;
    void setTaskFinished(bool finished);

    // Downloads and stores one tile (main and overlay layer) on the calling thread.
    // Returns whether the last layer handled was stored. `fileName` gets the main tile's path.
    bool getTile(const Tile& tile, std::string& fileName);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    int m_tag;
};

}  // namespace korvane
