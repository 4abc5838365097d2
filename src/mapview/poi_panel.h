#pragma once

// The POI panel ("信息点下载"): keyword, category and sub-area size, the search with its progress,
// the list of results drawn four lines each, and the commands that put them on the map.

#include <functional>
#include <vector>

#include <QDockWidget>

#include "core/geo_types.h"
#include "places/poi_data.h"
#include "places/service_hosts.h"

class QAction;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QSpinBox;

namespace korvane {

class MapView;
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

    // The search button: starts a search of the selection, else of the visible map.
    void search();
    // The cancel button: asks, then stops the search.
    void cancelSearch();
    // "在地图显示信息点": every listed result as a marker.
    void showAllOnMap();
    // The close label "X".
    void closePanel();

    const std::vector<PoiData>& results() const { return m_results; }
    QListWidget* list() const { return m_list; }
    QAction* showAllAction() const { return m_showAll; }
    bool isSearching() const;
    // The visible map as the page last reported it ("((s, w), (n, e))").
    void setMapBounds(const QString& boundsText);

signals:
    // The search thread has ended and the list is complete.
    void searchFinished();

private:
    void onProgress(int known, int finished);
    void onPoiFound(const PoiData& poi);
    void onPageDone(int pageCount, int pageIndex);
    void onSearchError(const QString& text);
    void onFinished(const QString& failure, int lost);
    void showItem(int row, bool open);
    void setIdle();
    void placeProgressOverSearchButton();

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

    QAction* m_toggle = nullptr;
    QAction* m_showAll = nullptr;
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
