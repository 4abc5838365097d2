/*
 * Builds the download group's buttons and keeps their enabled state and captions in step with the
 * controller's status. Pause and Stop clicks go straight to the controller, while Start and
 * Settings clicks are passed on as the panel's own signals for the window to handle. Each
 * statusChanged from the controller, and each change of the area flag, runs showStatus, which
 * stores the last status so setAreaChosen can redraw with it.
 */
#include "gui/download/download_panel.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QStackedWidget>

#include "gui/download/download_controller.h"

namespace korvane {
namespace {

QPushButton* makeButton(const QString& caption, const QString& name, QWidget* parent) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    return button;
}

}  // namespace

DownloadPanel::DownloadPanel(DownloadController& controller, QWidget* parent)
    : QGroupBox(QStringLiteral("地图下载"), parent), m_controller(controller) {
    m_startStop = new QStackedWidget(this);
    m_start = makeButton(QStringLiteral("开始"), QStringLiteral("btnStart"), m_startStop);
    m_stop = makeButton(QStringLiteral("停止"), QStringLiteral("btnStop"), m_startStop);
    // Stop lies under Start: hiding Start reveals it.
    m_startStop->addWidget(m_start);
    // Start and Stop share one place in the layout; only the page for the current status shows.
    m_startStop->addWidget(m_stop);
    m_pause = makeButton(QStringLiteral("暂停"), QStringLiteral("btnPause"), this);
    m_settings = makeButton(QStringLiteral("设置"), QStringLiteral("btnSettings"), this);

    auto* layout = new QHBoxLayout(this);
    layout->addWidget(m_startStop);
    layout->addWidget(m_pause);
    layout->addWidget(m_settings);

    connect(m_start, &QPushButton::clicked, this, &DownloadPanel::startClicked);
    connect(m_settings, &QPushButton::clicked, this, &DownloadPanel::settingsClicked);
    connect(m_pause, &QPushButton::clicked, &m_controller, &DownloadController::togglePause);
    connect(m_stop, &QPushButton::clicked, &m_controller, &DownloadController::stop);
    connect(&m_controller, &DownloadController::statusChanged, this, &DownloadPanel::showStatus);
    // Draws the current status once, since statusChanged reports only later changes; Start stays
    // off here because m_areaChosen starts false.
    showStatus(m_controller.status());
}

void DownloadPanel::setAreaChosen(bool chosen) {
    m_areaChosen = chosen;
    // Redraws with the stored status, so Start turns on only when the panel is both stopped and
    // told of an area.
    showStatus(m_status);
}

void DownloadPanel::showStatus(DownloadStatus status) {
    m_status = status;
    const bool stopped = status == DownloadStatus::Stopped;
    m_startStop->setCurrentWidget(stopped ? m_start : m_stop);
    m_start->setEnabled(stopped && m_areaChosen);
    m_stop->setEnabled(!stopped);
    m_pause->setEnabled(!stopped);
    m_pause->setText(status == DownloadStatus::Paused ? QStringLiteral("继续") : QStringLiteral("暂停"));
    m_settings->setEnabled(stopped);
}

}  // namespace korvane
