#include "cli/task_merge_command.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <string>

#include <QDir>

#include "cli/cli.h"
#include "cli/cli_context.h"
#include "cli/interrupt_guard.h"
#include "config/settings.h"
#include "core/error.h"
#include "export/tile_run.h"
#include "tasks/task_service.h"

namespace korvane::cli {

TaskMergeCommand::TaskMergeCommand(std::map<std::string, ImageCombineType> formats, std::string choices,
                                   std::string words)
    : m_formats(std::move(formats)), m_formatChoices(std::move(choices)), m_formatWords(std::move(words)) {}

bool TaskMergeCommand::setup(const std::vector<std::string>& args) {
    const Arguments arguments(
        args, {{"--task", true}, {"--format", true}, {"--out", true}, {"--zooms", true}, {"--set", true}});
    if (arguments.help()) {
        return false;
    }
    arguments.expectPositional(0, "no positional arguments");
    if (!arguments.has("--task") || !arguments.has("--format")) {
        throw UsageError("expected --task NAME|FILE and --format " + m_formatChoices);
    }
    m_target = arguments.value("--task");
    const auto format = m_formats.find(arguments.value("--format"));
    if (format == m_formats.end()) {
        throw UsageError("--format takes " + m_formatWords + ", not '" + arguments.value("--format") + "'");
    }
    m_type = format->second;
    if (arguments.has("--out")) {
        m_out = QString::fromStdString(arguments.value("--out"));
        if (m_out->isEmpty()) {
            throw UsageError("--out takes a folder");
        }
    }
    if (arguments.has("--zooms")) {
        m_zooms = parseZoomList(arguments.value("--zooms"));
    }
    m_sets = parseSettingAssignments(arguments.values("--set"));
    return true;
}

void TaskMergeCommand::run(std::ostream& out, std::ostream& err) {
    Settings* settings = &context().settings(m_sets);
    adjustSettings(*settings, m_sets);
    const MergeOptions options = MergeOptions::fromSettings(*settings);

    const TaskService tasks;
    const MergeTask task =
        MergeTask::fromProfiles(tasks.load(tasks.resolve(QString::fromStdString(m_target))));
    const ZoomLevelArray levels = selectedLevels(task.zoomLevels);
    const QString outputFolder = m_out ? *m_out : settings->text("CombineImageOutPutDir");
    if (outputFolder.isEmpty() || !QDir().mkpath(outputFolder)) {
        throw Error("cannot create the output folder '" + outputFolder.toStdString() + "'");
    }

    const bool live = &out == &std::cout && isatty(STDOUT_FILENO) == 1;
    const std::unique_ptr<TileRun> merge = makeTileRun(
        m_type, {task, outputFolder, task.name, options, withLevelLogLines(callbacks(out, err, live))});
    merge->setZoomLevels(levels);

    const auto work = [&] {
        try {
            return merge->run();
        } catch (const ConfigError& e) {
            // A task without an area fails its run (status 1), not the command line.
            throw Error(e.what());
        }
    };
    const MergeResult result = runInterruptibly(work, [&] { merge->cancel(); });
    if (live) {
        out << "\r\x1b[K";
    }
    for (const QString& output : result.images) {
        out << QDir::toNativeSeparators(QDir::cleanPath(output)).toStdString() << '\n';
    }
    const std::string prefix = "korvane-cli " + std::string(name()) + ": ";
    for (const MissingTiles& level : result.missing) {
        err << prefix << "level " << level.z << ": " << level.missing << " of " << level.expected
            << " tiles missing from the cache\n";
    }
    if (result.cancelled) {
        err << interruptedText() << '\n';
        // The outputs are closed by now.
        throw Cancelled();
    }
    if (!result.succeeded()) {
        for (std::size_t i = 1; i < result.failures.size(); ++i) {
            err << prefix << result.failures[i].toStdString() << '\n';
        }
        throw Error(result.failures.front().toStdString());
    }
    if (!result.complete()) {
        throw PartialResult("written without " + std::to_string(result.missingTiles()) +
                            " tiles that are not in the cache (download them and run again)");
    }
}

ZoomLevelArray TaskMergeCommand::selectedLevels(const ZoomLevelArray& taskLevels) const {
    if (!m_zooms) {
        if (std::none_of(taskLevels.begin(), taskLevels.end(), [](bool on) { return on; })) {
            throw Error("未选择地图级别。");
        }
        return taskLevels;
    }
    for (int z = 0; z < kZoomLevelCount; ++z) {
        const auto i = static_cast<std::size_t>(z);
        if ((*m_zooms)[i] && !taskLevels[i]) {
            throw UsageError("zoom level " + std::to_string(z) + " is not a level of the task");
        }
    }
    return *m_zooms;
}

}  // namespace korvane::cli
