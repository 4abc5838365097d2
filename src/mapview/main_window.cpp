/*
 * Builds the main window around the map view and the map menu. It keeps the map centre and zoom
 * the page last reported, and it carries map-type, offline and big-font changes into both the page
 * and the settings. The constructor wires the menu and host signals and restores the saved state.
 * It loads the page, then sets the menu checks with signals blocked, so that restoring them sends
 * no commands. saveViewState writes the tracked view; it runs before a type change, before a
 * big-font reload and on close.
 */
#include "mapview/main_window.h"

#include <QAction>
#include <QCloseEvent>
#include <QMenuBar>

#include "config/settings.h"
#include "mapview/map_commands.h"
#include "mapview/map_host.h"
#include "mapview/map_menu.h"
#include "mapview/map_view.h"

namespace korvane {

MainWindow::MainWindow(Settings& settings, const QString& pageFolder, QWidget* parent)
    : QMainWindow(parent), m_settings(settings) {
    m_map = new MapView(settings, pageFolder, this);
    setCentralWidget(m_map);
    m_mapMenu = new MapMenu(this);
    menuBar()->addMenu(m_mapMenu);

    // Seeded from the settings, so saveViewState writes the stored view back unchanged when the
    // page never reports a centre or zoom.
    m_lat = settings.floatValue("Latitude");
    m_lng = settings.floatValue("Longitude");
    m_zoom = settings.intValue("ZoomLevel");
    connect(m_map->host(), &MapHost::mapZoomChanged, this, [this](int zoom) { m_zoom = zoom; });
    connect(m_map->host(), &MapHost::mapCenterChanged, this, [this](double lat, double lng) {
        m_lat = lat;
        m_lng = lng;
    });
    connect(m_mapMenu, &MapMenu::mapTypeChosen, this, &MainWindow::changeMapType);
    connect(m_mapMenu->offlineAction(), &QAction::toggled, this, &MainWindow::setOfflineMode);
    connect(m_mapMenu->trafficAction(), &QAction::toggled, this,
            [this](bool on) { m_map->runJavaScript(mapcommands::trafficLayer(on)); });
    connect(m_mapMenu->bigFontAction(), &QAction::toggled, this, &MainWindow::setBigFontMode);

    // A stored ordinal that maps to no type falls back to the hybrid type.
    m_mapType = mapTypeFromOrdinal(settings.intValue("MapTypeIndex")).value_or(MapType::GoogleHybrid);
    m_map->setMapType(m_mapType);
    m_map->initMaps();
    m_map->loadMaps();

    m_mapMenu->setCurrentType(m_mapType);
    // The blockers keep setChecked from emitting toggled, so restoring the checks neither sends an
    // offline command nor starts a second page load.
    const QSignalBlocker offline(m_mapMenu->offlineAction());
    const QSignalBlocker bigFont(m_mapMenu->bigFontAction());
    m_mapMenu->offlineAction()->setChecked(settings.boolValue("OfflineMode"));
    m_mapMenu->bigFontAction()->setChecked(settings.boolValue("BigFontMode"));
    updateCaption();
    updateMapDependentActions();
    resize(1200, 800);
}

MainWindow::~MainWindow() = default;

void MainWindow::changeMapType(MapType type) {
    // Choosing the current type again only re-marks the menu item. The stored index is compared
    // too, so a settings value that differs from m_mapType still takes the full path.
    if (ordinal(type) == m_settings.intValue("MapTypeIndex") && type == m_mapType) {
        m_mapMenu->setCurrentType(m_mapType);
        return;
    }
    // Saved while m_mapType still holds the old type.
    saveViewState();
    const MapType old = m_mapType;
    m_mapType = type;
    m_mapMenu->setCurrentType(type);
    m_map->setMapType(type);
    m_settings.writeInteger(Settings::find("MapTypeIndex")->index, ordinal(type));
    updateCaption();
    // A switch between Baidu and non-Baidu types needs the other page file, so the page is
    // reloaded. Between non-Baidu types, the loaded page changes type by its page id without a
    // reload.
    if (isBaiduMap(old) != isBaiduMap(type)) {
        m_map->loadMaps();
    } else if (!isBaiduMap(type)) {
        m_map->runJavaScript(mapcommands::changeMapType(
            QString::fromUtf8(mapSource(type).pageId.data(), mapSource(type).pageId.size())));
        m_map->setFocus();
    } else {
        // The Baidu view is not yet available: its page shows a notice whatever the type.
        m_settings.setText("BigFontMode", "false");
        m_map->setFocus();
    }
    updateMapDependentActions();
}

void MainWindow::saveViewState() {
    m_settings.writeInteger(Settings::find("MapTypeIndex")->index, ordinal(m_mapType));
    m_settings.writeFloat(Settings::find("Latitude")->index, m_lat);
    m_settings.writeFloat(Settings::find("Longitude")->index, m_lng);
    m_settings.writeInteger(Settings::find("ZoomLevel")->index, m_zoom);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // The view is written to the settings before the map files and the cache are dealt with.
    saveViewState();
    m_map->deleteMapApiFile(true);
    if (m_settings.boolValue("DeleteCacheIfQuit"))
        m_map->deleteCache();
    event->accept();
}

void MainWindow::updateCaption() {
    QString caption = QString::fromUtf8(kApplicationTitle) + " - " + mapCaption(m_mapType);
    // The offline marker in the title follows the stored setting, which setOfflineMode writes
    // before it calls this.
    if (m_settings.boolValue("OfflineMode"))
        caption += QStringLiteral(" - [离线模式]");
    setWindowTitle(caption);
}

void MainWindow::updateMapDependentActions() {
    // Offline mode can be switched only for non-Baidu types.
    m_mapMenu->offlineAction()->setEnabled(!isBaiduMap(m_mapType));
}

void MainWindow::setOfflineMode(bool on) {
    m_map->runJavaScript(mapcommands::offlineMode(on));
    m_settings.setText("OfflineMode", on ? "true" : "false");
    updateCaption();
}

void MainWindow::setBigFontMode(bool on) {
    // The setting is written and the view saved before loadMaps, so the reload starts from the
    // current state in the settings.
    m_settings.setText("BigFontMode", on ? "true" : "false");
    saveViewState();
    // The page never uses the doubled tiles: a reload clears the setting again.
    m_map->loadMaps();
    // The check is read back from the settings after the reload without emitting toggled again, so
    // the menu shows what the settings hold.
    const QSignalBlocker blocker(m_mapMenu->bigFontAction());
    m_mapMenu->bigFontAction()->setChecked(m_settings.boolValue("BigFontMode"));
}

}  // namespace korvane
