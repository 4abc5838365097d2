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
#include "tasks/task_merge_service.h"
#include "tasks/task_service.h"

namespace korvane::cli {

TaskMergeCommand::TaskMergeCommand(std::map<std::string, ImageCombineType> formats, std::string choices,
                                   std::string words)
    : m_formats(std::move(formats)), m_formatChoices(std::move(choices)), m_formatWords(std::move(words)) {}

// Returns false when help is asked for. Otherwise the parsed values are collected into
// m_arguments, which run() passes to runTask.
bool TaskMergeCommand::setup(const std::vector<std::string>& args) {
    const Arguments arguments(
        args, {{"--task", true}, {"--format", true}, {"--out", true}, {"--zooms", true}, {"--set", true}});
    if (arguments.help()) {
        return false;
    }
    arguments.expectPositional(0, "no positional arguments");
    // Both options are required and are checked together, so one message names them both.
    if (!arguments.has("--task") || !arguments.has("--format")) {
        throw UsageError("expected --task NAME|FILE and --format " + m_formatChoices);
    }
    // Clears every field first, so a second setup() on the same command keeps nothing from an
    // earlier call.
    m_arguments = {};
    m_arguments.task = arguments.value("--task");
    const auto format = m_formats.find(arguments.value("--format"));
    if (format == m_formats.end()) {
        throw UsageError("--format takes " + m_formatWords + ", not '" + arguments.value("--format") + "'");
    }
    m_arguments.type = format->second;
    if (arguments.has("--out")) {
        m_arguments.out = QString::fromStdString(arguments.value("--out"));
        // An explicitly empty --out is rejected here. Without --out the folder comes from the
        // setting later, in runTask.
        if (m_arguments.out->isEmpty()) {
            throw UsageError("--out takes a folder");
        }
    }
    if (arguments.has("--zooms")) {
        m_arguments.zooms = parseZoomList(arguments.value("--zooms"));
    }
    m_arguments.sets = parseSettingAssignments(arguments.values("--set"));
    return true;
}

namespace {

// The levels of the task to run: `chosen` when given, each of them a level of the task.
ZoomLevelArray selectedLevels(const ZoomLevelArray& taskLevels, const std::optional<ZoomLevelArray>& chosen) {
    if (!chosen) {
        return taskLevels;
    }
    // Every chosen level must also be a level of the task; for example, a task with levels 10..12
    // given --zooms 11,13 fails on 13.
    for (int z = 0; z < kZoomLevelCount; ++z) {
        const auto i = static_cast<std::size_t>(z);
        if ((*chosen)[i] && !taskLevels[i]) {
            throw UsageError("zoom level " + std::to_string(z) + " is not a level of the task");
        }
    }
    return *chosen;
}

}  // namespace

void TaskMergeCommand::run(std::ostream& out, std::ostream& err) {
    runTask(m_arguments, out, err);
}

void TaskMergeCommand::runTask(const TaskMergeArguments& arguments, std::ostream& out, std::ostream& err) {
    // The --set assignments go into the settings first, and the subclass then adjusts the result
    // through its hook.
    Settings* settings = &context().settings(arguments.sets);
    adjustSettings(*settings, arguments.sets);

    // Live progress is used only when writing to the real stdout and it is a terminal. Other
    // streams and pipes get no cursor control codes.
    const bool live = &out == &std::cout && isatty(STDOUT_FILENO) == 1;
    const TaskService tasks;
    TaskMergeRequest request;
    request.task = tasks.load(tasks.resolve(QString::fromStdString(arguments.task)));
    request.kind = arguments.type;
    request.levels = selectedLevels(request.task.zoomLevels(), arguments.zooms);
    request.outputFolder = arguments.out ? *arguments.out : settings->text("CombineImageOutPutDir");
    request.options = MergeOptions::fromSettings(*settings);
    request.callbacks = callbacks(out, err, live);
    // The folder is copied out because the request is moved into the TaskMerge next and cannot be
    // read afterwards.
    const QString outputFolder = request.outputFolder;
    std::unique_ptr<TaskMerge> merge;
    try {
        // Building the merge already checks the task's levels. Its NoMergeLevelError is turned
        // into a plain Error, which fails the run.
        merge = std::make_unique<TaskMerge>(std::move(request));
    } catch (const NoMergeLevelError& e) {
        // A task without levels fails its run (status 1).
        throw Error(e.what());
    }
    // The folder is created only after the merge was built, so a task without levels leaves no
    // folder behind.
    if (outputFolder.isEmpty() || !QDir().mkpath(outputFolder)) {
        throw Error("cannot create the output folder '" + outputFolder.toStdString() + "'");
    }

    const auto work = [&] {
        try {
            return merge->run();
        } catch (const ConfigError& e) {
            // A task without an area fails its run (status 1), not the command line.
            throw Error(e.what());
        }
    };
    // The merge runs on a worker thread. On Ctrl-C, cancel() is called and run() still returns a
    // result with its cancelled flag set.
    const MergeResult result = runInterruptibly(work, [&] { merge->cancel(); });
    if (live) {
        // A carriage return plus the erase-line sequence removes the last progress line before the
        // file list is printed.
        out << "\r\x1b[K";
    }
    for (const QString& output : result.images) {
        out << QDir::toNativeSeparators(QDir::cleanPath(output)).toStdString() << '\n';
    }
    const std::string prefix = "korvane-cli " + std::string(name()) + ": ";
    // Missing tiles are reported per level before the cancel and failure checks, so they appear in
    // every outcome.
    for (const MissingTiles& level : result.missing) {
        err << prefix << "level " << level.z << ": " << level.missing << " of " << level.expected
            << " tiles missing from the cache\n";
    }
    if (result.cancelled) {
        err << interruptedText() << '\n';
        // The outputs are closed by now.
        throw Cancelled();
    }
    // The first failure becomes the exception message and the rest are printed first; three
    // failures print two lines and then throw the first.
    if (!result.succeeded()) {
        for (std::size_t i = 1; i < result.failures.size(); ++i) {
            err << prefix << result.failures[i].toStdString() << '\n';
        }
        throw Error(result.failures.front().toStdString());
    }
    // Reached only after success. Outputs written with tiles missing from the cache end in
    // PartialResult rather than a plain success.
    if (!result.complete()) {
        throw PartialResult("written without " + std::to_string(result.missingTiles()) +
                            " tiles that are not in the cache (download them and run again)");
    }
}

}  // namespace korvane::cli
