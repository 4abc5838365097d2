#pragma once
// The markers of the main window: draws the stored markers on the page after it has loaded,
// opens the editor for markers the page reports, carries out what the editor asks on the store
// and the page, and keeps the "标记(&P)" menu's list of markers. GUI thread only.

#include <functional>
#include <memory>

#include <QObject>
#include <QTimer>

#include "places/marker.h"
#include "places/marker_store.h"

class QActionGroup;
class QMenu;
class QWidget;

namespace korvane {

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
    // Replaces every marker with those of a ".marker" file; the page shows them 800 ms later.
    // A file that cannot be read is reported and changes nothing.
    void importMarkers(const QString& fileName);
    void deleteMarker(const Marker& marker);
    void deleteAllMarkers();

    static constexpr int kMenuMarkers = 30;

signals:
    // The store changed (saved, deleted).
    void markersChanged();

private:
    void drawAll();
    void saveMarker(const Marker& marker);
    void erase(const Marker& marker);
    void rebuildMenu();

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
};

// The user's marker store at its usual place. When it cannot be opened (a damaged file) the
// user is told why and gets an empty store for this run that leaves the file untouched.
std::unique_ptr<MarkerStore> openMarkerStore(UserPrompts& prompts);

}  // namespace korvane
