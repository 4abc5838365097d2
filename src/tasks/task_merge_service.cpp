/*
 * Turns a merge request into a configured TileRun: it checks that a level is chosen, reads the
 * task from its profile, may point it at another tile folder, builds the run for the kind and sets
 * its levels. run and cancel pass straight to that run.
 */
#include "tasks/task_merge_service.h"

#include <algorithm>

namespace korvane {

TaskMerge::TaskMerge(TaskMergeRequest request) {
    // Checked before anything is built, so a request without levels throws before the task is
    // read.
    if (std::none_of(request.levels.begin(), request.levels.end(), [](bool on) { return on; })) {
        throw NoMergeLevelError();
    }
    MergeTask task = MergeTask::fromProfiles(request.task);
    if (request.tileFolder) {
        task.directory = *request.tileFolder;
    }
    m_run = makeTileRun(request.kind, {task, request.outputFolder, task.name, request.options,
                                       withLevelLogLines(std::move(request.callbacks))});
    m_run->setZoomLevels(request.levels);
}

TaskMerge::~TaskMerge() = default;

MergeResult TaskMerge::run() {
    return m_run->run();
}

void TaskMerge::cancel() noexcept {
    m_run->cancel();
}

}  // namespace korvane
