/*
 * Ties the map page, the left column of panels, the menus and the status bar to the engine's
 * settings and the download controller. An area drawn on the page arrives through
 * MapHost::latlngsPlotted, onPlotLatlngs validates it into m_coordinateString and m_latLngs,
 * calculateStart counts its tiles for the checked levels, and startDownload saves a task profile
 * and hands that profile's bounds to the controller. The controller's signals then drive the
 * status bar and lock or unlock the task controls. The view (centre, zoom, map type, chosen
 * levels) is kept in members and written to the settings by saveViewState before each page reload
 * and when the window closes.
 */
#include "gui/shell/main_window.h"

#include <cmath>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStatusBar>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

#include "config/app_folders.h"
#include "config/download_log.h"
#include "config/profile_text.h"
#include "config/settings.h"
#include "core/error.h"
#include "core/polyline.h"
#include "gui/download/download_controller.h"
#include "gui/download/download_panel.h"
#include "gui/download/download_size_check.h"
#include "gui/download/interrupted_download.h"
#include "gui/download/storage_panel.h"
#include "gui/download/task_panel.h"
#include "gui/download/zoom_level_panel.h"
#include "gui/elevation/elevation_page_view.h"
#include "gui/elevation/elevation_window.h"
#include "gui/gps/gps_panel.h"
#include "gui/mapview/coordinate_panel.h"
#include "gui/mapview/map_commands.h"
#include "gui/mapview/map_host.h"
#include "gui/mapview/map_view.h"
#include "gui/mapview/page_settings_script.h"
#include "gui/markers/marker_controller.h"
#include "gui/markers/marker_manager.h"
#include "gui/merge/gdal_warp_window.h"
#include "gui/merge/image_merge_window.h"
#include "gui/places/current_place_bar.h"
#include "gui/places/place_search_box.h"
#include "gui/places/poi_panel.h"
#include "gui/regions/boundary_export_dialog.h"
#include "gui/regions/region_panel.h"
#include "gui/settings/settings_dialog.h"
#include "gui/shell/main_status_bar.h"
#include "gui/shell/map_menu.h"
#include "gui/shell/window_texts.h"
#include "gui/tools/coordinate_dialog.h"
#include "gui/tools/historic_imagery_window.h"
#include "gui/tools/styled_map_wizard.h"
#include "gui/widgets/collapsible_panel.h"
#include "gui/widgets/error_text.h"
#include "gui/widgets/message_box_prompts.h"
#include "gui/widgets/text_file_window.h"
#include "tasks/engine_context.h"
#include "tasks/task_service.h"

namespace korvane {
namespace {

// An area with this many vertices or more is still kept for download, but its text is not written
// back into the coordinate box.
constexpr int kMaxShownVertices = 80;
const QString kNotYetAvailable = QStringLiteral("此功能尚未提供");

// Passes the explicit length, so the view need not end with a null character.
QString fromView(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Gives the index that writeInteger and writeFloat take; the key must be one Settings::find knows,
// since its result is used without a check.
int settingIndex(std::string_view key) {
    return Settings::find(key)->index;
}

// Why an area string cannot be downloaded; empty when it can.
QString areaProblem(const QString& coordinates) {
    // Checks run in order: at least two points from strToArray, each point within ±180 longitude
    // and ±90 latitude, then an extent of positive width and height; the first failure's sentence
    // is returned.
    const std::string text = coordinates.toStdString();
    const LatLngList points = strToArray(text);
    if (points.size() < 2) {
        return QStringLiteral("至少需要两个点，经度或纬度为0的点不算在内。");
    }
    // Past the poles or the antimeridian the tile arithmetic would quietly count the map's edge.
    for (const LatLng& point : points) {
        // Written as !(x <= limit) so a NaN coordinate fails the test as well as an out-of-range
        // one.
        if (!(std::abs(point.lng) <= 180.0)) {
            return QStringLiteral("经度 %1 超出 -180 到 180 的范围。").arg(point.lng);
        }
        if (!(std::abs(point.lat) <= 90.0)) {
            return QStringLiteral("纬度 %1 超出 -90 到 90 的范围。").arg(point.lat);
        }
    }
    // Points that all lie on one line of latitude or longitude pass the checks above but give an
    // empty extent here.
    const AreaExtent extent = getBounds(text);
    if (extent.maxX <= extent.minX || extent.maxY <= extent.minY) {
        return QStringLiteral("范围的宽度或高度为0。");
    }
    return QString();
}

// Whether two areas have the same vertices, up to the rounding of the page's coordinates.
bool sameArea(const LatLngList& a, const LatLngList& b) {
    // Vertices must match in the same order, each within 1e-5 degrees in both coordinates; the
    // same points in another order, a different count or an empty list do not match.
    constexpr double kTolerance = 1e-5;
    if (a.empty() || a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::abs(a[i].lat - b[i].lat) > kTolerance || std::abs(a[i].lng - b[i].lng) > kTolerance)
            return false;
    }
    return true;
}

}  // namespace

// A null `prompts` makes the window create and own message-box prompts; a null `controller` makes
// it build its own over the settings, those prompts and the engine's URL builder.
MainWindow::MainWindow(EngineContext& engine, const QString& pageFolder, UserPrompts* prompts,
                       std::unique_ptr<DownloadController> controller, QWidget* parent)
    : QMainWindow(parent), m_engine(engine), m_settings(engine.settings()) {
    Settings& settings = m_settings;
    if (prompts == nullptr) {
        m_ownPrompts = std::make_unique<MessageBoxPrompts>(this);
        prompts = m_ownPrompts.get();
    }
    m_prompts = prompts;
    m_download = controller ? std::move(controller)
                            : std::make_unique<DownloadController>(settings, *m_prompts, engine.urlBuilder());
    m_taskService = std::make_unique<TaskService>();
    m_task = std::make_unique<TaskProfile>();
    m_interrupted = std::make_unique<InterruptedDownload>();

    // The map view exists before buildLeftColumn, which puts it beside the column in a dock that
    // becomes the central widget. The four build steps run before any setting is read, because
    // start-up below writes into their panels and actions.
    m_map = new MapView(settings, engine.sourceTemplates(), engine.serviceHosts(), pageFolder, this);
    setCentralWidget(m_map);
    buildLeftColumn();
    buildMenus();
    buildStatusBar();
    connectPage();

    // The controller's status, progress, merge and finish signals are the only way download state
    // reaches the window.
    connect(m_download.get(), &DownloadController::statusChanged, this, &MainWindow::onDownloadStatus);
    connect(m_download.get(), &DownloadController::progressChanged, this, &MainWindow::onDownloadProgress);
    connect(m_download.get(), &DownloadController::mergeRequested, this, &MainWindow::offerMerge);
    connect(m_download.get(), &DownloadController::finished, this, &MainWindow::onDownloadFinished);
    // The offer loads the task onto the map, so it waits for the first page.
    connect(m_map, &MapView::pageLoaded, this, [this] {
        // The flag limits the offer to the first page load; later reloads after settings, type or
        // font changes do not ask again.
        if (!m_interruptedOffered) {
            m_interruptedOffered = true;
            offerInterruptedDownload();
        }
    });

    // Start-up: the zoom choice, the map type and the page, then the view toggles.
    m_zoomChoice = strToZoomLevelArray(settings.text("SelectedZoomLevels"));
    m_lat = settings.floatValue("Latitude");
    m_lng = settings.floatValue("Longitude");
    m_zoom = settings.intValue("ZoomLevel");
    // A stored ordinal that mapTypeFromOrdinal does not know falls back to the type named in
    // value_or.
    m_mapType = mapTypeFromOrdinal(settings.intValue("MapTypeIndex")).value_or(MapType::GoogleHybrid);
    m_map->setMapType(m_mapType);
    m_map->initMaps();
    m_map->loadMaps();
    // The menu's check is set from m_mapType directly; this does not go through changeMapType,
    // which would reload or write settings.
    m_mapMenu->setCurrentType(m_mapType);
    updateCaption();
    updateZoomLevelRange();
    m_storage->setFolder(settings.text("OutPutDirectory"));
    struct Toggle {
        const char* action;
        SettingKey key;
    };
    const Toggle toggles[] = {
        {"actOfflineMode", "OfflineMode"},
        {"actCoordGrid", "ShowCoordGrid"},
        {"actBigFontMode", "BigFontMode"},
        {"actShowCopyright", "ShowCopyright"},
        {"actCurrentLocationBar", "ShowCurrentLocationBar"},
    };
    for (const auto& [name, key] : toggles) {
        QAction* toggle = action(name);
        const QSignalBlocker blocker(toggle);
        toggle->setChecked(settings.boolValue(key));
    }
    // The view toggles' enabled states depend on the map type just read.
    updateMapDependentActions();
    try {
        // The task names fill the task panel's list; they are read once here and refreshed after
        // each save or delete.
        m_tasks->setNames(m_taskService->names());
    } catch (const Error&) {
        // An unreadable profiles folder leaves the list empty.
    }
    // The first size fits the screen: without a window manager nothing would pull the status
    // bar back up from below a smaller screen's edge.
    resize(QSize(1280, 860).boundedTo(screen()->availableGeometry().size()));
    m_initialized = true;
}

MainWindow::~MainWindow() = default;

QLabel* MainWindow::statusPanel(int index) const {
    return m_statusBar->panel(index);
}

QProgressBar* MainWindow::progressBar() const {
    return m_statusBar->progressBar();
}

// findChild searches all descendants, so actions owned by the menus, and by the map menu parented
// to the window, are found by object name. An unknown name gives null, and callers here use the
// result directly, so each name passed must be one buildMenus sets.
QAction* MainWindow::action(const QString& name) const {
    return findChild<QAction*>(name);
}

// Needs m_download and m_prompts, which the constructor sets before calling this: the download
// panel and the region panel take references to them.
void MainWindow::buildLeftColumn() {
    m_coordinates = new CoordinatePanel;
    m_zoomLevels = new ZoomLevelPanel;
    m_tasks = new TaskPanel;
    m_downloadPanel = new DownloadPanel(*m_download);
    // The category panel carries the caption.
    m_downloadPanel->setTitle(QString());
    m_downloadPanel->setFlat(true);

    m_storage = new StoragePanel;
    connect(m_storage, &StoragePanel::chooseClicked, this, &MainWindow::chooseOutputFolder);
    connect(m_storage, &StoragePanel::openClicked, this, &MainWindow::openOutputFolder);

    m_regions = new RegionPanel(m_settings, *m_prompts);
    // The panel reads these through functions, so it gets the engine's services and the current
    // m_mapType at the time of use, not the values at construction.
    m_regions->setDistrictServiceSource([this] { return m_engine.districtService(); });
    m_regions->setPlaceServicesSource([this] { return m_engine.placeServices(); });
    m_regions->setMapTypeSource([this] { return m_mapType; });
    connect(m_regions, &RegionPanel::showBoundaryRequested, this, [this](const QString& encoded) {
        // The encoded path is kept alongside the area so that clearArea drops it with the rest.
        m_encodedPath = encoded;
        m_map->runJavaScript(mapcommands::showBoundary(encoded));
    });
    connect(m_regions, &RegionPanel::goToMarkerRequested, this,
            [this](double lat, double lng, int zoom, const QString& title) {
                m_map->runJavaScript(mapcommands::addMarker(lat, lng, zoom, title));
            });

    auto* columnPanels = new QWidget;
    auto* column = new QVBoxLayout(columnPanels);
    column->setContentsMargins(2, 2, 2, 2);
    // The coordinate panel starts collapsed; the region panel alone takes the column's spare
    // height (stretch 1).
    auto* coordinatePanel = new CollapsiblePanel(QStringLiteral("坐标范围"), m_coordinates);
    coordinatePanel->setCollapsed(true);
    column->addWidget(coordinatePanel);
    column->addWidget(new CollapsiblePanel(QStringLiteral("地图级别"), m_zoomLevels));
    column->addWidget(new CollapsiblePanel(QStringLiteral("任务列表"), m_tasks));
    column->addWidget(new CollapsiblePanel(QStringLiteral("地图路径"), m_storage));
    column->addWidget(new CollapsiblePanel(QStringLiteral("地图下载"), m_downloadPanel));
    column->addWidget(new CollapsiblePanel(QStringLiteral("行政区划"), m_regions), 1);
    // On a small screen the column scrolls instead of making the window taller than the screen
    // (an opened panel, a long list of region matches).
    auto* scroller = new QScrollArea;
    scroller->setObjectName("pnlLeft");
    scroller->setFixedWidth(250);
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller->setWidgetResizable(true);
    // The panels take the column's width, as they did before they could scroll.
    columnPanels->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    scroller->setWidget(columnPanels);
    m_leftColumn = scroller;

    auto* dock = new QWidget;
    auto* dockLayout = new QHBoxLayout(dock);
    dockLayout->setContentsMargins(0, 0, 0, 0);
    dockLayout->setSpacing(0);
    dockLayout->addWidget(m_leftColumn);
    dockLayout->addWidget(m_map, 1);
    // The dock replaces the central widget set in the constructor, and the map view moves into it
    // to the right of the 250-pixel column.
    setCentralWidget(dock);

    connect(m_coordinates, &CoordinatePanel::currentViewClicked, this,
            [this] { m_map->runJavaScript(mapcommands::showCurrentView()); });
    connect(m_coordinates, &CoordinatePanel::showBoundsClicked, this, &MainWindow::showBoundsOfTypedArea);
    connect(m_coordinates, &CoordinatePanel::helpClicked, this, [this] {
        m_prompts->showInformation(coordinateHelpText(), QStringLiteral("帮助"));
        // After the help text the box holds the example area, which 显示范围 can then show.
        m_coordinates->setText(kCoordinateExample);
    });
    connect(m_zoomLevels, &ZoomLevelPanel::levelsClicked, this, &MainWindow::calculateStart);
    connect(m_tasks, &TaskPanel::saveClicked, this, &MainWindow::saveTask);
    connect(m_tasks, &TaskPanel::loadClicked, this, &MainWindow::loadTask);
    connect(m_tasks, &TaskPanel::deleteClicked, this, &MainWindow::deleteTask);
    connect(m_downloadPanel, &DownloadPanel::startClicked, this, &MainWindow::startDownload);
    connect(m_downloadPanel, &DownloadPanel::settingsClicked, this, [this] {
        // Page 0 is also recorded as SettingIndex before the dialog opens. A true result means a
        // setting the page is built from changed, so the page reloads with the view saved first.
        m_settings.setText("SettingIndex", "0");
        if (SettingsDialog::showForm(m_settings, 0, this))
            reloadPage();
    });
}

QAction* MainWindow::addAction(QMenu* menu, const QString& name, const QString& caption) {
    QAction* result = menu->addAction(caption);
    result->setObjectName(name);
    return result;
}

// The disabled entry's tooltip shows only because buildMenus turns tooltips on for every menu at
// its end.
QAction* MainWindow::addPending(QMenu* menu, const QString& name, const QString& caption) {
    QAction* result = addAction(menu, name, caption);
    result->setEnabled(false);
    result->setToolTip(kNotYetAvailable);
    return result;
}

void MainWindow::buildMenus() {
    QMenu* file = menuBar()->addMenu(QStringLiteral("文件(&F)"));
    QAction* exportBoundary = addAction(file, "actExportBoundary", QStringLiteral("导出边界线"));
    // The menu entry and the region panel's export button share this one action, which exports the
    // current area string under the name the region panel proposes.
    const auto exportArea = [this] {
        exportBoundaryInteractively(this, m_settings, *m_prompts, m_coordinateString,
                                    m_regions->proposedExportFileName());
    };
    connect(exportBoundary, &QAction::triggered, this, exportArea);
    connect(m_regions, &RegionPanel::exportRequested, this, exportArea);
    // Enabled state is worked out each time the menu opens: export needs an area string, the log
    // entry needs the log file to exist.
    connect(file, &QMenu::aboutToShow, this,
            [this, exportBoundary] { exportBoundary->setEnabled(!m_coordinateString.isEmpty()); });
    file->addSeparator();
    QAction* viewLog = addAction(file, "actViewLog", QStringLiteral("查看下载日志"));
    connect(viewLog, &QAction::triggered, this, &MainWindow::openLogFile);
    connect(file, &QMenu::aboutToShow, this,
            [this, viewLog] { viewLog->setEnabled(QFile::exists(m_settings.text("LogFileName"))); });
    connect(addAction(file, "actOpenOutPutDir", QStringLiteral("打开地图路径")), &QAction::triggered, this,
            &MainWindow::openTaskFolder);
    connect(addAction(file, "actDeleteIECache", QStringLiteral("清空地图缓存")), &QAction::triggered, this,
            [this] {
                // Clearing the cache always asks first; a No leaves the cache as it is.
                if (m_prompts->askYesNo(QStringLiteral("您确定要清空地图缓存文件吗？")))
                    m_map->deleteCache();
            });
    file->addSeparator();
    connect(addAction(file, "actExit", QStringLiteral("退出")), &QAction::triggered, this, &QWidget::close);

    QMenu* view = menuBar()->addMenu(QStringLiteral("查看(&V)"));
    QAction* grid = addAction(view, "actCoordGrid", QStringLiteral("显示地图网格"));
    grid->setCheckable(true);
    // The grid toggle changes the page at once and stores the choice as the text "true" or
    // "false", the form boolValue reads at start-up.
    connect(grid, &QAction::toggled, this, [this](bool on) {
        m_map->runJavaScript(on ? mapcommands::showCoordGrid() : mapcommands::hideCoordGrid());
        m_settings.setText("ShowCoordGrid", on ? "true" : "false");
    });
    QAction* statusBarToggle = addAction(view, "actStatusBar", QStringLiteral("显示状态栏"));
    statusBarToggle->setCheckable(true);
    statusBarToggle->setChecked(true);
    connect(statusBarToggle, &QAction::toggled, this, [this](bool on) { statusBar()->setVisible(on); });
    QAction* leftToggle = addAction(view, "actRightPanel", QStringLiteral("显示左侧栏"));
    leftToggle->setCheckable(true);
    leftToggle->setChecked(true);
    connect(leftToggle, &QAction::toggled, this, [this](bool on) { m_leftColumn->setVisible(on); });
    QAction* location = addAction(view, "actCurrentLocationBar", QStringLiteral("显示当前位置"));
    location->setCheckable(true);
    // The place bar turns its lookups on and off with the 显示当前位置 toggle.
    auto* place = new CurrentPlaceBar(m_settings, *m_map, m_engine.serviceHosts());
    connect(location, &QAction::toggled, place, &CurrentPlaceBar::setEnabledByUser);
    auto* placeSearch = new PlaceSearchBox(
        m_settings, m_engine.serviceHosts(), m_regions,
        [this](const QString& code) { m_map->runJavaScript(code); },
        [this] { return m_markerStore->newMarkerId(); }, [this] { return m_mapType; }, m_map);
    // When the place bar finds the place under the view, the search box takes LastNodeText from
    // the settings as its region.
    connect(place, &CurrentPlaceBar::placeFound, placeSearch,
            [this, placeSearch] { placeSearch->setRegion(m_settings.text("LastNodeText")); });
    connect(placeSearch, &PlaceSearchBox::lookupFailed, this,
            [this](const QString& text) { m_prompts->showInformation(text); });
    // The page's own drawing surface is a later child of the map view: keep the box above it.
    connect(m_map, &MapView::pageLoaded, placeSearch, [placeSearch] {
        placeSearch->show();
        placeSearch->raise();
    });
    // After each page load the place bar is switched on again when its setting says so.
    connect(m_map, &MapView::pageLoaded, place, [this, place] {
        if (m_settings.boolValue("ShowCurrentLocationBar"))
            place->setEnabledByUser(true);
    });
    QAction* copyright = addAction(view, "actShowCopyright", QStringLiteral("显示地图版权"));
    copyright->setCheckable(true);
    connect(copyright, &QAction::toggled, this, [this](bool on) {
        m_settings.setText("ShowCopyright", on ? "true" : "false");
        reloadPage();
    });
    view->addSeparator();
    connect(addAction(view, "actFullView", QStringLiteral("中国全图")), &QAction::triggered, this,
            [this] { m_map->runJavaScript(mapcommands::fullView()); });
    view->addSeparator();
    connect(addAction(view, "actclearShapeAndAreaMarker", QStringLiteral("清空地图")), &QAction::triggered,
            this, [this] {
                m_map->runJavaScript(mapcommands::clearAllOverlays());
                // An area no longer on the map must not be downloaded.
                clearArea();
            });

    // Object names let action() and the constructor's toggles find the map menu's actions like the
    // others.
    m_mapMenu = new MapMenu(this);
    menuBar()->addMenu(m_mapMenu);
    m_mapMenu->bigFontAction()->setObjectName("actBigFontMode");
    m_mapMenu->trafficAction()->setObjectName("actaddTrafficTileLayer");
    m_mapMenu->offlineAction()->setObjectName("actOfflineMode");
    connect(m_mapMenu, &MapMenu::mapTypeChosen, this, &MainWindow::changeMapType);
    connect(m_mapMenu->offlineAction(), &QAction::toggled, this, &MainWindow::setOfflineMode);
    connect(m_mapMenu->trafficAction(), &QAction::toggled, this,
            [this](bool on) { m_map->runJavaScript(mapcommands::trafficLayer(on)); });
    connect(m_mapMenu->bigFontAction(), &QAction::toggled, this, &MainWindow::setBigFontMode);

    QMenu* tools = menuBar()->addMenu(QStringLiteral("工具(&T)"));
    connect(addAction(tools, "actImageCombiner", QStringLiteral("地图拼接...")), &QAction::triggered, this,
            [this] { showMergeWindow(false); });
    connect(addAction(tools, "actGDALWarp", QStringLiteral("地图裁剪...")), &QAction::triggered, this,
            [this] {
                // Each tool window is made on first use, parented to this window, and reused
                // afterwards; later opens only show and raise it.
                if (m_clipWindow == nullptr)
                    m_clipWindow = new GdalWarpWindow(m_settings, *m_prompts, this);
                m_clipWindow->showWindow();
            });
    tools->addSeparator();
    connect(addAction(tools, "actTransformCoord", QStringLiteral("坐标定位...")), &QAction::triggered, this,
            [this] {
                if (m_coordinateDialog == nullptr) {
                    m_coordinateDialog = new CoordinateDialog(*m_prompts, this);
                    connect(m_coordinateDialog, &CoordinateDialog::markerRequested, this,
                            [this](double lat, double lng, int zoom) {
                                m_map->runJavaScript(mapcommands::addMarker(lat, lng, zoom, QString()));
                            });
                }
                m_coordinateDialog->show();
                m_coordinateDialog->raise();
            });
    QAction* gps = addAction(tools, "actGPSNavigation", QStringLiteral("GPS定位"));
    const auto shownMap = [this] { return m_mapType; };
    // The GPS panel is parented to the window and attaches itself to the action; it reads the map
    // type through the function at use.
    new GpsPanel(m_settings, *m_prompts, m_map, gps, shownMap, this);
    connect(addAction(tools, "actIPLocation", QStringLiteral("历史地图")), &QAction::triggered, this, [this] {
        if (m_imageryWindow == nullptr) {
            const SourceTemplates& sources = m_engine.sourceTemplates();
            // The historic imagery window takes the source template at the satellite type's
            // ordinal.
            m_imageryWindow = new HistoricImageryWindow(
                m_settings, sources[static_cast<std::size_t>(MapType::GoogleSatellite)], this);
            connect(m_imageryWindow, &HistoricImageryWindow::reloadRequested, this, &MainWindow::reloadPage);
        }
        m_imageryWindow->show();
        m_imageryWindow->raise();
    });
    m_poiPanel = new PoiPanel(
        m_settings, *m_prompts, *m_map, m_engine.serviceHosts(),
        [this] { return m_coordinateString.isEmpty() ? LatLngList{} : m_latLngs; }, this);
    addDockWidget(Qt::RightDockWidgetArea, m_poiPanel);
    m_poiPanel->attachToggle(addAction(tools, "actPOISearch", QStringLiteral("信息点下载")));
    m_poiPanel->setClearMapAction(action("actclearShapeAndAreaMarker"));
    connect(addAction(tools, "actElevation", QStringLiteral("路线和高程提取...")), &QAction::triggered, this,
            [this] {
                if (m_elevationWindow == nullptr) {
                    m_elevationWindow = new ElevationWindow(
                        m_settings, *m_prompts, m_engine.serviceHosts(),
                        [this] { return m_coordinateString.isEmpty() ? LatLngList{} : m_latLngs; }, this);
                    // The view is saved first, so the settings the elevation page is built from
                    // hold the current centre, zoom and type.
                    saveViewState();
                    attachElevationPage(*m_elevationWindow, m_settings, m_engine.sourceTemplates(),
                                        m_map->pageFiles().folder() + "/elevation", m_mapType);
                }
                m_elevationWindow->showMaximized();
                m_elevationWindow->raise();
            });
    tools->addSeparator();
    connect(addAction(tools, "actStyledMapWizard", QStringLiteral("地图样式")), &QAction::triggered, this,
            [this] {
                if (m_styleWizard == nullptr) {
                    m_styleWizard = new StyledMapWizard(this);
                    connect(m_styleWizard, &StyledMapWizard::styleChosen, this, [this](const QString& style) {
                        // Only a style different from the stored one is saved and reloads the
                        // page.
                        if (style != m_settings.text("StyleParamsURL")) {
                            m_settings.setText("StyleParamsURL", style);
                            reloadPage();
                        }
                    });
                }
                m_styleWizard->show();
                m_styleWizard->raise();
            });
    tools->addSeparator();
    // Every reader of the Baidu keys reads them from the settings, so a true result has no
    // key list to reload: the page is.
    connect(addAction(tools, "actSettings", QStringLiteral("设置...")), &QAction::triggered, this, [this] {
        if (SettingsDialog::showForm(m_settings, 0, this))
            reloadPage();
    });
    auto* settingsButton = new QPushButton(QStringLiteral("设置"));
    settingsButton->setObjectName("btnTitleSettings");
    settingsButton->setFlat(true);
    settingsButton->setToolTip(QStringLiteral("软件设置"));
    menuBar()->setCornerWidget(settingsButton, Qt::TopRightCorner);
    connect(settingsButton, &QPushButton::clicked, this,
            [this] { SettingsDialog::showForm(m_settings, 0, this); });

    QMenu* markers = menuBar()->addMenu(QStringLiteral("标记(&P)"));
    connect(addAction(markers, "actAddMarker", QStringLiteral("添加标记")), &QAction::triggered, this,
            [this] { m_map->runJavaScript(mapcommands::drawMarkerMode(m_map->isBaiduMap())); });
    QAction* markerManager = addAction(markers, "actBookMarksManager", QStringLiteral("管理标记..."));
    markers->addSeparator();
    // The marker store is opened here, before the marker controller that takes it; the search
    // box's function above reads m_markerStore only when called, after this.
    m_markerStore = openMarkerStore(*m_prompts);
    m_markers = new MarkerController(
        *m_markerStore, m_settings, *m_prompts, [this](const QString& code) { m_map->runJavaScript(code); },
        [this] { return m_map->isBaiduMap(); }, this);
    // Index 3 places the controller's marker entries after the add and manage entries and the
    // separator.
    m_markers->attachMenu(markers, 3);
    m_markers->setServiceHosts(m_engine.serviceHosts());
    m_poiPanel->setMarkerController(m_markers);
    connect(markerManager, &QAction::triggered, m_markers, [this] {
        m_markers->manager()->show();
        m_markers->manager()->raise();
    });
    // A marker the page finishes drawing goes to the controller, and after every page load the
    // controller redraws all markers.
    connect(m_map->host(), &MapHost::markerCompleted, m_markers, &MarkerController::markerCompleted);
    connect(m_map, &MapView::pageLoaded, m_markers, &MarkerController::drawAllLater);

    QMenu* help = menuBar()->addMenu(QStringLiteral("帮助(&H)"));
    const auto openDocument = [this](const QString& file) {
        // Both help documents are read from the program-data folder; a missing file only shows its
        // path.
        const QString path = QDir(AppFolders::programDataDir()).filePath(file);
        if (QFile::exists(path)) {
            openTextFile(path, this);
        } else {
            m_prompts->showInformation(
                QStringLiteral("文件 %1 不存在。").arg(QDir::toNativeSeparators(path)));
        }
    };
    connect(addAction(help, "actReadMe", QStringLiteral("软件介绍")), &QAction::triggered, this,
            [openDocument] { openDocument("readme.txt"); });
    connect(addAction(help, "actWhatsNew", QStringLiteral("更新日志")), &QAction::triggered, this,
            [openDocument] { openDocument("whatsnew.txt"); });
    help->addSeparator();
    connect(addAction(help, "actAbout", QStringLiteral("关于...")), &QAction::triggered, this, [this] {
        m_prompts->showInformation(
            QStringLiteral("Korvane电子地图下载器\r\n版本 %1").arg(qApp->applicationVersion()),
            QStringLiteral("关于"));
    });
    // Menus show action tooltips only when told to; this makes the not-yet-available tooltip of
    // pending entries visible.
    for (QMenu* menu : menuBar()->findChildren<QMenu*>())
        menu->setToolTipsVisible(true);
}

void MainWindow::buildStatusBar() {
    m_statusBar = new MainStatusBar(this);
    setStatusBar(m_statusBar);
    // A click on the progress bar opens the current download's log, like 查看下载日志.
    connect(m_statusBar, &MainStatusBar::progressClicked, this, &MainWindow::openLogFile);
}

void MainWindow::connectPage() {
    MapHost* host = m_map->host();
    // The zoom panel text depends on whether the current type is a Baidu type.
    connect(host, &MapHost::mapZoomChanged, this, [this](int zoom) {
        m_zoom = zoom;
        m_statusBar->panel(2)->setText(zoomStatusText(zoom, isBaiduMap(m_mapType)));
    });
    connect(host, &MapHost::mapCenterChanged, this, [this](double lat, double lng) {
        // The page's centre is converted to the stored form for the current map type before it is
        // kept for saveViewState.
        const LatLng centre = viewCentreToStore(m_mapType, lat, lng);
        m_lat = centre.lat;
        m_lng = centre.lng;
    });
    connect(host, &MapHost::mapMouseMoved, this, [this](double lat, double lng) {
        // Panel 3 widens once the mouse first moves over the map, so the position text fits.
        m_statusBar->panel(3)->setMinimumWidth(175);
        m_statusBar->panel(3)->setText(
            QStringLiteral("经纬度:%1,%2").arg(QString::number(lng, 'f', 5), QString::number(lat, 'f', 5)));
    });
    connect(host, &MapHost::latlngsPlotted, this, &MainWindow::onPlotLatlngs);
    // The clear button on the area's label: what is no longer on the map is not downloaded.
    connect(host, &MapHost::areaCleared, this, &MainWindow::clearArea);
}

// Compared with the stored MapTypeIndex, not m_mapType: choosing the stored type only resets the
// menu's check. Otherwise the page reloads when the type crosses between Baidu and other types,
// and switches with a command within either group. The zoom range and tile count follow, since
// both depend on the type.
void MainWindow::changeMapType(MapType type) {
    if (ordinal(type) == m_settings.intValue("MapTypeIndex")) {
        m_mapMenu->setCurrentType(m_mapType);
        return;
    }
    // The view is saved under the old type first, so a reload starts from the current centre and
    // zoom; the new type is written just after.
    saveViewState();
    const MapType old = m_mapType;
    m_mapType = type;
    m_mapMenu->setCurrentType(type);
    updateCaption();
    m_map->setMapType(type);
    m_settings.writeInteger(settingIndex("MapTypeIndex"), ordinal(type));
    if (isBaiduMap(old) != isBaiduMap(type)) {
        m_map->loadMaps();
    } else if (!isBaiduMap(type)) {
        // The page switches layers in place, so the area and view stay and need no reload.
        m_map->runJavaScript(mapcommands::changeMapType(fromView(mapSource(type).pageId)));
        m_map->setFocus();
    } else {
        // Between Baidu map types the page switches in place: the view and the area stay.
        m_settings.setText("BigFontMode", "false");
        m_map->runJavaScript(mapcommands::baiduMapType(type));
        m_map->setFocus();
    }
    updateMapDependentActions();
    updateZoomLevelRange();
    calculateStart();
}

// The only place the view members reach the settings; every reload and the close go through it.
void MainWindow::saveViewState() {
    m_settings.setText("SelectedZoomLevels", zoomLevelArrayToStr(m_zoomChoice));
    m_settings.writeInteger(settingIndex("MapTypeIndex"), ordinal(m_mapType));
    m_settings.writeFloat(settingIndex("Latitude"), m_lat);
    m_settings.writeFloat(settingIndex("Longitude"), m_lng);
    m_settings.writeInteger(settingIndex("ZoomLevel"), m_zoom);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // The controller may refuse while a download runs; the event is then ignored and the window
    // stays open.
    if (!m_download->confirmClose()) {
        event->ignore();
        return;
    }
    // Any exception while saving or cleaning up is swallowed so the close still goes ahead.
    try {
        saveViewState();
        m_map->deleteMapApiFile(true);
        if (m_settings.boolValue("DeleteCacheIfQuit"))
            m_map->deleteCache();
    } catch (const std::exception&) {
        // Nothing may keep the program from closing.
    }
    event->accept();
}

void MainWindow::updateCaption() {
    // The title is the program name, the map type's caption and, in offline mode, a marker.
    QString caption = QString::fromUtf8(kApplicationTitle).trimmed() + " - " + mapCaption(m_mapType);
    if (m_settings.boolValue("OfflineMode"))
        caption += QStringLiteral(" - [离线模式]");
    setWindowTitle(caption);
}

// Offline mode and the coordinate grid are offered only for types that are not Baidu types.
void MainWindow::updateMapDependentActions() {
    const bool baidu = isBaiduMap(m_mapType);
    action("actOfflineMode")->setEnabled(!baidu);
    action("actCoordGrid")->setEnabled(!baidu);
}

void MainWindow::updateZoomLevelRange() {
    const ZoomRange range = zoomRange(m_mapType, m_settings.boolValue("BigFontMode"));
    // The top level is clamped to kZoomLevelCount - 1 so the panel never shows a level past its
    // array; m_zoomChoice is passed so the checks survive the change.
    m_zoomLevels->setRange(range.lowest, std::min(range.highest, kZoomLevelCount - 1), m_zoomChoice);
}

void MainWindow::setOfflineMode(bool on) {
    m_map->runJavaScript(mapcommands::offlineMode(on));
    m_settings.setText("OfflineMode", on ? "true" : "false");
    updateCaption();
}

// The setting is written before saveViewState and the reload. For a Baidu type it is set back to
// false at once, so the menu check below returns to unchecked.
void MainWindow::setBigFontMode(bool on) {
    m_settings.setText("BigFontMode", on ? "true" : "false");
    saveViewState();
    if (isBaiduMap(m_mapType)) {
        m_settings.setText("BigFontMode", "false");
    } else {
        // The page never shows the doubled tiles: the reload clears the setting again.
        m_map->loadMaps();
    }
    // Blocking the signal keeps setChecked from calling this method again.
    const QSignalBlocker blocker(m_mapMenu->bigFontAction());
    m_mapMenu->bigFontAction()->setChecked(m_settings.boolValue("BigFontMode"));
    updateZoomLevelRange();
}

void MainWindow::reloadPage() {
    saveViewState();
    m_map->loadMaps();
}

// The page separates points with ';'; replacing them with ',' turns "116,39;117,40" into
// "116,39,117,40", the form strToArray and the task profiles use.
void MainWindow::onPlotLatlngs(const QString& results) {
    if (results.isEmpty())
        return;
    QString coordinates = results;
    coordinates.replace(';', ',');
    // A rejected area also clears the previous one, so nothing stale stays downloadable.
    if (const QString problem = areaProblem(coordinates); !problem.isEmpty()) {
        rejectArea(problem);
        return;
    }
    m_coordinateString = coordinates;
    bool rectangle = false;
    m_latLngs = strToArray(m_coordinateString.toStdString(), &rectangle);
    m_downloadPanel->setAreaChosen(true);
    if (m_latLngs.size() < static_cast<std::size_t>(kMaxShownVertices))
        m_coordinates->setText(m_coordinateString);
    // Loading a task shows its area on the map, and the page reports that area back: the task
    // keeps its name then, so that 开始 runs it again instead of saving a new task. The name of
    // a running download stays too.
    if (sameArea(m_latLngs, strToArray(m_task->coordinates().toStdString()))) {
        // Keeping the task's own string makes saveTaskProfile see no change and not ask about
        // replacing the task.
        m_coordinateString = m_task->coordinates();
    } else if (m_download->status() == DownloadStatus::Stopped) {
        // A new area outside a loaded task gets a default name from the map type, the last region
        // name and the current time, but only while no download runs.
        m_tasks->setTaskName(
            defaultTaskName(m_mapType, m_settings.text("LastNodeText"), QDateTime::currentDateTime()));
    }
    calculateStart();
}

// Nothing is counted during a download or without an area. The panel's checks become m_zoomChoice
// and are stored at once; with none checked the summary is cleared.
void MainWindow::calculateStart() {
    if (m_download->status() == DownloadStatus::Downloading || m_latLngs.empty())
        return;
    m_zoomChoice = m_zoomLevels->checkedLevels();
    m_settings.setText("SelectedZoomLevels", zoomLevelArrayToStr(m_zoomChoice));
    if (std::none_of(m_zoomChoice.begin(), m_zoomChoice.end(), [](bool on) { return on; })) {
        m_zoomLevels->setSummary(QString());
        return;
    }
    std::int64_t count = 0;
    // calculateTileBounds fills `count` as an out parameter; the tiling depends on the map type
    // and on TiandituIndex.
    const TileBounds bounds = calculateTileBounds(
        m_zoomChoice, m_latLngs, tilingFor(m_mapType, m_settings.intValue("TiandituIndex")), count);
    // The summary also depends on BigFontMode and PrintDPI, so changing either changes the text
    // without changing the area.
    const TileCountSummary summary = summarizeTileBounds(
        bounds, count, m_mapType, m_settings.boolValue("BigFontMode"), m_settings.intValue("PrintDPI"));
    m_zoomLevels->setSummary(QString::fromStdString(summary.text));
}

// Resets every piece of area state together, so the download panel reports no area and the
// rectangle flag and encoded path cannot outlive the area.
void MainWindow::clearArea() {
    m_latLngs.clear();
    m_coordinateString.clear();
    m_encodedPath.clear();
    m_isRectangle = false;
    m_zoomLevels->setSummary(QString());
    m_downloadPanel->setAreaChosen(false);
}

void MainWindow::rejectArea(const QString& problem) {
    clearArea();
    m_prompts->showInformation(QStringLiteral("坐标范围无效：%1").arg(problem));
}

void MainWindow::showBoundsOfTypedArea() {
    // The typed text is checked like a plotted area; a bad area clears the current one as well.
    if (const QString problem = areaProblem(m_coordinates->text()); !problem.isEmpty()) {
        rejectArea(problem);
        return;
    }
    try {
        // encodePointsEx throws ConversionError on text it cannot read; an empty result shows
        // nothing.
        m_encodedPath = QString::fromStdString(encodePointsEx(m_coordinates->text().toStdString()));
    } catch (const ConversionError&) {
        m_prompts->showInformation(QStringLiteral("坐标格式不正确，请按“经度,纬度,经度,纬度”输入。"));
        return;
    }
    if (m_encodedPath.isEmpty())
        return;
    // The encoded path is copied to the clipboard as well as drawn on the map.
    QApplication::clipboard()->setText(m_encodedPath);
    m_map->runJavaScript(mapcommands::showBoundary(m_encodedPath));
}

void MainWindow::chooseOutputFolder() {
    QString start = m_settings.text("OutPutDirectory");
    // With no stored folder the dialog starts in the current directory; a cancelled dialog returns
    // an empty string and changes nothing.
    if (start.isEmpty())
        start = QDir::currentPath();
    const QString folder =
        QFileDialog::getExistingDirectory(this, QStringLiteral("请选择地图存储目录"), start);
    if (folder.isEmpty())
        return;
    m_storage->setFolder(folder);
    m_settings.setText("OutPutDirectory", folder);
    // The new folder is stored before the reload, so the rebuilt page uses it.
    reloadPage();
}

void MainWindow::openOutputFolder() {
    const QString folder = m_settings.text("OutPutDirectory");
    // The folder is created first, so opening a folder that does not exist yet still works.
    QDir().mkpath(folder);
    openFolder(folder);
}

void MainWindow::openTaskFolder() {
    const QString sub = fromView(mapSource(m_mapType).tileFolder);
    // The loaded task's folder plus the type's tile subfolder is used when it exists; otherwise
    // the output folder plus the subfolder, created if needed.
    QString folder = QDir::cleanPath(m_task->directory() + sub);
    if (m_task->directory().isEmpty() || !QDir(folder).exists()) {
        folder = QDir::cleanPath(m_settings.text("OutPutDirectory") + sub);
        QDir().mkpath(folder);
    }
    openFolder(folder);
}

void MainWindow::openFolder(const QString& folder) {
    // When no program opens the folder, its path is shown instead.
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(folder))) {
        m_prompts->showInformation(QStringLiteral("没有可以打开文件夹的程序。文件夹的位置是：\r\n%1")
                                       .arg(QDir::toNativeSeparators(folder)));
    }
}

void MainWindow::openLogFile() {
    const QString log = m_settings.text("LogFileName");
    if (QFile::exists(log))
        openTextFile(log, this);
}

// Replacing an existing profile is asked about only when the name is listed and either the area or
// the name differs, ignoring case, from the loaded task. Saving the loaded task "A" again with its
// own area therefore overwrites it silently, while naming it after another listed task asks first.
// On success the saved profile is read back into m_task, so later comparisons use what is on disk.
std::optional<SavedTask> MainWindow::saveTaskProfile() {
    const QString name = m_tasks->taskName();
    if (name.isEmpty()) {
        m_prompts->showInformation(QStringLiteral("请填写任务名称。"));
        m_tasks->nameBox()->setFocus();
        return std::nullopt;
    }
    const bool changed =
        QString::compare(m_coordinateString, m_task->coordinates(), Qt::CaseInsensitive) != 0 ||
        QString::compare(name, m_task->name(), Qt::CaseInsensitive) != 0;
    const bool listed = m_tasks->names().contains(name, Qt::CaseInsensitive);
    if (changed && listed &&
        !m_prompts->askYesNo(QStringLiteral("任务名“%1”已经存在,要替换它吗?").arg(name))) {
        return std::nullopt;
    }
    std::optional<SavedTask> saved;
    try {
        // The profile's count and bounds come back in SavedTask; startDownload uses them instead
        // of recounting.
        saved = m_taskService->save(
            {name, m_mapType, m_coordinateString, m_zoomLevels->checkedLevels(), std::nullopt}, m_settings);
        *m_task = m_taskService->load(saved->fileName);
        m_taskFile = saved->fileName;
        m_tasks->setNames(m_taskService->names());
    } catch (const Error& e) {
        m_prompts->showInformation(errorSentence(e));
        return std::nullopt;
    }
    m_isRectangle = isRectangle(m_coordinateString.toStdString());
    return saved;
}

// Shows a message for the first thing missing, the area before the levels.
bool MainWindow::hasAreaAndLevels() {
    if (m_latLngs.empty()) {
        m_prompts->showInformation(QStringLiteral("您未选择要下载的区域。"));
        return false;
    }
    const ZoomLevelArray levels = m_zoomLevels->checkedLevels();
    if (std::none_of(levels.begin(), levels.end(), [](bool on) { return on; })) {
        m_prompts->showInformation(QStringLiteral("您未选择地图级别。"));
        return false;
    }
    return true;
}

void MainWindow::saveTask() {
    // Tasks can be saved, loaded and deleted only while no download runs.
    if (m_download->status() != DownloadStatus::Stopped)
        return;
    if (hasAreaAndLevels())
        saveTaskProfile();
}

// Reads the named profile, sets the area, moves the view and draws the boundary, then switches to
// the task's map type.
void MainWindow::loadTask() {
    if (m_download->status() != DownloadStatus::Stopped)
        return;
    const QString name = m_tasks->taskName();
    if (name.isEmpty())
        return;
    try {
        *m_task = m_taskService->load(m_taskService->fileOf(name));
        m_taskFile = m_taskService->fileOf(name);
    } catch (const Error& e) {
        m_prompts->showInformation(errorSentence(e));
        return;
    }
    m_zoomChoice = m_task->zoomLevels();
    m_coordinateString = m_task->coordinates();
    bool rectangle = false;
    m_latLngs = strToArray(m_coordinateString.toStdString(), &rectangle);
    m_isRectangle = isRectangle(m_coordinateString.toStdString());
    m_downloadPanel->setAreaChosen(!m_latLngs.empty());
    // setCenterAndZoom gives no command for the task's bookmark when it has none to use; the view
    // then stays where it is.
    if (const auto command = mapcommands::setCenterAndZoom(m_task->bookmark()))
        m_map->runJavaScript(*command);
    m_zoomLevels->setLevels(m_zoomChoice);
    m_coordinates->setText(m_coordinateString);
    try {
        m_encodedPath = QString::fromStdString(encodePointsEx(m_coordinateString.toStdString()));
        if (!m_encodedPath.isEmpty())
            m_map->runJavaScript(mapcommands::showBoundary(m_encodedPath));
    } catch (const ConversionError&) {
        // A damaged area string shows nothing; the tiles are counted from what was read.
    }
    // changeMapType may narrow the zoom range and, through calculateStart, refill m_zoomChoice
    // from the panel; setting the range and the task's levels again afterwards makes them the ones
    // shown and counted.
    if (const auto type = mapTypeFromOrdinal(m_task->mapTypeIndex()))
        changeMapType(*type);
    updateZoomLevelRange();
    m_zoomLevels->setLevels(m_zoomChoice);
    calculateStart();
}

void MainWindow::deleteTask() {
    if (m_download->status() != DownloadStatus::Stopped)
        return;
    const QString name = m_tasks->taskName();
    if (name.isEmpty())
        return;
    const QString question =
        QStringLiteral("您是否要删除下载任务“%1”?\r\r删除后,与之对应的地图瓦件将无法做拼接合并等处理。")
            .arg(name);
    // The warning defaults to No, since the question says merges of the task's tiles depend on it.
    if (!m_prompts->askYesNoWarningDefaultNo(question, QStringLiteral("删除任务")))
        return;
    try {
        m_taskService->remove(name);
    } catch (const Error& e) {
        m_prompts->showInformation(errorSentence(e));
        return;
    }
    // The loaded task is cleared, so a later save of the same area counts as a new task; the name
    // leaves the list without rereading the folder.
    m_task->clear();
    m_taskFile.clear();
    QStringList names = m_tasks->names();
    names.removeAll(name);
    m_tasks->setNames(names);
    m_tasks->setTaskName(QString());
}

// Checks run in order: area and levels, a type that can be downloaded, a saved profile (which may
// ask about replacing), a task name, no running download, then the size question. Each start saves
// the profile, so the file matches what is downloaded.
void MainWindow::startDownload() {
    if (!hasAreaAndLevels())
        return;
    if (m_mapType == MapType::Baidu3D) {
        m_prompts->showInformation(QStringLiteral("百度三维地图不能下载，请选择其他地图类型。"));
        return;
    }
    const std::optional<SavedTask> saved = saveTaskProfile();
    if (!saved)
        return;
    if (m_tasks->taskName().isEmpty()) {
        m_tasks->nameBox()->setFocus();
        return;
    }
    if (m_download->status() == DownloadStatus::Downloading)
        return;
    if (!confirmDownloadSize(saved->count))
        return;
    m_zoomChoice = m_zoomLevels->checkedLevels();
    // The level list stays locked until the status returns to Stopped in onDownloadStatus.
    m_zoomLevels->setListEnabled(false);
    // "查看下载日志" and a click on the progress bar open this download's log.
    const QString log = taskLogFileName(m_tasks->taskName());
    m_settings.setText("LogFileName", log);
    try {
        // The task name is noted so the next start can offer to continue; onDownloadFinished
        // forgets it.
        m_interrupted->remember(m_tasks->taskName());
    } catch (const Error&) {
        // Without the note the next start cannot offer to continue; the download runs anyway.
    }
    m_download->start(saved->bounds, saved->count, m_mapType, log);
}

// The average tile size is taken from tiles already in the type's folder, with the type's typical
// size as fallback, and compared with the free space there; an empty question means no warning is
// needed.
bool MainWindow::confirmDownloadSize(std::int64_t tiles) {
    const QString folder = m_settings.text("OutPutDirectory");
    const QString cache = QDir::cleanPath(folder + fromView(mapSource(m_mapType).tileFolder));
    DownloadEstimate estimate;
    estimate.tiles = tiles;
    estimate.bytesPerTile = averageTileBytes(cache, typicalTileBytes(m_mapType));
    estimate.freeBytes = freeBytesAt(folder);
    const QString question = largeDownloadQuestion(estimate);
    // A slip of the Enter key must not start days of downloading.
    return question.isEmpty() || m_prompts->askYesNoWarningDefaultNo(question, QString());
}

void MainWindow::onDownloadStatus(DownloadStatus status) {
    // Every status change updates panel 0's name; the progress bar replaces panel 1 whenever the
    // status is not Stopped.
    m_statusBar->panel(0)->setText(fromView(downloadStatusName(status)));
    m_statusBar->setProgressVisible(status != DownloadStatus::Stopped);
    setTaskControlsEnabled(status == DownloadStatus::Stopped);
    if (status == DownloadStatus::Stopped) {
        m_zoomLevels->setListEnabled(true);
        // An area drawn meanwhile is counted now.
        calculateStart();
    }
}

// While a download runs the task list, the coordinate box and the clear-map entry are disabled, so
// the area and task cannot change under it.
void MainWindow::setTaskControlsEnabled(bool enabled) {
    m_tasks->setEnabled(enabled);
    m_coordinates->setEnabled(enabled);
    action("actclearShapeAndAreaMarker")->setEnabled(enabled);
}

// Runs once, after the first page load. The note is dropped when its task is no longer listed, its
// profile cannot be read, or the user declines; otherwise the task is loaded and started, and
// startDownload runs all its checks again, including the size question.
void MainWindow::offerInterruptedDownload() {
    const QString name = m_interrupted->taskName();
    if (name.isEmpty())
        return;
    if (!m_tasks->names().contains(name, Qt::CaseInsensitive)) {
        m_interrupted->forget();
        return;
    }
    QStringList levels;
    try {
        const ZoomLevelArray checked = m_taskService->load(m_taskService->fileOf(name)).zoomLevels();
        // The checked levels become a list for the question: checks at 12 and 14 give "12,14".
        for (int zoom = 0; zoom < kZoomLevelCount; ++zoom) {
            if (checked[static_cast<std::size_t>(zoom)])
                levels << QString::number(zoom);
        }
    } catch (const Error&) {
        m_interrupted->forget();
        return;
    }
    const QString question = QStringLiteral(
                                 "上次的下载任务“%1”（地图级别 %2）没有完成。\r\n"
                                 "现在继续下载吗？已下载的瓦片不会重复下载。")
                                 .arg(name, levels.join(','));
    if (!m_prompts->askYesNo(question)) {
        m_interrupted->forget();
        return;
    }
    m_tasks->setTaskName(name);
    loadTask();
    startDownload();
}

void MainWindow::onDownloadFinished(bool userStopped) {
    // The note is dropped on every finish, stopped or not, so only a download cut off before
    // finishing is offered again.
    m_interrupted->forget();
    if (!userStopped)
        return;
    // The status name of an ended download reads "finished"; a stopped one says so instead,
    // with what it had done.
    const DownloadInfo info = m_download->job().info();
    // A download the user stopped shows 已停止 with its succeeded, failed and total counts instead of
    // the finished status name.
    m_statusBar->panel(0)->setText(QStringLiteral("已停止"));
    m_statusBar->panel(1)->setText(stoppedStatusText(info.succeed, info.failed, info.total));
}

void MainWindow::onDownloadProgress(qint64 position, qint64 maximum, const QString& caption) {
    m_statusBar->setProgress(position, maximum, caption);
}

void MainWindow::offerMerge(bool start) {
    showMergeWindow(start);
}

void MainWindow::showMergeWindow(bool start) {
    // The loaded task's file becomes the merge window's source, when a task is loaded; the window
    // is made once and reused.
    if (!m_taskFile.isEmpty())
        m_settings.setText("CombineImageSourceDir", m_taskFile);
    if (m_mergeWindow == nullptr)
        m_mergeWindow = new ImageMergeWindow(m_settings, *m_prompts, this);
    m_mergeWindow->showForTask(start);
}

}  // namespace korvane
