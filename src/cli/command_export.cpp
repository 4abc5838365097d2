#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <map>
#include <memory>
#include <optional>

#include <QDir>

#include "cli/arguments.h"
#include "cli/commands.h"
#include "cli/interrupt_guard.h"
#include "cli/task_setup.h"
#include "config/profiles.h"
#include "config/settings.h"
#include "export/tile_merge.h"
#include "platform/secret_store.h"

namespace korvane::cli {
namespace {

const std::map<std::string, ImageCombineType> kFormats = {
    {"mbtiles", ImageCombineType::MBTiles}, {"mbtiles-ex", ImageCombineType::MBTilesEx},
    {"orux", ImageCombineType::OruxMaps},   {"rmaps", ImageCombineType::RMaps},
    {"kml", ImageCombineType::GoogleEarth}, {"arcgis", ImageCombineType::ArcGIS},
};

class ExportCommand final : public Command {
public:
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
               "Ctrl-C stops the export; what was exported so far is kept.\n"
               "Exit status: 0 exported, 1 the export failed, 2 bad input, 130 interrupted.\n";
    }

    bool setup(const std::vector<std::string>& args) override {
        const Arguments arguments(
            args,
            {{"--task", true}, {"--format", true}, {"--out", true}, {"--zooms", true}, {"--set", true}});
        if (arguments.help()) {
            return false;
        }
        arguments.expectPositional(0, "no positional arguments");
        if (!arguments.has("--task") || !arguments.has("--format")) {
            throw UsageError(
                "expected --task NAME|FILE and --format mbtiles|mbtiles-ex|orux|rmaps|kml|arcgis");
        }
        m_target = arguments.value("--task");
        const auto format = kFormats.find(arguments.value("--format"));
        if (format == kFormats.end()) {
            throw UsageError("--format takes mbtiles, mbtiles-ex, orux, rmaps, kml or arcgis, not '" +
                             arguments.value("--format") + "'");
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

    void run(std::ostream& out, std::ostream& err) override {
        auto settings = Settings::openDefault(
            makeSystemSecretStore([&err](const std::string& line) { err << line << '\n'; }));
        applySettingAssignments(*settings, m_sets);
        const MergeOptions options = MergeOptions::fromSettings(*settings);

        Profiles profiles;
        profiles.load(taskProfileFile(m_target));
        const MergeTask task = MergeTask::fromProfiles(profiles);
        const ZoomLevelArray levels = selectedLevels(task);
        const QString outputFolder = m_out ? *m_out : settings->text("CombineImageOutPutDir");
        if (outputFolder.isEmpty() || !QDir().mkpath(outputFolder)) {
            throw Error("cannot create the output folder '" + outputFolder.toStdString() + "'");
        }

        const bool live = &out == &std::cout && isatty(STDOUT_FILENO) == 1;
        TileMerge exporter(task, outputFolder, task.name, m_type, options,
                           withLevelLogLines(callbacks(out, live)));
        exporter.setZoomLevels(levels);

        const MergeResult result =
            runInterruptibly([&] { return exporter.run(); }, [&] { exporter.cancel(); });
        if (live) {
            out << "\r\x1b[K";
        }
        for (const QString& output : result.images) {
            out << QDir::toNativeSeparators(QDir::cleanPath(output)).toStdString() << '\n';
        }
        if (result.cancelled) {
            err << "korvane-cli export: interrupted; what was exported so far is kept\n";
            out.flush();
            err.flush();
            // The dispatcher knows only the statuses 0, 1 and 2; the outputs are closed by now.
            std::exit(kExitInterrupted);
        }
        if (!result.succeeded()) {
            throw Error(result.error.toStdString());
        }
    }

private:
    ZoomLevelArray selectedLevels(const MergeTask& task) const {
        if (!m_zooms) {
            if (std::none_of(task.zoomLevels.begin(), task.zoomLevels.end(), [](bool on) { return on; })) {
                throw Error("未选择地图级别。");
            }
            return task.zoomLevels;
        }
        for (int z = 0; z < kZoomLevelCount; ++z) {
            const auto i = static_cast<std::size_t>(z);
            if ((*m_zooms)[i] && !task.zoomLevels[i]) {
                throw UsageError("zoom level " + std::to_string(z) + " is not a level of the task");
            }
        }
        return *m_zooms;
    }

    // Progress goes to the terminal only; the callbacks run on the export thread while the
    // main thread merely waits.
    static MergeCallbacks callbacks(std::ostream& out, bool live) {
        MergeCallbacks callbacks;
        if (!live) {
            return callbacks;
        }
        auto total = std::make_shared<std::int64_t>(0);
        callbacks.begin = [total](std::int64_t steps, const QString&) { *total = steps; };
        callbacks.process = [total, &out](std::int64_t position, bool) {
            out << "\rexport " << position << '/' << *total << "\x1b[K" << std::flush;
        };
        return callbacks;
    }

    std::string m_target;
    ImageCombineType m_type = ImageCombineType::MBTiles;
    std::optional<QString> m_out;
    std::optional<ZoomLevelArray> m_zooms;
    SettingAssignments m_sets;
};

}  // namespace

std::unique_ptr<Command> makeExportCommand() {
    return std::make_unique<ExportCommand>();
}

}  // namespace korvane::cli
