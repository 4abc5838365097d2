#pragma once

// The tile merge: turns the tiles of a task into one large georeferenced image per zoom
// level (BMP, JPEG, PNG or GeoTIFF) with its side files and a log. Runs on the caller's
// thread (the merge window runs it on a worker thread, korvane-cli on a thread of its own)
// and decodes tiles on that thread while a second thread writes finished row strips: JPEG and
// PNG are encoded in one pass from the strips (libjpeg, libspng), BMP and GeoTIFF go through
// GDAL. Memory holds a few strips of one tile height (plus GDAL's block cache for BMP and
// GeoTIFF), whatever the size of the image.

#include <atomic>
#include <cstdint>
#include <vector>

#include <QString>

#include "export/merge_common.h"

namespace korvane {

// "图片太大了，JPG不支持，请用GeoTif格式！": JPEG images end at 65535 pixels.
extern const char* const kJpegTooBigMessage;
// "GDALCreate 错误！": the raster (or the JPEG or PNG file) could not be created; the run ends.
extern const char* const kGdalCreateErrorMessage;

struct MergeResult {
    std::vector<QString> images;  // finished images, in level order
    QString logFile;              // the last level prepared (as reported at the end)
    QString outputFile;
    bool cancelled = false;
    QString error;  // the first failure; empty when every selected level was written

    bool succeeded() const { return !cancelled && error.isEmpty(); }
};

class TileMerge {
public:
    // `outputFolder` receives one folder "<prefix>_L<z>" per level for the four image kinds;
    // the other kinds run the tile exports (export/tile_export.h).
    TileMerge(MergeTask task, QString outputFolder, QString prefix, ImageCombineType type,
              MergeOptions options, MergeCallbacks callbacks = {});
    TileMerge(const TileMerge&) = delete;
    TileMerge& operator=(const TileMerge&) = delete;

    // The levels to merge (default: the task's levels).
    void setZoomLevels(const ZoomLevelArray& levels) { m_levels = levels; }
    // The per-level ranges of the Baidu family (default: the task's stored ranges).
    void setTileBounds(const TileBounds& bounds) { m_task.tileBounds = bounds; }

    // Asks the run to stop before its next tile; the unfinished image is closed and deleted.
    // Any thread; never cleared.
    void cancel() noexcept { m_cancel.store(true); }
    bool isCancelled() const noexcept { return m_cancel.load(); }

    // Merges the selected levels in ascending order. Reports through the callbacks on this
    // thread. Failures are reported in the result and the logs, never thrown (except
    // std::bad_alloc).
    MergeResult run();

private:
    enum class LevelEnd { Next, Stop };
    LevelEnd mergeLevel(const MergeSource& source, int z, MergeResult& result);

    MergeTask m_task;
    QString m_outputFolder;
    QString m_prefix;
    ImageCombineType m_type;
    MergeOptions m_options;
    MergeCallbacks m_callbacks;
    ZoomLevelArray m_levels{};
    std::atomic<bool> m_cancel{false};
};

}  // namespace korvane
