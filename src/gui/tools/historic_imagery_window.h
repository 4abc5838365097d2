#pragma once
// The "查看历史地图" window: finds which imagery versions of the Google satellite map still
// deliver a tile at the saved map centre and switches the map (and later downloads) to the
// version the user chooses.

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include <QWidget>

#include "core/map_source.h"

class QComboBox;
class QPushButton;

namespace korvane {

class Settings;

class HistoricImageryWindow : public QWidget {
    Q_OBJECT
public:
    // `settings` must outlive the window; `imagerySource`: host and path of mtGoogleSatellite
    // after the user's sources file.
    HistoricImageryWindow(Settings& settings, const SourceTemplate& imagerySource, QWidget* parent = nullptr);
    // Cancels running scans and waits for them (about a second at most).
    ~HistoricImageryWindow() override;

    QComboBox* versions() const { return m_versions; }
    QPushButton* updateButton() const { return m_update; }
    bool scanning() const { return m_scanning; }

    // Clears the list and scans again on a thread of its own; a scan still running is cancelled.
    void startScan();
    // What choosing `version` in the list does: stores it in GSatMapTileVer and asks for a
    // reload of the map page.
    void chooseVersion(const QString& version);

signals:
    void reloadRequested();
    // The scan ended: every version it found is in the list. `error` is the transport error
    // that ended it early, empty otherwise.
    void scanFinished(const QString& error);

protected:
    void showEvent(QShowEvent* event) override;

private:
    struct Scan {
        std::shared_ptr<std::atomic<bool>> cancel;
        std::shared_ptr<std::atomic<bool>> done;
        std::thread thread;
    };

    void onFound(int scanId, int version);
    void onFinished(int scanId, const QString& error);
    void joinEndedScans();

    Settings& m_settings;
    SourceTemplate m_source;
    QComboBox* m_versions = nullptr;
    QPushButton* m_update = nullptr;
    std::vector<Scan> m_scans;
    int m_scanId = 0;
    bool m_scanning = false;
};

}  // namespace korvane
