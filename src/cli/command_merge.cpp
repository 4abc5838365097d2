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
#include <QFileInfo>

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
    {"bmp", ImageCombineType::Bmp},
    {"jpg", ImageCombineType::Jpg},
    {"png", ImageCombineType::Png},
    {"tif", ImageCombineType::GeoTif},
};

class MergeCommand final : public Command {
public:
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
               "Ctrl-C stops the merge and removes the unfinished image.\n"
               "Exit status: 0 every level merged, 1 a level failed, 2 bad input, 130 interrupted.\n";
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
            throw UsageError("expected --task NAME|FILE and --format bmp|jpg|png|tif");
        }
        m_target = arguments.value("--task");
        const auto format = kFormats.find(arguments.value("--format"));
        if (format == kFormats.end()) {
            throw UsageError("--format takes bmp, jpg, png or tif, not '" + arguments.value("--format") +
                             "'");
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
        const bool namesCompression = std::any_of(m_sets.begin(), m_sets.end(), [](const auto& set) {
            return QString::fromStdString(set.first).compare("CompressName", Qt::CaseInsensitive) == 0;
        });
        if (!namesCompression) {
            // As the merge window does at every start: the name follows the chosen index.
            settings->setOverride("CompressName", compressNameOf(settings->intValue("CompressTypeIndex")));
        }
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
        TileMerge merge(task, outputFolder, task.name, m_type, options,
                        withLevelLogLines(callbacks(out, err, live)));
        merge.setZoomLevels(levels);

        const MergeResult result = runInterruptibly([&] { return merge.run(); }, [&] { merge.cancel(); });
        if (live) {
            out << "\r\x1b[K";
        }
        for (const QString& image : result.images) {
            out << QDir::toNativeSeparators(image).toStdString() << '\n';
        }
        if (result.cancelled) {
            err << "korvane-cli merge: interrupted; the unfinished image was removed\n";
            out.flush();
            err.flush();
            // The dispatcher knows only the statuses 0, 1 and 2; the merge is closed by now.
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

    // Progress goes to the terminal only; the callbacks run on the merge thread while the
    // main thread merely waits.
    static MergeCallbacks callbacks(std::ostream& out, std::ostream& err, bool live) {
        struct Line {
            std::string phase;
            std::int64_t total = 0;
        };
        auto line = std::make_shared<Line>();
        MergeCallbacks callbacks;
        callbacks.message = [&err](const QString& text) {
            err << "korvane-cli merge: " << text.toStdString() << '\n';
        };
        if (!live) {
            return callbacks;
        }
        callbacks.begin = [line](std::int64_t steps, const QString& logFile) {
            line->total = steps;
            line->phase =
                logFile.isEmpty() ? std::string("转换") : QFileInfo(logFile).dir().dirName().toStdString();
        };
        callbacks.process = [line, &out](std::int64_t position, bool) {
            out << '\r' << line->phase << ' ' << position << '/' << line->total << "\x1b[K" << std::flush;
        };
        return callbacks;
    }

    std::string m_target;
    ImageCombineType m_type = ImageCombineType::GeoTif;
    std::optional<QString> m_out;
    std::optional<ZoomLevelArray> m_zooms;
    SettingAssignments m_sets;
};

}  // namespace

std::unique_ptr<Command> makeMergeCommand() {
    return std::make_unique<MergeCommand>();
}

}  // namespace korvane::cli
