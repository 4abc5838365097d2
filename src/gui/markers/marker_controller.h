#pragma once
// The markers of the main window: draws the stored markers on the page after it has loaded,
// opens the editor for markers the page reports, carries out what the editor asks on the store
// and the page, and keeps the "标记(&P)" menu's list of markers. GUI thread only.

#include <functional>
#include <memory>

#include <QObject>
#include <QTimer>

#include "core/geo_types.h"
#include "places/marker.h"
#include "places/marker_store.h"
#include "services/service_hosts.h"

class QActionGroup;
class QMenu;
class QWidget;

namespace korvane {

class BackgroundJob;
class MarkerEditor;
class MarkerManager;
class Settings;
class UserPrompts;

class MarkerController : public QObject {
    Q_OBJECT
public:
    using RunJavaScript = std::function<void(const QString& code)>;
    using IsBaiduMap = std::function<bool()>;

    // All references must outlive the controller; `window` owns the editor.
    MarkerController(MarkerStore& store, Settings& settings, UserPrompts& prompts,
                     RunJavaScript runJavaScript, IsBaiduMap isBaiduMap, QWidget* window);
    // Cancels the remark lookups still running; their answers are dropped.
    ~MarkerController() override;

    // The hosts of the address service that names the position of a new marker.
    void setServiceHosts(ServiceHosts hosts) { m_hosts = std::move(hosts); }

    // Draws every stored marker 800 ms from now (after the page has loaded, after an import).
    void drawAllLater();
    // The page reported a marker drawn, clicked or dragged: opens the editor with its values.
    void markerCompleted(const QString& id, double lat, double lng, const QString& name,
                         const QString& content, const QString& iconName, int minZoom, bool isNew,
                         bool labelVisible);
    // The marker menu: the entries after the first `fixedEntries` are replaced by one entry per
    // marker, the first 30 in table order; choosing one shows it centred.
    void attachMenu(QMenu* menu, int fixedEntries);

    MarkerEditor* editor();
    // The manager window, made at first use as a dock of the main window.
    MarkerManager* manager();
    QTimer& drawTimer() { return m_drawTimer; }

    MarkerStore& store() { return m_store; }
    UserPrompts& prompts() { return m_prompts; }
    QString iconFolder() const;

    // Shows a stored marker on the map, centred, with its name.
    void showMarker(const Marker& marker);
    // Replaces every marker with those of a ".marker" file or the point placemarks of a KMZ/KML
    // file; the page shows them 800 ms later. A file that cannot be read is reported and changes
    // nothing; placemarks without a usable position are counted in a notice.
    void importMarkers(const QString& fileName);
    void deleteMarker(const Marker& marker);
    void deleteAllMarkers();
    // Stores the markers in one transaction (each with a new id; a stored marker of the same name
    // is replaced) and updates the marker menu; the page shows them the next time all markers are
    // drawn. A refusal is reported and stores none of them. Returns whether they were stored.
    bool addMarkers(std::vector<Marker> markers);
    // A new marker at this place, with the icon, icon position and visibility level of the last
    // saved marker and its name shown; `name` and `remark` are cut to the widths of the store.
    Marker newMarker(const QString& name, const QString& remark, const LatLng& position);

    static constexpr int kMenuMarkers = 30;

signals:
    // The store changed (saved, deleted).
    void markersChanged();
    // A remark lookup has ended (with an empty remark when it failed); `asked`: it was the
    // editor's "更新位置", not the automatic lookup of a new marker.
    void remarkLookedUp(std::int64_t markerId, const QString& remark, bool asked);

private:
    void drawAll();
    void saveMarker(const Marker& marker);
    void erase(const Marker& marker);
    void rebuildMenu();
    // Looks up the address of a new marker's place on a thread of its own; the editor gets it
    // through remarkLookedUp on the GUI thread. Lookups never wait for each other; the editor
    // drops a result for a marker it no longer shows.
    void lookUpRemark(const Marker& marker, bool asked);

    MarkerStore& m_store;
    Settings& m_settings;
    UserPrompts& m_prompts;
    RunJavaScript m_runJavaScript;
    IsBaiduMap m_isBaiduMap;
    QWidget* m_window;
    MarkerEditor* m_editor = nullptr;
    MarkerManager* m_manager = nullptr;
    QMenu* m_menu = nullptr;
    QActionGroup* m_menuGroup = nullptr;
    int m_fixedEntries = 0;
    QTimer m_drawTimer;
    ServiceHosts m_hosts;
    BackgroundJob* m_lookups = nullptr;  // the remark lookups, which may overlap
};

// The user's marker store at its usual place. When it cannot be opened (a damaged file) the
// user is told why and gets an empty store for this run that leaves the file untouched.
std::unique_ptr<MarkerStore> openMarkerStore(UserPrompts& prompts);

}  // namespace korvane
