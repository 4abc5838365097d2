#pragma once
// The "查看历史地图" window: finds which imagery versions of the Google satellite map still
// deliver a tile at the saved map centre and switches the map (and later downloads) to the
// version the user chooses.

#include <QWidget>

#include "core/map_source.h"

class QComboBox;
class QPushButton;

namespace korvane {

class BackgroundJob;
class Settings;

class HistoricImageryWindow : public QWidget {
    Q_OBJECT
public:
    // `settings` must outlive the window; `imagerySource`: host and path of mtGoogleSatellite
    // after the user's sources file.
    HistoricImageryWindow(Settings& settings, const SourceTemplate& imagerySource, QWidget* parent = nullptr);
    // Cancels a running scan, which ends on its own; what it still finds is dropped.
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
    void onFound(int version);
    void onFinished(const QString& error);

    Settings& m_settings;
    SourceTemplate m_source;
    QComboBox* m_versions = nullptr;
    QPushButton* m_update = nullptr;
    BackgroundJob* m_scans = nullptr;  // runs the scans, the latest one's results only
    bool m_scanning = false;
};

}  // namespace korvane
