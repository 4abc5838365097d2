/*
 * Lists the imagery versions a background scan finds and stores the one the user picks. Every
 * non-spontaneous showing and every press of the update button runs startScan. startScan builds a
 * request from the settings and hands the scan to the BackgroundJob. The scan passes each found
 * version through run.post to onFound and finally its error text to onFinished. Choosing a list
 * entry writes it to the settings and emits reloadRequested.
 */
#include "gui/tools/historic_imagery_window.h"

#include <algorithm>

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "config/settings.h"
#include "core/error.h"
#include "download/imagery_versions.h"
#include "gui/widgets/background_job.h"

namespace korvane {

HistoricImageryWindow::HistoricImageryWindow(Settings& settings, const SourceTemplate& imagerySource,
                                             QWidget* parent)
    : QWidget(parent, Qt::Tool),
      m_settings(settings),
      m_source(imagerySource),
      m_scans(new BackgroundJob(this, BackgroundJob::Ending::Detach)) {
    setObjectName(QStringLiteral("TfrmIPLocation"));
    setWindowTitle(QStringLiteral("查看历史地图"));
    auto* explanation = new QLabel(
        QStringLiteral("地图中心还能取到的谷歌卫星图历史版本；选中一个，地图和以后的下载都用它。"), this);
    explanation->setObjectName(QStringLiteral("lblExplanation"));
    m_versions = new QComboBox(this);
    m_versions->setObjectName(QStringLiteral("cbbHistoricMapIds"));
    m_versions->setMinimumWidth(120);
    auto* caption = new QLabel(QStringLiteral("影像版本"), this);
    caption->setBuddy(m_versions);
    m_update = new QPushButton(QStringLiteral("更新版本号"), this);
    m_update->setObjectName(QStringLiteral("btnUpate"));
    auto* row = new QHBoxLayout;
    row->addWidget(caption);
    row->addWidget(m_versions, 1);
    row->addWidget(m_update);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(explanation);
    layout->addLayout(row);
    layout->addStretch(1);
    // The window is at least 400 pixels wide. With a parent, it is placed right of the parent by
    // its own width plus 75, and 45 below the parent's top.
    resize(std::max(sizeHint().width(), 400), sizeHint().height());
    if (parent != nullptr) {
        move(parent->x() + width() + 75, parent->y() + 45);
    }
    connect(m_update, &QPushButton::clicked, this, &HistoricImageryWindow::startScan);
    connect(m_versions, &QComboBox::textActivated, this, &HistoricImageryWindow::chooseVersion);
}

HistoricImageryWindow::~HistoricImageryWindow() = default;

void HistoricImageryWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Restoring a minimised window is no new showing.
    if (!event->spontaneous()) {
        startScan();
    }
}

void HistoricImageryWindow::startScan() {
    m_scans->stop();  // a scan still running is cancelled, and what it still finds is dropped
    // m_scanning stays true and the button stays off until onFinished, which both the settings
    // failure below and the scan's end call.
    m_scanning = true;
    m_update->setEnabled(false);
    m_versions->clear();

    ImageryScanRequest request;
    try {
        // A settings error ends the scan before it starts: onFinished gets the message, so the
        // button stays off and scanFinished reports the error.
        request = imageryScanFromSettings(m_settings, m_source);
    } catch (const Error& error) {
        onFinished(QString::fromStdString(error.what()));
        return;
    }
    // The scan holds copies only and uses the window only in what it posts; the window never
    // waits for it.
    const auto scan = [this, request](const BackgroundJob::Run& run) {
        QString error;
        try {
            const ImageryScanResult result = scanImageryVersions(
                request, [this, run](int version) { run.post([this, version] { onFound(version); }); },
                run.cancelFlag());
            error = QString::fromStdString(result.error);
        } catch (const Error& e) {
            error = QString::fromStdString(e.what());
        }
        // Posted after all of this run's onFound posts, with the result's error or the caught one;
        // an empty text means the scan ran to its end.
        run.post([this, error] { onFinished(error); });
    };
    m_scans->start(scan);
}

void HistoricImageryWindow::onFound(int version) {
    m_versions->addItem(QString::number(version));
}

void HistoricImageryWindow::onFinished(const QString& error) {
    m_scanning = false;
    // The first found version becomes current, and the drop-down shows every entry without
    // scrolling.
    if (m_versions->count() > 0) {
        m_versions->setCurrentIndex(0);
        m_versions->setMaxVisibleItems(m_versions->count());
    }
    // After a transport error the button stays off until the window is shown again.
    m_update->setEnabled(error.isEmpty());
    emit scanFinished(error);
}

void HistoricImageryWindow::chooseVersion(const QString& version) {
    // An empty text never overwrites the stored version or triggers a reload.
    if (version.isEmpty()) {
        return;
    }
    m_settings.setText("GSatMapTileVer", version);
    emit reloadRequested();
}

}  // namespace korvane
