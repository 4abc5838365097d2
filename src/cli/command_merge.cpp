/*
 * Implements the merge subcommand, which combines a task's tiles into one large image per zoom
 * level in bmp, jpg, png or tif form through the shared TaskMergeCommand base. On top of the base,
 * it keeps the CompressName setting in step with CompressTypeIndex unless the run sets
 * CompressName itself. It also sends merge messages to stderr and draws a progress line on a
 * terminal. The file exposes its format table through mergeFormats and offers a second factory
 * that returns the same command typed as TaskMergeCommand.
 */
#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include <QDir>
#include <QFileInfo>

#include "cli/commands.h"
#include "cli/task_merge_command.h"
#include "config/settings.h"
#include "export/merge_common.h"

namespace korvane::cli {
namespace {

// The keys are the --format words; tif selects the georeferenced TIFF type.
const std::map<std::string, ImageCombineType> kFormats = {
    {"bmp", ImageCombineType::Bmp},
    {"jpg", ImageCombineType::Jpg},
    {"png", ImageCombineType::Png},
    {"tif", ImageCombineType::GeoTif},
};

class MergeCommand final : public TaskMergeCommand {
public:
    // Both texts list the keys of kFormats and must change along with it.
    MergeCommand() : TaskMergeCommand(kFormats, "bmp|jpg|png|tif", "bmp, jpg, png or tif") {}

    std::string_view name() const override { return "merge"; }
    std::string_view summary() const override { return "merge the tiles of a task into big images"; }
    std::string usage() const override {
        return "Usage: korvane-cli merge --task NAME|FILE --format bmp|jpg|png|tif [OPTIONS]\n"
               "Merges the downloaded tiles of a task into one georeferenced image per zoom level:\n"
               "<out>/<task>_L<zoom>/<task>.<format> with its world file, information file, .aux.xml\n"
               "(not for tif) and a log naming missing tiles.\n"
               "Options:\n"
               "  --out DIR        output folder (default: the setting CombineImageOutPutDir)\n"
               "  --zooms LIST     levels of the task to merge, e.g. 14,15 (default: all of them)\n"
               "  --set Key=Value  a setting for this run: CompressTypeIndex (0 JPEG, 1 LZW, 2 PACKBITS,\n"
               "                   3 DEFLATE, 4 none), ImageQuality, NoDataValue, ByRectangle,\n"
               "                   IsWriteWorldFile, ...\n"
               "On a terminal a progress line is shown; the image files are printed at the end.\n"
               "Tiles are found under any image extension they were stored with. A level without\n"
               "any tile in the cache fails and writes nothing; one with tiles missing is merged\n"
               "without them and stderr says how many.\n"
               "Ctrl-C stops the merge and removes the unfinished image. A failed or stopped level\n"
               "keeps the image of an earlier merge, and its side files, as they were.\n"
               "Exit status: 0 every level merged whole, 1 a level failed, 2 bad input, 3 merged\n"
               "with tiles missing, 130 interrupted.\n";
    }

protected:
    // Checks this run's --set assignments. A key that matches CompressName in any letter case
    // means the user chose the name, so it is left unchanged.
    void adjustSettings(Settings& settings, const SettingAssignments& sets) const override {
        const bool namesCompression = std::any_of(sets.begin(), sets.end(), [](const auto& set) {
            return QString::fromStdString(set.first).compare("CompressName", Qt::CaseInsensitive) == 0;
        });
        if (!namesCompression) {
            // As the merge window does at every start: the name follows the chosen index.
            settings.setOverride("CompressName", compressNameOf(settings.intValue("CompressTypeIndex")));
        }
    }

    std::string interruptedText() const override {
        return "korvane-cli merge: interrupted; the unfinished image was removed, an earlier one kept";
    }

    // Progress goes to the terminal only; the callbacks run on the merge thread while the
    // main thread merely waits.
    MergeCallbacks callbacks(std::ostream& out, std::ostream& err, bool live) const override {
        struct Line {
            std::string phase;
            std::int64_t total = 0;
        };
        // begin writes the phase and total after this function has returned, and process reads
        // them. Sharing one object keeps the two lambdas in step.
        auto line = std::make_shared<Line>();
        MergeCallbacks callbacks;
        // Set before the live check, so messages reach stderr even when no progress line is drawn,
        // for example when output goes through a pipe.
        callbacks.message = [&err](const QString& text) {
            err << "korvane-cli merge: " << text.toStdString() << '\n';
        };
        if (!live) {
            return callbacks;
        }
        callbacks.begin = [line](std::int64_t steps, const QString& logFile) {
            line->total = steps;
            // The phase is the name of the folder that holds the log file, so a log in
            // out/Task_L15 shows "Task_L15". Without a log file, a fixed label is shown.
            line->phase =
                logFile.isEmpty() ? std::string("转换") : QFileInfo(logFile).dir().dirName().toStdString();
        };
        callbacks.process = [line, &out](std::int64_t position, bool) {
            // Redraws a single line: \r goes back to the start and ESC[K erases leftovers. out is
            // captured by reference and must outlive the merge.
            out << '\r' << line->phase << ' ' << position << '/' << line->total << "\x1b[K" << std::flush;
        };
        return callbacks;
    }
};

}  // namespace

std::unique_ptr<Command> makeMergeCommand() {
    return std::make_unique<MergeCommand>();
}

// Builds the same command as makeMergeCommand, typed as the base so callers can reach its
// TaskMergeCommand members.
std::unique_ptr<TaskMergeCommand> makeTaskMergeCommand() {
    return std::make_unique<MergeCommand>();
}

// Returns the same static table the command's constructor received.
const std::map<std::string, ImageCombineType>& mergeFormats() {
    return kFormats;
}

}  // namespace korvane::cli
