#pragma once
// The program's main window: the map in the centre and the menus around it.
#include <QMainWindow>

#include "core/map_source.h"

namespace korvane {

class MapMenu;
class MapView;
class Settings;

// The application title, with its trailing blank.
inline constexpr char kApplicationTitle[] = "Korvane电子地图下载器 ";

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // `settings` must outlive the window; `pageFolder`: where the map page is unpacked.
    MainWindow(Settings& settings, const QString& pageFolder, QWidget* parent = nullptr);
    ~MainWindow() override;

    MapView* mapView() const { return m_map; }
    MapMenu* mapMenu() const { return m_mapMenu; }
    MapType mapType() const { return m_mapType; }

    // What choosing the map item of `type` does.
    void changeMapType(MapType type);
    // Map centre and zoom, map type and zoom choice into the settings.
    void saveViewState();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void updateCaption();
    void updateMapDependentActions();
    void setOfflineMode(bool on);
    void setBigFontMode(bool on);

    Settings& m_settings;
    MapView* m_map = nullptr;
    MapMenu* m_mapMenu = nullptr;
    MapType m_mapType = MapType::GoogleHybrid;
    double m_lat = 0.0;
    double m_lng = 0.0;
    int m_zoom = 4;
};

}  // namespace korvane
