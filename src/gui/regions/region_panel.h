#pragma once
// The "行政区划" panel: a search box, the list of matching regions under it and the region
// tree. Choosing a region with a stored outline asks the map to draw that outline; the map
// reports the drawn shape back, which makes it the download area. A region of China without a
// stored outline is queried from the district service when its key is set; a country without
// one is found by the geocoder and marked on the map. The panel also carries the tree's pop-up
// menu ("查询边界线", "更新边界线", "导出边界线").
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QWidget>

#include "boundary/boundary.h"
#include "boundary/district_query.h"
#include "boundary/region_tree.h"
#include "core/map_source.h"
#include "places/place_services.h"

class QAction;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QTreeWidget;
class QTreeWidgetItem;

namespace korvane {

class BackgroundJob;
class Settings;
class UserPrompts;

class RegionPanel : public QWidget {
    Q_OBJECT
public:
    // Loads the tree from `treeFile` (the shipped region tree when empty) and reads the
    // boundary store (the shipped store with the user's copy when `boundary` is null).
    // `prompts` must outlive the panel.
    RegionPanel(Settings& settings, UserPrompts& prompts, const QString& treeFile = QString(),
                std::unique_ptr<Boundary> boundary = nullptr, QWidget* parent = nullptr);
    ~RegionPanel() override;

    // The shipped region tree file.
    static QString shippedTreeFile();

    // Where "查询边界线" asks (the window gives the engine context's; the settings' key, proxy,
    // the shared web cache and the built-in host unless set).
    void setDistrictServiceSource(std::function<DistrictService()> service) {
        m_service = std::move(service);
    }

    // Where a country without an outline is looked up (the window gives the engine context's;
    // the settings' keys, proxy, the shared web cache and the built-in hosts unless set).
    void setPlaceServicesSource(std::function<PlaceServices()> services) {
        m_placeServices = std::move(services);
    }

    // The map type in use, for the 3D-city rule; Google hybrid when not set.
    void setMapTypeSource(std::function<MapType()> mapType) { m_mapType = std::move(mapType); }

    QLineEdit* searchBox() const { return m_search; }
    QListWidget* matchList() const { return m_matches; }
    QTreeWidget* tree() const { return m_tree; }
    const RegionTree& regions() const { return m_regions; }
    Boundary& boundary() const { return *m_boundary; }
    QAction* queryAction() const { return m_queryAction; }
    QAction* saveAction() const { return m_saveAction; }
    QAction* exportAction() const { return m_exportAction; }

    // The tree item of an absolute node index, and back (-1 for none).
    QTreeWidgetItem* itemAt(int index) const;
    int indexOf(const QTreeWidgetItem* item) const;
    // The selected node's index, none without a selection.
    std::optional<int> selectedIndex() const;

    // Selects the next node whose text contains `text`, regardless of letter case, after the
    // selected one and wrapping round; gives the tree the focus. Null (selection kept) when
    // nothing matches.
    QTreeWidgetItem* findRegionNode(const QString& text);
    // What a click on the selected node does: remembers it as the last region and asks the
    // map to draw its stored outline. Without one, a region of China is queried from the
    // district service (or the user is told how to get its outline) and a country is looked up
    // by the geocoder on a worker thread and marked on the map.
    void chooseSelected();
    // The outline last shown, chosen or queried (backslashes doubled).
    const QString& encodedPath() const { return m_encodedPath; }
    void setEncodedPath(const QString& encoded) { m_encodedPath = encoded; }
    // The export's proposed file name for the selected node; empty without a selection.
    QString proposedExportFileName() const;
    // "查询边界线" for a node: asks the district service on a worker thread; its answer's
    // first region is drawn, put on the clipboard and kept as the last outline. Without a key
    // the user is told which setting needs one.
    void queryOutline(int index);
    // "更新边界线": stores the last shown outline under the selected node's name when that name
    // is stored; tells the user when the store cannot be written.
    void saveSelectedOutline();

signals:
    // Draw this outline on the map (backslashes doubled); its report sets the download area.
    void showBoundaryRequested(const QString& encodedPath);
    // The 3D map is shown and the chosen region lies in the 3D city of this index.
    void baidu3DCityRequested(int index);
    // "查询边界线" for the selected node, a non-root.
    void queryRequested(int index);
    // "导出边界线" from the tree's pop-up menu.
    void exportRequested();
    // A query ended (drawn or not); for tests and the status of the window.
    void queryFinished(bool drawn);
    // Centre the map on this position at this zoom and put the go-to marker there.
    void goToMarkerRequested(double lat, double lng, int zoom, const QString& title);
    // A country's lookup ended (found or not).
    void countryLookupFinished(bool found);

private:
    void loadRegionTree(const QString& fileName);
    void onSearchChanged(const QString& text);
    void onMatchClicked(QListWidgetItem* item);
    void showPopupMenu(const QPoint& position);
    // Where a query's answer goes: the explicit "查询边界线", or choosing a region that has no
    // stored outline.
    enum class QueryPurpose { Query, Choice };
    void startQuery(int index, const DistrictService& service, QueryPurpose purpose);
    void onQueryDone(const QString& region, const PartitionDistricts& districts, bool failed,
                     QueryPurpose purpose);
    void outlineMissing(int index);
    void locateCountry(const QString& name);
    void onCountryLocated(const QString& name, const LatLng& location, const QString& address, bool found);

    Settings& m_settings;
    UserPrompts& m_prompts;
    RegionTree m_regions;
    std::unique_ptr<Boundary> m_boundary;
    std::vector<QTreeWidgetItem*> m_items;
    std::function<MapType()> m_mapType;
    std::function<DistrictService()> m_service;
    std::function<PlaceServices()> m_placeServices;
    PartitionDistricts m_districts;  // the last query's answer
    QString m_queriedPath;           // its outline, drawn again when a later answer is incomplete
    QString m_encodedPath;
    BackgroundJob* m_countryLookups = nullptr;
    BackgroundJob* m_districtQueries = nullptr;
    QLineEdit* m_search = nullptr;
    QListWidget* m_matches = nullptr;
    QTreeWidget* m_tree = nullptr;
    QMenu* m_popup = nullptr;
    QAction* m_queryAction = nullptr;
    QAction* m_saveAction = nullptr;
    QAction* m_exportAction = nullptr;
};

}  // namespace korvane
