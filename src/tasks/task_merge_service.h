#pragma once

// A task's merge or export as the merge window, `korvane-cli merge`/`export` and
// `korvane-cli download --merge` all run it: the saved task, the output kind, the levels and
// the folders become one TileRun with the log lines of every level, run on the caller's
// thread. The front ends only gather the request and show the result.

#include <memory>
#include <optional>

#include <QString>

#include "config/task_profile.h"
#include "core/area.h"
#include "core/error.h"
#include "export/merge_common.h"
#include "export/tile_run.h"

namespace korvane {

// What the user is told when no level is chosen.
inline constexpr const char* kNoMergeLevelText = "未选择地图级别。";

// A merge asked for without any level.
class NoMergeLevelError : public BadInputError {
public:
    NoMergeLevelError() : BadInputError(kNoMergeLevelText) {}
};

struct TaskMergeRequest {
    TaskProfile task;  // the saved task
    ImageCombineType kind{};
    QString outputFolder;
    ZoomLevelArray levels{};            // the levels to run
    std::optional<QString> tileFolder;  // where the tiles lie, when not in the task's own folder
    MergeOptions options;
    MergeCallbacks callbacks;  // the log lines of every level are added
};

class TaskMerge {
public:
    // Prepares the run. Throws NoMergeLevelError when no level is chosen,
    // ConfigError for a task whose map type is unknown.
    explicit TaskMerge(TaskMergeRequest request);
    ~TaskMerge();
    TaskMerge(const TaskMerge&) = delete;
    TaskMerge& operator=(const TaskMerge&) = delete;

    // Runs the levels on this thread (see TileRun::run): what failed while the run went on is in
    // the result; what ended it is thrown.
    MergeResult run();
    // Asks the run to stop before its next tile position. Any thread.
    void cancel() noexcept;

private:
    std::unique_ptr<TileRun> m_run;
};

}  // namespace korvane
