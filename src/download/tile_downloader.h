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

// What became of one tile, reported once both of its layers are settled.
struct TileReport {
    // Whether the tile is now in the cache: its main layer and, for a source with an overlay,
    // its overlay too.
    bool succeed = false;
    // The main layer's size in bytes (of the last answer when it failed; -1 when unknown).
    std::int64_t size = 0;
    // The last HTTP status of the layer that failed, else of the main layer (200 for a tile
    // found in the cache).
    int resultCode = 200;
    // Every layer was already in the cache: nothing was downloaded for this tile.
    bool cached = false;
    // The tile failed because the server answered every attempt at the failed layer with an
    // error status other than 404 (400, 403, 500 every time...): another run would not get it.
    bool refused = false;
    // Set when the tile failed because it could not be stored here (its last attempt failed
    // locally): "无法写入 <path>: <the system's error text>".
    std::string localError;
};

// Called once per tile on the thread that ran it (the engine's, or a caller of getTile),
// after the tile's last layer has been stored or given up, so a receiver that has every
// report knows that every tile is complete on disk. The receiver serialises the calls.
using DownloadProgressCallback = std::function<void(const TileReport& report)>;

// The one thread that runs the tiles of every TileDownloader given it: each downloader is
// one transfer at a time, and the transfers of all of them share libcurl's multi interface
// and its pool of kept-alive connections. It lives as long as its last downloader (and
// whoever else holds it).
class TileDownloadEngine;

// Starts an engine. Throws HttpError when libcurl cannot be set up.
std::shared_ptr<TileDownloadEngine> makeTileDownloadEngine();

// One download worker: one tile at a time, taken from the shared cursor, downloaded and
// stored on its engine's thread, each finished tile reported. Created idle; start() lets it
// run until the cursor is exhausted, then it stops itself and stays reusable. Destruction
// stops it and abandons a tile still in progress at once (its request or its wait before the
// next attempt ends, nothing is reported), so that closing never waits for a tile whose
// attempts do not end.
class TileDownloader {
public:
    // With an engine of its own. Throws HttpError when libcurl cannot be set up.
    TileDownloader(TileCursor& cursor, const TileUrlBuilder& urls, int tag);
    // On `engine`, shared with other downloaders. Throws HttpError when libcurl cannot be set
    // up.
    TileDownloader(TileCursor& cursor, const TileUrlBuilder& urls, int tag,
                   std::shared_ptr<TileDownloadEngine> engine);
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
    // Resets the run signal; a tile in progress is finished first (attempts and delays
    // included), no other is taken.
    void stop();
    bool active() const;
    bool taskFinished() const;
    void setTaskFinished(bool finished);
    // Abandons the tile in progress as destruction does, without waiting for the engine to
    // let go: the destructor that follows returns as soon as it has. Many downloaders let go
    // together are released by the engine in one turn. Nothing runs or is reported after it.
    void letGo();

    // Downloads and stores one tile (main and overlay layer) on the calling thread and reports
    // it once. Returns whether every layer is stored. `fileName` gets the main tile's path.
    bool getTile(const Tile& tile, std::string& fileName);

private:
    friend class TileDownloadEngine;
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    int m_tag;
};

}  // namespace korvane
