#include "gui/download/download_controller.h"

#include <algorithm>
#include <string>
#include <utility>

#include <QtGlobal>

#include "config/settings.h"
#include "core/error.h"
#include "download/download_format.h"
#include "download/download_settings.h"
#include "download/tile_url_builder.h"
#include "gui/widgets/error_text.h"
#include "gui/widgets/user_prompts.h"

namespace korvane {

DownloadController::DownloadController(Settings& settings, UserPrompts& prompts,
                                       std::shared_ptr<const TileUrlBuilder> urls, QObject* parent)
    : DownloadController(settings, prompts, std::make_unique<DownloadRun>(std::move(urls)), parent) {}

DownloadController::DownloadController(Settings& settings, UserPrompts& prompts,
                                       std::unique_ptr<DownloadRun> run, QObject* parent)
    : QObject(parent), m_settings(settings), m_prompts(prompts), m_run(std::move(run)), m_job(m_run->job()) {
    m_poll.setInterval(static_cast<int>(DownloadRun::kPollInterval.count()));
    connect(&m_poll, &QTimer::timeout, this, &DownloadController::poll);
    // The job calls this on the GUI thread, from start(), stop() or tick().
    m_job.setFinishedHandler([this](bool userStopped, const std::string& report) {
        onJobFinished(userStopped, QString::fromStdString(report));
    });
}

DownloadController::~DownloadController() {
    m_poll.stop();
    // Closing mid-download ends without report or signals; the job stops and joins its workers.
    m_job.setFinishedHandler({});
    m_run.reset();
}

void DownloadController::start(const TileBounds& bounds, std::int64_t count, MapType type,
                               const QString& logFileName) {
    if (m_job.status() != DownloadStatus::Stopped) {
        return;
    }
    emit statusChanged(DownloadStatus::Downloading);
    if (count > kMaxDownloadTiles) {
        m_prompts.showInformation(QString::fromStdString(tooManyTilesMessage(count)));
        count = kMaxDownloadTiles;
    }
    m_maximum = std::max<std::int64_t>(count, 0);
    emit progressChanged(0, m_maximum, QString());
    const int threads = std::clamp(m_settings.intValue("MaxThread"), 1, DownloadJob::kMaxWorkers);
    try {
        const DownloadSettings settings =
            DownloadSettings::fromSettings(m_settings, type, logFileName.toStdString());
        // The job's check does nothing before the first tile report, so the timers may run
        // from here on.
        m_poll.start();
        m_run->start(bounds, count, settings, threads);
    } catch (const Error& error) {
        if (m_job.status() != DownloadStatus::Stopped) {
            m_job.stop();  // finishes as a stop: no report
        } else {
            onJobFinished(true, QString());
        }
        m_prompts.showInformation(errorSentence(error));
        return;
    }
    if (m_job.status() == DownloadStatus::Downloading) {
        emitProgress();
    }
}

void DownloadController::togglePause() {
    switch (m_job.status()) {
        case DownloadStatus::Downloading:
            // Paused while the question is open: an answer comes to a download that still waits
            // for it, never to one that finished behind the question.
            pause();
            if (!ask(kPauseQuestion) && m_job.status() == DownloadStatus::Paused) {
                resume();
            }
            break;
        case DownloadStatus::Paused:
            resume();
            break;
        case DownloadStatus::Stopped:
            break;
    }
}

void DownloadController::pause() {
    m_poll.stop();
    m_run->pause();
    emit statusChanged(DownloadStatus::Paused);
}

void DownloadController::resume() {
    m_run->resume();
    m_poll.start();
    emit statusChanged(DownloadStatus::Downloading);
}

bool DownloadController::ask(const char* question) {
    m_asking = true;
    const bool yes = m_prompts.askYesNo(QString::fromUtf8(question));
    m_asking = false;
    return yes;
}

void DownloadController::stop() {
    if (m_job.status() == DownloadStatus::Stopped) {
        return;
    }
    if (!ask(kStopQuestion)) {
        return;
    }
    m_job.stop();  // does nothing when the download ended while the question was open
}

bool DownloadController::confirmClose() {
    if (m_job.status() != DownloadStatus::Downloading) {
        return true;
    }
    return ask(kCloseQuestion);
}

DownloadStatus DownloadController::status() const {
    return m_job.status();
}

QString DownloadController::statusLine() const {
    return QString::fromStdString(m_job.statusLine());
}

QString DownloadController::statusName(DownloadStatus status) {
    return QString::fromUtf8(downloadStatusName(status));
}

void DownloadController::poll() {
    if (m_run->poll() == DownloadRun::Poll::Ticked && m_job.status() == DownloadStatus::Downloading) {
        emitProgress();
    }
}

void DownloadController::emitProgress() {
    const DownloadInfo info = m_job.info();
    emit progressChanged(std::min(info.succeed + info.failed, m_maximum), m_maximum, statusLine());
}

void DownloadController::onJobFinished(bool userStopped, const QString& report) {
    m_poll.stop();
    // The download ended while a question about it was open (the event loop of its box runs the
    // checks): it goes before the report, which would otherwise open under it.
    if (m_asking) {
        m_asking = false;
        m_prompts.closeOpenQuestion();
    }
    emit statusChanged(DownloadStatus::Stopped);
    emitProgress();
    emit finished(userStopped);
    // The report is empty after a stop and after a download of no tiles.
    if (userStopped || report.isEmpty()) {
        return;
    }
    if (m_settings.boolValue("ForceShutDownWindows")) {
        m_prompts.powerOffCountdown();
    }
    // A download that stored nothing (the server refused every tile) has nothing to merge: its
    // report is shown without the offer.
    if (!hasTilesToMerge(m_job.info())) {
        m_prompts.showInformation(report);
        return;
    }
    if (m_settings.boolValue("AutoCombineImage")) {
        emit mergeRequested(true);
    } else if (m_prompts.askYesNo(report)) {
        emit mergeRequested(false);
    }
}

}  // namespace korvane
