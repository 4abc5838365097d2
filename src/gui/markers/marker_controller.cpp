/*
 * Stands between the marker store, the settings, the map page (reached only through the
 * m_runJavaScript callback) and the editor and manager windows, which are made at first use. Page
 * reports enter through markerCompleted, which builds a Marker and opens the editor. The editor's
 * signals come back to saveMarker, erase and lookUpRemark. Each of these changes the store first
 * and sends page commands only after it succeeded, so a refused change is reported and leaves the
 * page as it was. Every store change emits markersChanged, which the constructor wires to
 * rebuildMenu. Remark lookups run through m_lookups and answer on the GUI thread through
 * remarkLookedUp.
 */
#include "gui/markers/marker_controller.h"

#include <QAction>
#include <QActionGroup>
#include <QMainWindow>
#include <QMenu>

#include "config/settings.h"
#include "core/datum.h"
#include "gui/mapview/map_commands.h"
#include "gui/markers/marker_editor.h"
#include "gui/markers/marker_manager.h"
#include "gui/widgets/background_job.h"
#include "gui/widgets/user_prompts.h"
#include "places/marker_kmz.h"
#include "places/marker_remark.h"
#include "places/marker_store.h"
#include "places/place_services.h"

namespace korvane {

MarkerController::MarkerController(MarkerStore& store, Settings& settings, UserPrompts& prompts,
                                   RunJavaScript runJavaScript, IsBaiduMap isBaiduMap, QWidget* window)
    : QObject(window),
      m_store(store),
      m_settings(settings),
      m_prompts(prompts),
      m_runJavaScript(std::move(runJavaScript)),
      m_isBaiduMap(std::move(isBaiduMap)),
      m_window(window),
      m_lookups(new BackgroundJob(this, BackgroundJob::Ending::Detach, BackgroundJob::Runs::Overlapping)) {
    m_drawTimer.setObjectName("tmrMarkers");
    // Single-shot, so each drawAllLater call within the 800 ms restarts the wait and the markers
    // are drawn once, not once per call.
    m_drawTimer.setSingleShot(true);
    m_drawTimer.setInterval(800);
    connect(&m_drawTimer, &QTimer::timeout, this, &MarkerController::drawAll);
    // The menu lists stored markers, so every store change rebuilds it.
    connect(this, &MarkerController::markersChanged, this, &MarkerController::rebuildMenu);
}

MarkerController::~MarkerController() = default;

void MarkerController::drawAllLater() {
    m_drawTimer.start();
}

void MarkerController::drawAll() {
    // Sends one addPOI per stored marker without clearing the page first; importMarkers clears the
    // page itself before scheduling this.
    for (const Marker& m : m_store.markers()) {
        m_runJavaScript(mapcommands::addPOI(m.id, m.name, m.lat, m.lng, m.content, m.iconName, m.minZoom,
                                            false, false, m.labelVisible));
    }
}

QString MarkerController::iconFolder() const {
    return m_settings.text("MapIconFilePath");
}

MarkerEditor* MarkerController::editor() {
    // The editor and its connections are made once; later calls reuse the same dialog, which
    // m_window owns as Qt parent.
    if (m_editor == nullptr) {
        m_editor = new MarkerEditor(m_store, m_prompts, m_window);
        connect(m_editor, &MarkerEditor::saveRequested, this, &MarkerController::saveMarker);
        connect(m_editor, &MarkerEditor::deleteRequested, this, &MarkerController::erase);
        // Dropping a new marker leaves only the page's temporary marker to remove; the store never
        // held it.
        connect(m_editor, &MarkerEditor::discarded, this,
                [this] { m_runJavaScript(mapcommands::deleteTempPOIMarkers()); });
        connect(this, &MarkerController::remarkLookedUp, m_editor, &MarkerEditor::fillRemark);
        connect(m_editor, &MarkerEditor::remarkLookupRequested, this,
                [this](const Marker& m) { lookUpRemark(m, true); });
        // Redraws the marker with its stored values and its name shown, undoing a drag or edit
        // that was not saved.
        connect(m_editor, &MarkerEditor::restoreRequested, this, [this](const Marker& m) {
            m_runJavaScript(mapcommands::addPOI(m.id, m.name, m.lat, m.lng, m.content, m.iconName, m.minZoom,
                                                false, false, true));
        });
    }
    return m_editor;
}

MarkerManager* MarkerController::manager() {
    if (m_manager == nullptr) {
        m_manager = new MarkerManager(*this, m_window);
        // Docked only when the window is a QMainWindow; otherwise the manager stays a plain child
        // of the window.
        if (auto* mainWindow = qobject_cast<QMainWindow*>(m_window)) {
            mainWindow->addDockWidget(Qt::RightDockWidgetArea, m_manager);
        }
    }
    return m_manager;
}

void MarkerController::showMarker(const Marker& m) {
    m_runJavaScript(
        mapcommands::addPOI(m.id, m.name, m.lat, m.lng, m.content, m.iconName, m.minZoom, false, true, true));
}

void MarkerController::importMarkers(const QString& fileName) {
    MarkerImportDefaults defaults;
    defaults.iconFolder = iconFolder();
    defaults.defaultIconName = m_settings.text("DefaultIconName");
    defaults.defaultImageIndex = m_settings.intValue("MarkerImageIndex");
    defaults.minZoom = m_settings.intValue("MarkerMinZoom");
    int skipped = 0;
    try {
        // The count of placemarks without a usable position; an Error means nothing was imported
        // and the page is left alone.
        skipped = importMarkerFile(m_store, fileName, defaults);
    } catch (const Error& e) {
        m_prompts.showInformation(QString::fromUtf8(e.what()));
        return;
    }
    if (skipped > 0) {
        m_prompts.showInformation(QStringLiteral("%1 个地标没有可用的位置，未导入。").arg(skipped));
    }
    // The page's markers are all removed now and drawn again from the new store contents 800 ms
    // later.
    m_runJavaScript(mapcommands::deleteAllPOIMarkers());
    drawAllLater();
    emit markersChanged();
}

void MarkerController::deleteMarker(const Marker& marker) {
    erase(marker);
}

void MarkerController::deleteAllMarkers() {
    try {
        m_store.deleteAll();
    } catch (const Error& e) {
        m_prompts.showInformation(QString::fromUtf8(e.what()));
        return;
    }
    m_runJavaScript(mapcommands::deleteAllPOIMarkers());
    emit markersChanged();
}

void MarkerController::markerCompleted(const QString& id, double lat, double lng, const QString& name,
                                       const QString& content, const QString& iconName, int minZoom,
                                       bool isNew, bool labelVisible) {
    Marker marker;
    // A non-numeric id gives 0 here; for a new marker it is replaced below anyway.
    marker.id = id.toLongLong();
    marker.lat = lat;
    marker.lng = lng;
    marker.name = name;
    marker.content = content;
    marker.iconName = iconName;
    marker.minZoom = minZoom;
    marker.isNew = isNew;
    marker.labelVisible = labelVisible;
    if (isNew) {
        // The page's own id of a temporary marker may be anything; a stored one must be unique.
        marker.id = m_store.newMarkerId();
        if (marker.iconName.isEmpty()) {
            marker.iconName = m_settings.text("DefaultIconName");
        }
        marker.imageIndex = m_settings.intValue("MarkerImageIndex");
    } else {
        // The page does not report the icon position, so a stored marker keeps the one in the
        // store.
        marker.imageIndex = m_store.markerImageIndex(marker.id);
    }
    editor()->showMarker(marker, iconFolder(), m_isBaiduMap());
    // The automatic lookup runs only for new markers and only when the setting is on; asked is
    // false, so a failure is not shown.
    if (isNew && m_settings.boolValue("AddMarkerReverseGeo")) {
        lookUpRemark(marker, false);
    }
}

void MarkerController::lookUpRemark(const Marker& marker, bool asked) {
    // The address service takes GCJ-02; a marker on a Baidu map is in BD-09.
    const LatLng place =
        m_isBaiduMap() ? bdToGcj(LatLng{marker.lat, marker.lng}) : LatLng{marker.lat, marker.lng};
    // Built here on the GUI thread from the settings and the current hosts, then copied into the
    // worker lambda so it never reads them later.
    const PlaceServices services = PlaceServices::fromSettings(m_settings, m_hosts);
    // Shared pointers let the worker lambda write the answer and the finishing lambda read it
    // without either owning the controller.
    auto remark = std::make_shared<QString>();
    auto failure = std::make_shared<QString>();
    // The lookup holds copies only: the window may close while it runs, and its answer then with it.
    const auto lookup = [services, place, remark, failure](const BackgroundJob::Run& run) {
        try {
            *remark = lookUpMarkerRemark(services, place.lat, place.lng, run.cancelFlag());
        } catch (const Cancelled&) {
            // The window is closing.
        } catch (const std::exception& e) {
            // No key, no answer: the remark stays empty and the user may type one.
            *failure = QString::fromUtf8(e.what());
        }
    };
    // Only the id travels to the answer; the editor matches it against the marker it still shows.
    const std::int64_t id = marker.id;
    // The remark is emitted even when empty so the editor can re-enable "更新位置"; the failure text
    // is shown only when the user asked.
    m_lookups->start(lookup, [this, remark, failure, id, asked] {
        emit remarkLookedUp(id, *remark, asked);
        if (asked && !failure->isEmpty()) {
            // The user asked: say why nothing came ("…连接失败：…", or the missing key).
            m_prompts.showInformation(*failure);
        }
    });
}

Marker MarkerController::newMarker(const QString& name, const QString& remark, const LatLng& position) {
    Marker marker;
    marker.id = m_store.newMarkerId();
    // The name is trimmed before cutting, so "  Home  " becomes "Home"; the remark is cut but
    // keeps its spaces.
    marker.name = name.trimmed().left(kMarkerNameLength);
    marker.content = remark.left(kMarkerContentLength);
    marker.lat = position.lat;
    marker.lng = position.lng;
    marker.iconName = m_settings.text("DefaultIconName");
    marker.imageIndex = m_settings.intValue("MarkerImageIndex");
    marker.minZoom = m_settings.intValue("MarkerMinZoom");
    marker.labelVisible = true;
    return marker;
}

bool MarkerController::addMarkers(std::vector<Marker> markers) {
    try {
        m_store.addMarkers(markers);
    } catch (const Error& e) {
        m_prompts.showInformation(QString::fromUtf8(e.what()));
        return false;
    }
    emit markersChanged();
    return true;
}

void MarkerController::saveMarker(const Marker& marker) {
    Marker stored = marker;
    // The copy is marked stored, while the original keeps isNew for the page step below.
    stored.isNew = false;
    try {
        m_store.addMarker(stored);
        // These settings are written only after addMarker succeeded, and become the defaults of
        // the next new marker and of newMarker.
        m_settings.setText("DefaultIconName", stored.iconName);
        m_settings.setText("MarkerImageIndex", QString::number(stored.imageIndex));
        m_settings.setText("MarkerMinZoom", QString::number(stored.minZoom));
    } catch (const Error& e) {
        m_prompts.showInformation(QString::fromUtf8(e.what()));
        return;
    }
    // A new marker exists on the page only as a temporary marker, which is removed before the
    // stored one is drawn.
    if (marker.isNew) {
        m_runJavaScript(mapcommands::deleteTempPOIMarkers());
    }
    m_runJavaScript(mapcommands::addPOI(stored.id, stored.name, stored.lat, stored.lng, stored.content,
                                        stored.iconName, stored.minZoom, false, false, stored.labelVisible));
    emit markersChanged();
}

void MarkerController::erase(const Marker& marker) {
    try {
        m_store.deleteMarker(marker.id);
    } catch (const Error& e) {
        m_prompts.showInformation(QString::fromUtf8(e.what()));
        return;
    }
    // A new marker is known to the page only as a temporary marker, so it is removed that way; a
    // stored one is removed by its id.
    m_runJavaScript(marker.isNew ? mapcommands::deleteTempPOIMarkers()
                                 : mapcommands::deletePOIMarker(marker.id));
    emit markersChanged();
}

std::unique_ptr<MarkerStore> openMarkerStore(UserPrompts& prompts) {
    try {
        return std::make_unique<MarkerStore>(MarkerStore::defaultPath());
    } catch (const Error& e) {
        prompts.showInformation(
            QStringLiteral("无法打开标记库，本次运行中的标记不会保存：%1").arg(QString::fromUtf8(e.what())));
        // An empty path gives the store of this run, with nothing written to the damaged file.
        return std::make_unique<MarkerStore>(QString());
    }
}

void MarkerController::attachMenu(QMenu* menu, int fixedEntries) {
    m_menu = menu;
    m_fixedEntries = fixedEntries;
    rebuildMenu();
}

void MarkerController::rebuildMenu() {
    if (m_menu == nullptr) {
        return;
    }
    // The first m_fixedEntries actions stay; with 3 fixed entries and 10 actions, actions 3 to 9
    // are removed and deleted.
    const QList<QAction*> actions = m_menu->actions();
    for (qsizetype i = m_fixedEntries; i < actions.size(); ++i) {
        m_menu->removeAction(actions[i]);
        delete actions[i];
    }
    delete m_menuGroup;
    // A fresh group makes the new entries exclusive: checking one unchecks the one checked before.
    m_menuGroup = new QActionGroup(m_menu);
    std::vector<Marker> markers = m_store.markers();
    // Only the first kMenuMarkers (30) markers get an entry; with 45 stored, 15 are left out of
    // the menu.
    if (markers.size() > kMenuMarkers) {
        markers.resize(kMenuMarkers);
    }
    for (const Marker& m : markers) {
        QAction* action = m_menu->addAction(m.name);
        action->setCheckable(true);
        m_menuGroup->addAction(action);
        const std::int64_t id = m.id;
        // Captures the id, not the marker, so a click shows the marker as currently stored, and
        // does nothing if it has been deleted since.
        connect(action, &QAction::triggered, this, [this, id] {
            if (const std::optional<Marker> m = m_store.marker(id)) {
                m_runJavaScript(mapcommands::addPOI(m->id, m->name, m->lat, m->lng, m->content, m->iconName,
                                                    m->minZoom, false, true, m->labelVisible));
            }
        });
    }
}

}  // namespace korvane
