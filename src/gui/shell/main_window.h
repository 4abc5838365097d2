#pragma once
// The program's main window: the map in the centre, the left column of category panels
// (area, zoom levels, tasks, folder, download, regions), the menus and the status bar.
#include <memory>
#include <optional>

#include <QMainWindow>

#include "core/area.h"
#include "core/map_source.h"
#include "download/download_job.h"
#include "gui/download/download_controller.h"
#include "gui/widgets/application_title.h"
#include "tasks/task_service.h"

class QAction;
class QLabel;
class QProgressBar;

namespace korvane {

class CoordinatePanel;
class DownloadController;
class DownloadPanel;
class EngineContext;
class GdalWarpWindow;
class CoordinateDialog;
class ElevationWindow;
class HistoricImageryWindow;
class StyledMapWizard;
class ImageMergeWindow;
class InterruptedDownload;
class MainStatusBar;
class MapMenu;
class MapView;
class MarkerController;
class MarkerStore;
class PoiPanel;
class RegionPanel;
class TaskProfile;
class Settings;
class StoragePanel;
class TaskPanel;
class UserPrompts;
class ZoomLevelPanel;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // `engine` must outlive the window; `pageFolder`: where the map page is unpacked.
    // `prompts`: how the window asks and tells the user (message boxes when null).
    // `controller`: the download side (one on real download workers when null).
    MainWindow(EngineContext& engine, const QString& pageFolder, UserPrompts* prompts = nullptr,
               std::unique_ptr<DownloadController> controller = nullptr, QWidget* parent = nullptr);
    ~MainWindow() override;

    MapView* mapView() const { return m_map; }
    MapMenu* mapMenu() const { return m_mapMenu; }
    CoordinatePanel* coordinatePanel() const { return m_coordinates; }
    ZoomLevelPanel* zoomLevelPanel() const { return m_zoomLevels; }
    TaskPanel* taskPanel() const { return m_tasks; }
    DownloadPanel* downloadPanel() const { return m_downloadPanel; }
    PoiPanel* poiPanel() const { return m_poiPanel; }
    RegionPanel* regionPanel() const { return m_regions; }
    DownloadController* downloadController() const { return m_download.get(); }
    // The merge window, once it has been opened.
    ImageMergeWindow* imageMergeWindow() const { return m_mergeWindow; }
    QProgressBar* progressBar() const;
    QLabel* statusPanel(int index) const;
    MapType mapType() const { return m_mapType; }
    QString coordinates() const { return m_coordinateString; }
    // The action of that object name ("actCoordGrid", "actOfflineMode", ...).
    QAction* action(const QString& name) const;

    // What choosing the map item of `type` does.
    void changeMapType(MapType type);
    // The page reported an area (or the user typed one and showed it).
    void onPlotLatlngs(const QString& results);
    // Recounts the tiles of the area over the checked levels and updates the summary line.
    void calculateStart();
    // Map centre and zoom, map type and zoom choice into the settings.
    void saveViewState();
    void startDownload();
    void saveTask();
    void loadTask();
    void deleteTask();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildLeftColumn();
    void buildMenus();
    void buildStatusBar();
    void connectPage();
    QAction* addAction(QMenu* menu, const QString& name, const QString& caption);
    QAction* addPending(QMenu* menu, const QString& name, const QString& caption);
    void updateCaption();
    void updateMapDependentActions();
    void updateZoomLevelRange();
    void setOfflineMode(bool on);
    void setBigFontMode(bool on);
    void reloadPage();
    void showBoundsOfTypedArea();
    // Forgets the area and its tile count.
    void clearArea();
    // Forgets the area and tells the user what was wrong with the new one.
    void rejectArea(const QString& problem);
    // Task and area controls are off while a download runs: they would change what it runs on.
    void setTaskControlsEnabled(bool enabled);
    void chooseOutputFolder();
    void openOutputFolder();
    void openTaskFolder();
    void openLogFile();
    // Opens `folder` in the file browser, or tells where it is when the desktop has none.
    void openFolder(const QString& folder);
    void onDownloadStatus(DownloadStatus status);
    void onDownloadFinished(bool userStopped);
    // Offers to continue the download that was running when the program last ended.
    void offerInterruptedDownload();
    void onDownloadProgress(qint64 position, qint64 maximum, const QString& caption);
    // Opens the merge window on the task just downloaded; `start` starts the merge at once.
    void offerMerge(bool start);
    // Shows the merge window on the current task; `start` presses its start button.
    void showMergeWindow(bool start);
    // Saves the task of the name box, the map, the area and the checked levels; tells the
    // user why when it cannot.
    std::optional<SavedTask> saveTaskProfile();
    // Tells the user when no area or no zoom level is chosen.
    bool hasAreaAndLevels();
    // Asks before a download of many tiles or of more than the disk holds; true to go on.
    bool confirmDownloadSize(std::int64_t tiles);

    EngineContext& m_engine;  // the settings, the sources and the web services, once per process
    Settings& m_settings;
    std::unique_ptr<UserPrompts> m_ownPrompts;
    UserPrompts* m_prompts = nullptr;
    std::unique_ptr<TaskService> m_taskService;
    std::unique_ptr<TaskProfile> m_task;  // the task last saved or loaded
    QString m_taskFile;                   // its profile file
    std::unique_ptr<InterruptedDownload> m_interrupted;
    bool m_interruptedOffered = false;
    std::unique_ptr<DownloadController> m_download;
    MapView* m_map = nullptr;
    MapMenu* m_mapMenu = nullptr;
    CoordinatePanel* m_coordinates = nullptr;
    ZoomLevelPanel* m_zoomLevels = nullptr;
    TaskPanel* m_tasks = nullptr;
    DownloadPanel* m_downloadPanel = nullptr;
    StoragePanel* m_storage = nullptr;
    PoiPanel* m_poiPanel = nullptr;
    RegionPanel* m_regions = nullptr;
    std::unique_ptr<MarkerStore> m_markerStore;
    MarkerController* m_markers = nullptr;
    QWidget* m_leftColumn = nullptr;
    MainStatusBar* m_statusBar = nullptr;
    ImageMergeWindow* m_mergeWindow = nullptr;
    GdalWarpWindow* m_clipWindow = nullptr;
    CoordinateDialog* m_coordinateDialog = nullptr;
    HistoricImageryWindow* m_imageryWindow = nullptr;
    ElevationWindow* m_elevationWindow = nullptr;
    StyledMapWizard* m_styleWizard = nullptr;

    MapType m_mapType = MapType::GoogleHybrid;
    double m_lat = 0.0;
    double m_lng = 0.0;
    int m_zoom = 4;
    QString m_coordinateString;
    LatLngList m_latLngs;
    bool m_isRectangle = false;
    QString m_encodedPath;
    ZoomLevelArray m_zoomChoice{};
    bool m_initialized = false;
};

}  // namespace korvane
