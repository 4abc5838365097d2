#pragma once
// What the merge and export commands share: a saved task, the zoom levels to work on, an
// output folder, settings for this run, and a TileRun that Ctrl-C can stop.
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

class TaskMergeCommand : public Command {
public:
    // Parses --task, --format (one of `formats`), --out, --zooms and --set.
    bool setup(const std::vector<std::string>& args) final;
    // Loads the task, runs the merge or export and prints the files it wrote. Ctrl-C stops it
    // and ends the program with status 130 after `interruptedText()` on `err`.
    void run(std::ostream& out, std::ostream& err) final;
    bool stopsOnInterrupt() const final { return true; }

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
    ZoomLevelArray selectedLevels(const ZoomLevelArray& taskLevels) const;

    std::map<std::string, ImageCombineType> m_formats;
    std::string m_formatChoices;
    std::string m_formatWords;
    std::string m_target;
    ImageCombineType m_type{};
    std::optional<QString> m_out;
    std::optional<ZoomLevelArray> m_zooms;
    SettingAssignments m_sets;
};

}  // namespace korvane::cli
