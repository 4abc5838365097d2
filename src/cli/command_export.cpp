/*
 * Registers the export subcommand, which passes a task's downloaded tiles through the shared
 * TaskMergeCommand base using the database and cache formats of kFormats rather than image
 * formats. The base class gets the format table and two texts that list the accepted words. This
 * class adds the command's name, help text, interruption message and terminal progress callbacks.
 * makeExportCommand is the file's only entry point outside the anonymous namespace and returns a
 * new command on each call.
 */
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "cli/commands.h"
#include "cli/task_merge_command.h"
#include "export/merge_common.h"

namespace korvane::cli {
namespace {

// Maps each --format word to the combine type the base class runs. These six keys are the only
// words this table can resolve.
const std::map<std::string, ImageCombineType> kFormats = {
    {"mbtiles", ImageCombineType::MBTiles}, {"mbtiles-ex", ImageCombineType::MBTilesEx},
    {"orux", ImageCombineType::OruxMaps},   {"rmaps", ImageCombineType::RMaps},
    {"kml", ImageCombineType::GoogleEarth}, {"arcgis", ImageCombineType::ArcGIS},
};

class ExportCommand final : public TaskMergeCommand {
public:
    // Both texts repeat the keys of kFormats, so adding a format means editing all three places.
    ExportCommand()
        : TaskMergeCommand(kFormats, "mbtiles|mbtiles-ex|orux|rmaps|kml|arcgis",
                           "mbtiles, mbtiles-ex, orux, rmaps, kml or arcgis") {}

    std::string_view name() const override { return "export"; }
    std::string_view summary() const override {
        return "export the tiles of a task as a tile database, Google Earth or ArcGIS cache";
    }
    std::string usage() const override {
        return "Usage: korvane-cli export --task NAME|FILE --format FORMAT [OPTIONS]\n"
               "Exports the downloaded tiles of a task without re-encoding them:\n"
               "  mbtiles     <out>/<task>_MBTiles/<task>.mbtiles\n"
               "  mbtiles-ex  <out>/<task>_MBTilesEx/<task>.mbtiles (identical tiles stored once)\n"
               "  orux        <out>/<task>_OruxMaps/OruxMapsImages.db and <task>.otrk2.xml\n"
               "  rmaps       <out>/<task>_RMaps/<task>.sqlitedb\n"
               "  kml         <out>/<task>_L<zoom>/<task><zoom>.kml with the tiles, per level\n"
               "  arcgis      <out>/<task>_ArcGIS瓦片/ (conf.xml, conf.cdi, _alllayers)\n"
               "Options:\n"
               "  --out DIR        output folder (default: the setting CombineImageOutPutDir)\n"
               "  --zooms LIST     levels of the task to export, e.g. 14,15 (default: all of them)\n"
               "  --set Key=Value  a setting for this run, e.g. ByRectangle=false to leave out the\n"
               "                   tiles outside a polygon area (tile databases only)\n"
               "On a terminal a progress line is shown; the output files are printed at the end.\n"
               "Tiles are found under any image extension they were stored with. A level without\n"
               "any tile in the cache fails and writes nothing; with tiles missing the export goes\n"
               "on without them and stderr says how many.\n"
               "Ctrl-C stops the export; what was exported so far is kept.\n"
               "Exit status: 0 exported whole, 1 the export failed, 2 bad input, 3 exported with\n"
               "tiles missing, 130 interrupted.\n";
    }

protected:
    std::string interruptedText() const override {
        return "korvane-cli export: interrupted; what was exported so far is kept";
    }

    // Progress goes to the terminal only; the callbacks run on the export thread while the
    // main thread merely waits.
    MergeCallbacks callbacks(std::ostream& out, std::ostream&, bool live) const override {
        // When live is false, begin and process stay unset and the export prints no progress.
        MergeCallbacks callbacks;
        if (!live) {
            return callbacks;
        }
        // begin stores the step count and process reads it. The count lives in a shared_ptr
        // because both lambdas outlive this call. For example, begin(500, ...) then process(120,
        // ...) draws "export 120/500".
        auto total = std::make_shared<std::int64_t>(0);
        callbacks.begin = [total](std::int64_t steps, const QString&) { *total = steps; };
        // out is captured by reference, so the stream passed in must outlive the export. \r
        // returns to the line start, and ESC[K erases what a longer earlier line left.
        callbacks.process = [total, &out](std::int64_t position, bool) {
            out << "\rexport " << position << '/' << *total << "\x1b[K" << std::flush;
        };
        return callbacks;
    }
};

}  // namespace

std::unique_ptr<Command> makeExportCommand() {
    return std::make_unique<ExportCommand>();
}

}  // namespace korvane::cli
