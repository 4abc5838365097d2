#pragma once

// A run turns the tiles of a task into outputs, one output kind per class: the merge into one
// big image per level (MergeRun), and the exports that keep every tile's bytes (tile
// databases, a Google Earth folder, an ArcGIS cache). makeTileRun picks the class for an
// output kind; the merge window and korvane-cli drive every kind alike through TileRun.

#include <atomic>
#include <memory>
#include <vector>

#include <QString>

#include "core/area.h"
#include "export/merge_common.h"

namespace korvane {

// A level whose output was written while some of its tiles were not in the cache.
struct MissingTiles {
    int z = 0;
    std::int64_t missing = 0;   // tiles of the level not in the cache
    std::int64_t expected = 0;  // tiles of the level that take part
};

struct MergeResult {
    std::vector<QString> images;  // outputs written, in level order
    QString logFile;              // what the final convertCompleted report named
    QString outputFile;
    bool outputWritten = false;  // this run wrote outputFile (its level neither failed nor stopped)
    bool cancelled = false;
    // What failed while the run went on (a level that could not be written, a level without
    // any tile in the cache, tiles that could not be stored), first failure first.
    std::vector<QString> failures;
    // The levels written with tiles missing, in level order.
    std::vector<MissingTiles> missing;

    bool succeeded() const { return !cancelled && failures.empty(); }
    // Succeeded, and with every tile that takes part.
    bool complete() const { return succeeded() && missing.empty(); }
    std::int64_t missingTiles() const {
        std::int64_t total = 0;
        for (const MissingTiles& level : missing) {
            total += level.missing;
        }
        return total;
    }
};

struct TileRunJob {
    MergeTask task;
    QString outputFolder;  // with or without a trailing "/"
    QString prefix;        // names the outputs; must be usable as a file name
    MergeOptions options;
    MergeCallbacks callbacks;
};

class TileRun {
public:
    virtual ~TileRun() = default;
    TileRun(const TileRun&) = delete;
    TileRun& operator=(const TileRun&) = delete;

    // The levels to run (default: the task's levels).
    void setZoomLevels(const ZoomLevelArray& levels) { m_levels = levels; }
    // The per-level ranges of the Baidu family (default: the task's stored ranges).
    void setTileBounds(const TileBounds& bounds) { m_job.task.tileBounds = bounds; }

    // Asks the run to stop before its next tile position. Any thread; never cleared.
    void cancel() noexcept { m_cancel.store(true); }
    bool isCancelled() const noexcept { return m_cancel.load(); }

    // Runs the selected levels in ascending order on this thread, reporting through the
    // callbacks on this thread; convertCompleted ends every run, also one that throws. A
    // cancelled run returns with `cancelled` set. A level without any tile in the cache writes
    // nothing and is a failure; one written with tiles missing is listed in `missing`. A failed
    // or cancelled level leaves the output of an earlier run under its name as it was. A
    // failure after which the run goes on is returned in `failures`; one that ends the run is
    // thrown: IoError (a folder, file or
    // image that cannot be made or written), sqlite::DatabaseError, TaskNameError (a prefix
    // that is no file name), ConfigError (a task without an area), std::bad_alloc.
    MergeResult run();

protected:
    explicit TileRun(TileRunJob job);

    enum class LevelEnd { Next, Stop };

    // The work of run(), filling `result` as it goes (what it names before it throws is
    // what the final report names).
    virtual void execute(MergeResult& result) = 0;

    // Calls `level(z)` for each selected level in ascending order until one returns
    // LevelEnd::Stop, or the cancel flag is set before a level (result.cancelled).
    template <typename Level>
    void forEachLevel(MergeResult& result, Level level) {
        for (int z = 0; z < kZoomLevelCount; ++z) {
            if (!m_levels[static_cast<std::size_t>(z)]) {
                continue;
            }
            if (isCancelled()) {
                result.cancelled = true;
                return;
            }
            if (level(z) == LevelEnd::Stop) {
                return;
            }
        }
    }

    // Takes the selected levels of which no tile is in the cache out of the run, each with a
    // failure (noTilesText) in `result`. Returns whether any level is left. For the exports,
    // which look before they write anything.
    bool dropLevelsWithoutTiles(const MergeSource& source, MergeResult& result);

    const MergeTask& task() const { return m_job.task; }
    const MergeOptions& options() const { return m_job.options; }
    const MergeCallbacks& callbacks() const { return m_job.callbacks; }
    const ZoomLevelArray& levels() const { return m_levels; }
    const std::atomic<bool>& cancelFlag() const { return m_cancel; }
    // The output folder, ending with "/".
    const QString& outputFolder() const { return m_job.outputFolder; }
    const QString& prefix() const { return m_job.prefix; }

private:
    TileRunJob m_job;
    ZoomLevelArray m_levels{};
    std::atomic<bool> m_cancel{false};
};

// The run writing `type`. Throws std::invalid_argument for a value outside the enumeration.
std::unique_ptr<TileRun> makeTileRun(ImageCombineType type, TileRunJob job);

}  // namespace korvane
