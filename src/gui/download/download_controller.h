#pragma once
// The window's side of a download: starts the job, checks it every 500 ms, asks before pausing,
// stopping and closing, and ends with the report and its offer to merge.

#include <cstdint>
#include <memory>

#include <QObject>
#include <QString>
#include <QTimer>

#include "core/area.h"
#include "core/map_source.h"
#include "download/download_job.h"
#include "tasks/download_run.h"

namespace korvane {

class Settings;
class TileUrlBuilder;
class UserPrompts;

// Lives on the GUI thread; every method is called there. The workers report on their own
// threads into the job; this object only reads the job's counters from its timers. A question
// of this object still open when the download ends (its box's event loop runs the checks) is
// closed as answered No before the report: it asks about a download that no longer runs.
class DownloadController : public QObject {
    Q_OBJECT

public:
    // The texts of the questions this object asks.
    static constexpr const char* kPauseQuestion = "您要暂停下载？";
    static constexpr const char* kStopQuestion = "您要停止下载？";
    static constexpr const char* kCloseQuestion = "正在下载地图，您确定要关闭吗？";

    // `settings` and `prompts` must outlive this object. The workers are TileDownloaders
    // building their addresses with `urls`.
    DownloadController(Settings& settings, UserPrompts& prompts, std::shared_ptr<const TileUrlBuilder> urls,
                       QObject* parent = nullptr);
    // The same over a run of the caller's (tests give it fake workers).
    DownloadController(Settings& settings, UserPrompts& prompts, std::unique_ptr<DownloadRun> run,
                       QObject* parent = nullptr);
    // Stops the download (no report) and joins the workers.
    ~DownloadController() override;

    // Starts downloading `bounds` (the window has checked the area, the zoom levels and the map
    // type and saved the task; `count` is the tile count of the bounds). A count above
    // kMaxDownloadTiles is announced and cut to it. The workers get the settings as they are now,
    // logging to `logFileName`; their number is the setting MaxThread, kept within 1..80. A count
    // of 0 finishes at once without a report. Does nothing unless stopped. When the workers
    // refuse the settings (a bad proxy port), the user is told and the download ends unreported.
    void start(const TileBounds& bounds, std::int64_t count, MapType type, const QString& logFileName);
    // Downloading: pauses, then asks kPauseQuestion; the download stays paused on Yes and
    // resumes on No, so nothing finishes behind the question. Paused: resumes without a question.
    void togglePause();
    // Downloading or paused: asks kStopQuestion; on Yes stops without a report.
    void stop();
    // Whether the window may close: asks kCloseQuestion while downloading (not while paused).
    bool confirmClose();

    DownloadStatus status() const;
    // "已用时间:... 速度:...张/s" for the current counters.
    QString statusLine() const;
    // "下载中", "暂停" or "完毕".
    static QString statusName(DownloadStatus status);
    // The counters and pool, for reading.
    const DownloadJob& job() const { return m_run->job(); }

signals:
    // Every change of status; Downloading is sent before the first tile is asked for.
    void statusChanged(korvane::DownloadStatus status);
    // At the start, every check and the end: tiles reported (at most `maximum`), the tiles
    // expected, and the status line as the bar's caption.
    void progressChanged(qint64 position, qint64 maximum, const QString& caption);
    // The download ended (status already Stopped). Sent before the power-off countdown and the
    // report; `userStopped` also when the workers refused the settings.
    void finished(bool userStopped);
    // The download's tiles are to be merged: `startNow` when AutoCombineImage is on (the merge
    // starts unasked), false when the user accepted the report's offer (the merge window opens
    // for the user to check its settings and start).
    void mergeRequested(bool startNow);

private:
    void pause();
    void resume();
    // Asks one of this object's questions, noting that it is open.
    bool ask(const char* question);
    void poll();
    void onJobFinished(bool userStopped, const QString& report);
    void emitProgress();

    Settings& m_settings;
    UserPrompts& m_prompts;
    std::unique_ptr<DownloadRun> m_run;
    DownloadJob& m_job;
    QTimer m_poll;  // drives the run's clock while downloading
    std::int64_t m_maximum = 0;
    bool m_asking = false;  // one of this object's questions is open
};

}  // namespace korvane
