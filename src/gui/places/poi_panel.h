#pragma once

// The POI panel ("信息点下载"): keyword, category and sub-area size, the search with its progress,
// the list of results drawn four lines each, and the commands that put them on the map.

#include <functional>
#include <memory>
#include <vector>

#include <QDockWidget>

#include "core/datum.h"
#include "core/geo_types.h"
#include "places/poi_data.h"
#include "services/service_hosts.h"

class QAction;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QSpinBox;

namespace korvane {

class BackgroundJob;
class MapView;
class MarkerController;
class PoiSearchWorker;
class Settings;
class UserPrompts;

class PoiPanel : public QDockWidget {
    Q_OBJECT
public:
    // The current selection polygon in the map's coordinates; empty when nothing is selected.
    using SelectionSource = std::function<LatLngList()>;
    // How warnings (`error` false) and errors reach the user.
    using Reporter = std::function<void(const QString& text, bool error)>;

    PoiPanel(Settings& settings, UserPrompts& prompts, MapView& map, ServiceHosts hosts,
             SelectionSource selection, QWidget* parent = nullptr);
    ~PoiPanel() override;

    // The menu's "信息点下载": checkable, shows or hides the panel. Its state follows ShowPOISearchBar.
    void attachToggle(QAction* toggle);
    void setReporter(Reporter reporter) { m_report = std::move(reporter); }
    // Where "保存信息点" and "保存所有信息点" store the results; without it they stay disabled.
    void setMarkerController(MarkerController* markers);
    // Ends the list's pop-up menu with the main window's command that clears the map.
    void setClearMapAction(QAction* clearMap);
    // How a written spreadsheet is opened (the desktop's program for it by default).
    void setFileOpener(std::function<void(const QString& fileName)> opener) {
        m_openFile = std::move(opener);
    }

    // The search button: starts a search of the selection, else of the visible map.
    void search();
    // The cancel button: asks, then stops the search.
    void cancelSearch();
    // "在地图显示信息点": every listed result as a marker.
    void showAllOnMap();
    // The close label "X".
    void closePanel();
    // "保存信息点": the selected result as a marker; "保存所有信息点": every result, in list order.
    // Each is placed where the current map draws it, named after the result, with its address
    // followed by its telephone as remark; all are stored in one transaction.
    void saveCurrentAsMarker();
    void saveAllAsMarkers();
    // "导出": asks for the file and the datum, then exports the list.
    void exportResults();
    // Exports the list as a KMZ file or a spreadsheet on a worker thread; exportFinished tells
    // the end. The positions are converted to `coordType`, whose position in the dialog's list is kept as
    // CoordTypeIndex. A spreadsheet names each result's province, city, county and town through the address
    // services and is opened when written.
    enum class ExportFormat { Kmz, Spreadsheet };
    void exportTo(const QString& fileName, ExportFormat format, Datum coordType);
    bool isExporting() const;

    const std::vector<PoiData>& results() const { return m_results; }
    QListWidget* list() const { return m_list; }
    QAction* showAllAction() const { return m_showAll; }
    QAction* saveCurrentAction() const { return m_saveCurrent; }
    QAction* saveAllAction() const { return m_saveAll; }
    QAction* exportAction() const { return m_export; }
    bool isSearching() const;
    // The visible map as the page last reported it ("((s, w), (n, e))").
    void setMapBounds(const QString& boundsText);

signals:
    // The search thread has ended and the list is complete.
    void searchFinished();
    // An export has ended: `failure` is empty when `fileName` was written.
    void exportFinished(const QString& fileName, const QString& failure);

private:
    void onProgress(int known, int finished);
    void onPoiFound(const PoiData& poi);
    void onPageDone(int pageCount, int pageIndex);
    void onSearchError(const QString& text);
    void onFinished(const QString& failure, int lost);
    void showItem(int row, bool open);
    void setIdle();
    void placeProgressOverSearchButton();
    void updateActions();
    void saveAsMarkers(const std::vector<int>& rows);
    void onExportProgress(int total, int done);
    void onExportDone(const QString& fileName, ExportFormat format, const QString& failure);

    Settings& m_settings;
    UserPrompts& m_prompts;
    MapView& m_map;
    ServiceHosts m_hosts;
    SelectionSource m_selection;
    Reporter m_report;
    PoiSearchWorker* m_worker = nullptr;
    std::vector<PoiData> m_results;  // one per list row, in BD-09
    LatLngBound m_mapBounds;
    bool m_hasMapBounds = false;
    bool m_searchErrorShown = false;
    MarkerController* m_markers = nullptr;
    std::function<void(const QString&)> m_openFile;
    QString m_searchRegion;  // the region and keyword of the listed search, for the export's file name
    QString m_searchKeyword;
    BackgroundJob* m_exportJob = nullptr;

    QAction* m_toggle = nullptr;
    QAction* m_showAll = nullptr;
    QAction* m_saveCurrent = nullptr;
    QAction* m_saveAll = nullptr;
    QAction* m_export = nullptr;
    QPushButton* m_exportButton = nullptr;
    QLineEdit* m_keyword = nullptr;
    QLineEdit* m_tag = nullptr;
    QSpinBox* m_subArea = nullptr;
    QPushButton* m_searchButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
    QProgressBar* m_progress = nullptr;
    QProgressBar* m_pageProgress = nullptr;
    QLabel* m_position = nullptr;
    QLabel* m_count = nullptr;
    QListWidget* m_list = nullptr;
};

}  // namespace korvane
