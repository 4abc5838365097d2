#pragma once
// What the merge and export commands share: a saved task, the zoom levels to work on, an
// output folder, settings for this run, and the task merge (tasks/task_merge_service) that
// Ctrl-C can stop; `download --merge` runs the merge command's work through runTask.
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include <QString>

#include "cli/arguments.h"
#include "cli/command.h"
#include "core/area.h"
#include "export/merge_common.h"

namespace korvane {
class Settings;
}

namespace korvane::cli {

// What a merge or export of a saved task is asked for on the command line.
struct TaskMergeArguments {
    std::string task;  // a task name or file
    ImageCombineType type{};
    std::optional<QString> out;           // the output folder, else CombineImageOutPutDir
    std::optional<ZoomLevelArray> zooms;  // levels of the task, else all of them
    SettingAssignments sets;              // settings for this run
};

class TaskMergeCommand : public Command {
public:
    // Parses --task, --format (one of `formats`), --out, --zooms and --set.
    bool setup(const std::vector<std::string>& args) final;
    // Loads the task, runs the merge or export and prints the files it wrote. Ctrl-C stops it
    // and ends the program with status 130 after `interruptedText()` on `err`.
    void run(std::ostream& out, std::ostream& err) final;
    bool stopsOnInterrupt() const final { return true; }
    // The work of run() for `arguments` already parsed (also the merge after a download).
    void runTask(const TaskMergeArguments& arguments, std::ostream& out, std::ostream& err);

protected:
    // `formats`: the --format words; `choices` and `words`: them for messages
    // ("bmp|jpg|png|tif", "bmp, jpg, png or tif").
    TaskMergeCommand(std::map<std::string, ImageCombineType> formats, std::string choices, std::string words);

    // The settings of this run after the --set assignments `sets` (the merge names its
    // compression).
    virtual void adjustSettings(Settings& settings, const SettingAssignments& sets) const {
        (void)settings;
        (void)sets;
    }
    // Progress for the terminal; `live` when `out` is one.
    virtual MergeCallbacks callbacks(std::ostream& out, std::ostream& err, bool live) const = 0;
    // "korvane-cli <name>: interrupted; ..."
    virtual std::string interruptedText() const = 0;

private:
    std::map<std::string, ImageCombineType> m_formats;
    std::string m_formatChoices;
    std::string m_formatWords;
    TaskMergeArguments m_arguments;
};

// The merge command itself, for the merge that follows a download (`download --merge`), and
// its --format words.
std::unique_ptr<TaskMergeCommand> makeTaskMergeCommand();
const std::map<std::string, ImageCombineType>& mergeFormats();

}  // namespace korvane::cli
