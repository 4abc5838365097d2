#pragma once
// The "地图下载" group of the main window: Start (Stop in its place while a download runs),
// Pause/Resume and Settings.

#include <QGroupBox>

#include "download/download_job.h"

class QPushButton;
class QStackedWidget;

namespace korvane {

class DownloadController;

// Follows the controller's status. Pause and Stop go to the controller; Start and Settings are
// left to the window (its checks before a download, the settings dialog).
class DownloadPanel : public QGroupBox {
    Q_OBJECT

public:
    // `controller` must outlive the panel.
    explicit DownloadPanel(DownloadController& controller, QWidget* parent = nullptr);

    // Whether an area is chosen; Start needs one, and is off until the window tells of one.
    void setAreaChosen(bool chosen);
    // Shows the buttons of `status`: Start while stopped, Stop in its place otherwise; Pause
    // ("继续" while paused) only during a download; Settings only while stopped.
    void showStatus(korvane::DownloadStatus status);

signals:
    void startClicked();
    void settingsClicked();

private:
    DownloadController& m_controller;
    QStackedWidget* m_startStop = nullptr;
    QPushButton* m_start = nullptr;
    QPushButton* m_stop = nullptr;
    QPushButton* m_pause = nullptr;
    QPushButton* m_settings = nullptr;
    DownloadStatus m_status = DownloadStatus::Stopped;
    bool m_areaChosen = false;
};

}  // namespace korvane
