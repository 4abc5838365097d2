/*
 * Implements the download command. It either downloads a saved task (--task) or defines a new task
 * from --map, --area or --region, --zooms and --name, saves it, and downloads it. setup only
 * validates and stores the options. download resolves the task, opens the engine with per-run
 * overrides, saves the profile, and runs a DownloadRun under an InterruptGuard with a live status
 * line; it then condenses the job's counts into an Outcome. run turns that Outcome into an
 * optional merge and into the exception that sets the exit status.
 */
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <iostream>
#include <memory>
#include <optional>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "cli/arguments.h"
#include "cli/cli_context.h"
#include "cli/commands.h"
#include "cli/interrupt_guard.h"
#include "cli/region_area.h"
#include "cli/task_merge_command.h"
#include "config/download_log.h"
#include "config/profile_text.h"
#include "config/settings.h"
#include "download/download_format.h"
#include "download/download_job.h"
#include "download/download_settings.h"
#include "download/tile_url_builder.h"
#include "tasks/download_run.h"
#include "tasks/engine_context.h"
#include "tasks/task_service.h"

namespace korvane::cli {
namespace {

// Replaces each CRLF with LF. The search continues from the replaced position, so "a\r\n\r\nb"
// becomes "a\n\nb".
std::string unixLines(std::string text) {
    for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at)) {
        text.replace(at, 2, "\n");
    }
    return text;
}

struct Proxy {
    QString host;
    QString port;
};

Proxy parseProxy(const std::string& text) {
    // Splits at the last colon, so the host may itself contain colons. 'proxy:8080' gives host
    // 'proxy' and port 8080, while ':8080' or a text without a colon is refused.
    const auto colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0) {
        throw UsageError("--proxy takes HOST:PORT, not '" + text + "'");
    }
    const int port = parseInt(text.substr(colon + 1), "proxy port");
    if (port < 1 || port > 65535) {
        throw UsageError("the proxy port must lie in 1..65535, not " + std::to_string(port));
    }
    return {QString::fromStdString(text.substr(0, colon)), QString::number(port)};
}

// A word as a shell reads it back: quoted unless it is made of plain characters only.
std::string shellWord(const std::string& word) {
    // A word is plain when it is non-empty and has only letters, digits and @%+=:,./_- characters.
    // The c != 0 test stops strchr from matching the string's own terminator.
    const bool plain = !word.empty() && std::all_of(word.begin(), word.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) != 0 ||
               (c != 0 && std::strchr("@%+=:,./_-", c) != nullptr);
    });
    if (plain) {
        return word;
    }
    // Any other word is wrapped in single quotes, and each quote inside becomes close-quote,
    // escaped quote, reopen, so it's comes out as 'it'\''s'.
    std::string quoted = "'";
    for (const char c : word) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

// Called both for --map and for a saved task's stored type, so the 3D map never reaches the
// download.
void refuseBaidu3D(MapType type) {
    if (type == MapType::Baidu3D) {
        throw UsageError("the Baidu 3D map cannot be downloaded");
    }
}

// How a download ended, for the exit status.
struct Outcome {
    bool interrupted = false;
    std::int64_t again = 0;    // tiles not on disk that another run may get
    std::int64_t refused = 0;  // tiles the server refused every time
    std::string localError;    // the last tile that could not be stored here, when it stopped the run
    bool reported = false;     // ended with a report: tiles were expected and nobody stopped
    bool mergeable = false;    // tiles are in the folder
    // The profile file the download saved, which the merge afterwards reads.
    QString profileFile;
};

class DownloadCommand final : public Command {
public:
    std::string_view name() const override { return "download"; }
    std::string_view summary() const override { return "download the tiles of a task"; }
    std::string usage() const override {
        return "Usage: korvane-cli download --task NAME|FILE [OPTIONS]\n"
               "       korvane-cli download --map ORD|ENUMERATOR --area TEXT|--region NAME --zooms LIST\n"
               "                            --name NAME [OPTIONS]\n"
               "Downloads the tiles of a task into the tile folder. With --map, --area, --zooms and --name\n"
               "the task profile is saved first (as 'task save' does); --task downloads a saved task (by\n"
               "name or .vpx file) with its map, area and zoom levels. Tiles already in the folder are\n"
               "skipped: running the same command again fetches only what is missing. Failed tiles go\n"
               "to the task's log. --region NAME takes the stored outline of an administrative region\n"
               "(see 'regions') as the area.\n"
               "Options:\n"
               "  --out DIR          tile folder for this run (default: the saved task's folder, else\n"
               "                     the setting OutPutDirectory); a saved task keeps its own folder\n"
               "  --threads N        workers, 1..80 (default: the setting MaxThread)\n"
               "  --proxy HOST:PORT  an HTTP proxy for this run\n"
               "  --set Key=Value    a setting for this run (FailedTryTimes, DownloadDelay,\n"
               "                     OverWriteDownload, TilePathStyleIndex, ...)\n"
               "  --merge FORMAT     merge the tiles afterwards into images: bmp, jpg, png or tif\n"
               "On a terminal a progress line is shown; otherwise only the final report is printed.\n"
               "Ctrl-C stops after the tiles in progress and prints the counts.\n"
               "Exit status: 0 every tile stored or missing on the server, 1 some tiles failed (run\n"
               "again), 2 bad input, 130 interrupted.\n";
    }

    bool stopsOnInterrupt() const override { return true; }

    bool setup(const std::vector<std::string>& args) override {
        const Arguments arguments(args, {{"--task", true},
                                         {"--map", true},
                                         {"--area", true},
                                         {"--region", true},
                                         {"--zooms", true},
                                         {"--name", true},
                                         {"--out", true},
                                         {"--threads", true},
                                         {"--proxy", true},
                                         {"--set", true},
                                         {"--merge", true}});
        if (arguments.help()) {
            return false;
        }
        arguments.expectPositional(0, "no positional arguments");
        // Giving any one defining option selects the second form, which cannot be mixed with
        // --task.
        const bool defining = arguments.has("--map") || arguments.has("--area") ||
                              arguments.has("--region") || arguments.has("--zooms") ||
                              arguments.has("--name");
        if (arguments.has("--task")) {
            if (defining) {
                throw UsageError("--task cannot be combined with --map, --area, --zooms or --name");
            }
            m_target = arguments.value("--task");
        } else {
            if (!defining) {
                throw UsageError("expected --task NAME|FILE, or --map, --area, --zooms and --name");
            }
            setupDefinition(arguments);
        }
        if (arguments.has("--out")) {
            const QString out = QString::fromStdString(arguments.value("--out"));
            if (out.isEmpty()) {
                throw UsageError("--out takes a folder");
            }
            // A new task keeps the folder for later merges, from wherever they run.
            m_out = QFileInfo(out).absoluteFilePath();
        }
        if (arguments.has("--threads")) {
            m_threads = parseInt(arguments.value("--threads"), "thread count");
            if (*m_threads < 1 || *m_threads > DownloadJob::kMaxWorkers) {
                throw UsageError("--threads takes 1..80, not " + arguments.value("--threads"));
            }
        }
        if (arguments.has("--proxy")) {
            m_proxy = parseProxy(arguments.value("--proxy"));
        }
        m_sets = parseSettingAssignments(arguments.values("--set"));
        if (arguments.has("--merge")) {
            m_merge = arguments.value("--merge");
            // mergeFormats maps the format word to the merge type that mergeAfterwards later
            // passes on.
            if (!mergeFormats().contains(*m_merge)) {
                throw UsageError("--merge takes bmp, jpg, png or tif, not '" + *m_merge + "'");
            }
        }
        return true;
    }

    void run(std::ostream& out, std::ostream& err) override {
        const Outcome outcome = download(out, err);
        if (outcome.interrupted) {
            // Everything of the download is closed by now (workers joined, profile and log
            // written).
            throw Cancelled();
        }
        // Merging needs a printed report. A report with no stored tile only gets a note on err.
        if (m_merge && outcome.reported) {
            if (outcome.mergeable) {
                mergeAfterwards(outcome.profileFile, out, err);
            } else {
                err << "korvane-cli download: no tile was stored; nothing to merge\n";
            }
        }
        // These checks run after any merge, so a partly failed download is still merged. A local
        // storage error outranks retryable tiles, and retryable tiles outrank refused ones.
        if (!outcome.localError.empty()) {
            throw IoError(std::to_string(outcome.again) + " tiles are not stored; " + outcome.localError);
        }
        if (outcome.again > 0) {
            throw Error(std::to_string(outcome.again) +
                        " tiles failed; run the same command again to fetch them");
        }
        if (outcome.refused > 0) {
            throw Error(std::to_string(outcome.refused) +
                        " tiles failed; the server refuses them, another run would not get them");
        }
    }

private:
    // The automatic merge: the merge command's work on the task just downloaded, with this
    // run's settings.
    void mergeAfterwards(const QString& profileFile, std::ostream& out, std::ostream& err) const {
        TaskMergeArguments arguments;
        arguments.task = profileFile.toStdString();
        arguments.type = mergeFormats().at(*m_merge);
        arguments.sets = m_sets;
        const std::unique_ptr<TaskMergeCommand> merge = makeTaskMergeCommand();
        merge->useContext(context());  // the run's settings, sources and services
        merge->runTask(arguments, out, err);
    }

    void setupDefinition(const Arguments& arguments) {
        m_type = parseMapArgument(arguments.value("--map"));
        refuseBaidu3D(m_type);
        const std::string area = areaArgument(arguments);
        // The area is parsed only to validate it. The original text is kept, because the task
        // definition stores the area as a string.
        parseArea(area);
        m_area = QString::fromStdString(area);
        m_zooms = parseZoomList(arguments.value("--zooms"));
        m_name = checkedTaskName(arguments.value("--name"));
        if (m_name.isEmpty()) {
            throw UsageError("--name must not be empty");
        }
    }

    // The run's settings with the command's assignments; `out`: the tile folder of this run,
    // when --out or the saved task names one.
    EngineContext& openEngine(const std::optional<QString>& out) const {
        // Each override is set only when its option was given; otherwise the engine keeps the
        // value from the settings and --set.
        EngineContext& engine = context().engine(m_sets);
        Settings* settings = &engine.settings();
        if (out) {
            settings->setOverride("OutPutDirectory", *out);
        }
        if (m_threads) {
            settings->setOverride("MaxThread", QString::number(*m_threads));
        }
        if (m_proxy) {
            settings->setOverride("ProxyType", "2");
            settings->setOverride("ProxyHost", m_proxy->host);
            settings->setOverride("ProxyPort", m_proxy->port);
        }
        return engine;
    }

    // The task to download: the one given on the command line, or `profile`, the saved one
    // read from `fileName` (which the download saves back to).
    TaskDefinition taskDefinition(const std::optional<TaskProfile>& profile,
                                  const std::optional<QString>& folder) const {
        if (!profile) {
            // Without a profile, the task comes from setup's fields, with folder as its tile
            // folder.
            return {m_name, m_type, m_area, m_zooms, folder};
        }
        // The stored ordinal must name a known map type, and the 3D map is refused just as it is
        // for --map.
        const std::optional<MapType> type = mapTypeFromOrdinal(profile->mapTypeIndex());
        if (!type) {
            throw UsageError("the task's map type " + std::to_string(profile->mapTypeIndex()) +
                             " is unknown");
        }
        refuseBaidu3D(*type);
        // The name also names the task's log.
        return {checkedTaskName(profile->name().toStdString()), *type, profile->coordinates(),
                profile->zoomLevels(), folder};
    }

    // The commands that merge or export what was downloaded.
    std::string mergeHint() const {
        // The task is named as the user gave it (the --task word, else --name), quoted so it can
        // be pasted into a shell.
        const std::string task = shellWord(m_target ? *m_target : m_name.toStdString());
        if (m_target && m_out) {
            // The saved task still names its own folder: only this run's --merge reads this one.
            return "拼接这次下载的瓦片：korvane-cli download --task " + task + " --out " +
                   shellWord(m_out->toStdString()) + " --merge tif（任务仍使用它自己的文件夹）";
        }
        return "拼接地图：korvane-cli merge --task " + task +
               " --format tif；导出地图：korvane-cli export --task " + task + " --format mbtiles";
    }

    // Where this run saves the task it downloads: the task's own profile, or, when --out
    // names a folder for a saved task, a private copy of it, which the merge afterwards
    // reads. The saved task itself is left as it is: --out is for this run only.
    QString profileForThisRun(const QString& fileName) const {
        // A new task (empty fileName), or a run without --out, saves straight into the profile
        // itself.
        if (fileName.isEmpty() || !m_out) {
            return fileName;
        }
        if (!m_runProfiles) {
            // The temporary folder is made once and lives as long as the command, so the copy
            // stays readable for the merge afterwards.
            m_runProfiles = std::make_unique<QTemporaryDir>();
        }
        if (!m_runProfiles->isValid()) {
            throw IoError("cannot create a temporary folder: " + m_runProfiles->errorString().toStdString());
        }
        const QString copy = m_runProfiles->filePath(QFileInfo(fileName).fileName());
        // An earlier copy is removed first, because QFile::copy fails when the destination already
        // exists.
        QFile::remove(copy);
        if (!QFile::copy(fileName, copy)) {
            throw IoError("cannot copy the task profile '" + fileName.toStdString() + "' to " +
                          copy.toStdString());
        }
        return copy;
    }

    Outcome download(std::ostream& out, std::ostream& err) const {
        const TaskService tasks;
        QString fileName;
        std::optional<TaskProfile> profile;
        // folder starts as --out. Only a saved task can supply a folder when --out is absent.
        std::optional<QString> folder = m_out;
        if (m_target) {
            fileName = tasks.resolve(QString::fromStdString(*m_target));
            profile = tasks.load(fileName);
            // A saved task downloads into its own folder (where an earlier, partial run left
            // its tiles) unless --out names another.
            if (!folder && !profile->directory().isEmpty()) {
                folder = profile->directory();
            }
        }
        const EngineContext& engine = openEngine(folder);
        const Settings& settings = engine.settings();
        const TaskDefinition task = taskDefinition(profile, folder);
        // Saving yields the tile bounds, the count and the file written. With --out on a saved
        // task, that file is the temporary copy.
        const SavedTask saved = tasks.save(task, settings, profileForThisRun(fileName));
        std::int64_t count = saved.count;
        // A count above kMaxDownloadTiles is announced on err, and the run is started with the
        // capped count.
        if (count > kMaxDownloadTiles) {
            err << unixLines(tooManyTilesMessage(count)) << '\n';
            count = kMaxDownloadTiles;
        }

        // A missing service key only produces a warning; the download still goes ahead.
        const std::string missingKeys = missingKeyMessage(task.type, urlSettingsFrom(settings));
        if (!missingKeys.empty()) {
            err << "korvane-cli download: warning: " << missingKeys << '\n';
        }
        const DownloadSettings downloadSettings =
            DownloadSettings::fromSettings(settings, task.type, taskLogFileName(task.name).toStdString());
        // The status line is drawn only when out is the real std::cout on a terminal. '\r' redraws
        // it in place, and ESC[K clears whatever a longer previous line left.
        const bool live = &out == &std::cout && isatty(STDOUT_FILENO) == 1;

        // The guard exists before start, so an interrupt at any point of the run is seen by the
        // wait predicate.
        InterruptGuard interrupts;
        auto run = std::make_unique<DownloadRun>(engine.urlBuilder());
        DownloadJob& job = run->job();
        run->start(saved.bounds, count, downloadSettings, settings.intValue("MaxThread"));
        // wait gets the interrupt test as its stop condition and the status drawing as its
        // progress callback. A false result means the interrupt stopped it.
        const bool ended = run->wait([] { return InterruptGuard::interrupted(); },
                                     [&] {
                                         if (live) {
                                             out << '\r' << job.statusLine() << "\x1b[K" << std::flush;
                                         }
                                     });
        if (!ended) {
            // Signal handling is restored before stopping. The counts are read before run.reset()
            // destroys the job that job refers to.
            interrupts.restore();
            job.stop();
            const DownloadInfo info = job.info();
            run.reset();  // joins the workers; transfers in progress are dropped, never half-stored
            out << (live ? "\n" : "") << "已成功下载 " << info.succeed << " 张瓦片，失败 " << info.failed
                << " 张。\n";
            Outcome outcome;
            outcome.interrupted = true;
            return outcome;
        }
        if (live) {
            out << '\r' << job.statusLine() << "\x1b[K\n";
        }
        std::string report = job.report();
        // When the report ends with kMergeQuestion, that tail is cut off by its length. The shell
        // commands from mergeHint are then appended after a blank line, unless --merge will merge
        // anyway.
        if (report.ends_with(kMergeQuestion)) {
            // The window's question; a command line user is told what to run instead.
            report.resize(report.size() - kMergeQuestion.size());
            if (!m_merge) {
                report += "\r\n\r\n" + mergeHint();
            }
        }
        // An empty report prints nothing, and it also leaves Outcome.reported false, which skips
        // the merge.
        if (!report.empty()) {
            out << unixLines(report) << '\n';
        }
        const DownloadInfo info = job.info();
        Outcome outcome;
        // tilesToDownloadAgain decides which failures count as retryable; refused tiles are
        // counted separately.
        outcome.again = tilesToDownloadAgain(info);
        outcome.refused = info.refused;
        // localError is kept only when local errors stopped the run, so the IoError in run depends
        // on that flag.
        if (info.stoppedByLocalErrors) {
            outcome.localError = info.localError;
        }
        outcome.reported = !report.empty();
        outcome.mergeable = hasTilesToMerge(info);
        outcome.profileFile = saved.fileName;
        return outcome;
    }

    // Set by --task. When it is present, m_type, m_area, m_zooms and m_name stay unused, and the
    // profile supplies them.
    std::optional<std::string> m_target;
    MapType m_type = MapType::MapAbcRoadMap;
    QString m_area;
    ZoomLevelArray m_zooms{};
    QString m_name;
    // The absolute path from --out. It is also the folder a new task saves with.
    std::optional<QString> m_out;
    std::optional<int> m_threads;
    std::optional<Proxy> m_proxy;
    SettingAssignments m_sets;
    std::optional<std::string> m_merge;
    // The task of a run with --out, for the merge afterwards; made when first needed.
    mutable std::unique_ptr<QTemporaryDir> m_runProfiles;
};

}  // namespace

std::unique_ptr<Command> makeDownloadCommand() {
    return std::make_unique<DownloadCommand>();
}

}  // namespace korvane::cli
