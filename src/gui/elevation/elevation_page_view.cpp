/*
 * Sets up the elevation window's web map page and the bridge that carries route points and results
 * between the page and the program. elevationMapType picks the road map the page opens with,
 * parseRoutePoints turns the page's point text into coordinates, and ElevationPageHost turns the
 * page's calls into signals. ElevationPageView owns its profile and page files; each loadPage
 * replaces the page's configuration script and then loads the page. attachElevationPage wires a
 * new view to the window: scripts go from the window to the page, and route requests, results and
 * the loaded state come back.
 */
#include "gui/elevation/elevation_page_view.h"
#include "gui/mapview/hosted_page.h"

#include <QFile>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

#include "config/settings.h"
#include "gui/mapview/map_host.h"
#include "gui/mapview/map_view.h"
#include "gui/mapview/page_settings_script.h"
#include "gui/elevation/elevation_window.h"

namespace korvane {
namespace {

constexpr char kPageConfigScript[] = "korvane-elevation-config";

bool isGcjRoadMap(const MapSource& source) {
    // The ordinal check keeps to map types below kPageMapTypeCount, the types the page can show.
    return ordinal(source.type) < kPageMapTypeCount && source.kind == "road" && source.datum == Datum::Gcj02;
}

}  // namespace

MapType elevationMapType(MapType shown) {
    const MapSource& current = mapSource(shown);
    if (isGcjRoadMap(current)) {
        return shown;
    }
    // Baidu maps skip the search of their menu group and fall through to the Google road map.
    if (!isBaiduMap(shown)) {
        for (const MapSource& source : mapSources()) {
            if (source.menuGroup == current.menuGroup && isGcjRoadMap(source)) {
                return source.type;
            }
        }
    }
    return MapType::GoogleRoadMap;
}

LatLngList parseRoutePoints(const QString& text) {
    LatLngList points;
    for (const QString& pair : text.split(';', Qt::SkipEmptyParts)) {
        // Example: "31.2,121.5;x,1;1,2,3" yields only (31.2, 121.5). "x,1" fails the latitude
        // read, and "1,2,3" has three fields. fields.value returns an empty string for a missing
        // field, so a short pair fails the read instead of indexing past the list.
        const QStringList fields = pair.split(',');
        bool latOk = false;
        bool lngOk = false;
        const double lat = fields.value(0).toDouble(&latOk);
        const double lng = fields.value(1).toDouble(&lngOk);
        if (fields.size() == 2 && latOk && lngOk) {
            points.push_back({lat, lng});
        }
    }
    return points;
}

void ElevationPageHost::routeRequestEvent(const QString& points, const QString& mode, int samples) {
    emit routeRequested(parseRoutePoints(points), mode, samples);
}

void ElevationPageHost::plotElevationEvent(const QString& results) {
    emit elevationPlotted(results);
}

ElevationPageView::ElevationPageView(Settings& settings, const SourceTemplates& sources,
                                     const QString& pageFolder, QWidget* parent)
    : QWebEngineView(parent), m_settings(settings), m_sources(sources), m_files(pageFolder) {
    // A profile of its own that keeps nothing on disk: the page shows a few tiles only.
    m_profile = new QWebEngineProfile;
    m_profile->setHttpUserAgent(kBrowserUserAgent);
    m_host = new ElevationPageHost(this);
    installHostedPage(*this, m_profile, m_host, m_settings);
    // The page never sees right clicks.
    setContextMenuPolicy(Qt::NoContextMenu);
    setAcceptDrops(false);
    // loadFinished(bool) is forwarded unchanged as pageLoaded.
    connect(this, &QWebEngineView::loadFinished, this, &ElevationPageView::pageLoaded);
}

ElevationPageView::~ElevationPageView() {
    m_files.deleteMapApiFile(true);
    // The page must go before its profile.
    delete page();
    // The profile was created without a parent, so it is deleted by hand, after the page.
    delete m_profile;
}

void ElevationPageView::loadPage(MapType shown) {
    // When the files cannot be unpacked, the failure is reported through the same signal a
    // finished load uses, and nothing is loaded.
    if (!m_files.initMaps() || !QFile::exists(m_files.elevationPageFile())) {
        emit pageLoaded(false);
        return;
    }
    QJsonObject settings;
    try {
        settings = googlePageSettings(m_settings);
    } catch (const std::exception&) {
        // The page's own defaults stand in for settings that cannot be read.
    }
    // The settings read, or the empty object when reading threw, get the chosen road map as the
    // page's starting map type.
    settings.insert("DEFAULT_MAPTYPE_INDEX", ordinal(elevationMapType(shown)));
    // Route points are clicked on the live map: downloaded tiles and the grid stay on the main map.
    settings.insert("offlineMode", false);
    settings.insert("showCoordGrid", false);
    const QJsonObject config{{"settings", settings}, {"sources", pageSourceOverrides(m_sources)}};

    QWebEngineScriptCollection& scripts = page()->scripts();
    // Scripts are found and removed by name, so repeated loadPage calls leave only the newest
    // configuration. DocumentCreation injection runs it before the page's own scripts.
    for (const QWebEngineScript& old : scripts.find(kPageConfigScript)) {
        scripts.remove(old);
    }
    QWebEngineScript script;
    script.setName(kPageConfigScript);
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setSourceCode(pageConfigScript(config));
    scripts.insert(script);
    load(QUrl::fromLocalFile(m_files.elevationPageFile()));
}

ElevationPageView* attachElevationPage(ElevationWindow& window, Settings& settings,
                                       const SourceTemplates& sources, const QString& pageFolder,
                                       MapType shown) {
    auto* view = new ElevationPageView(settings, sources, pageFolder);
    // The window's scripts run in the page without waiting for a result. The view has no parent
    // until setMapPage inserts it into the window's splitter.
    window.setMapPage(view, [view](const QString& code) { view->page()->runJavaScript(code); });
    QObject::connect(view->host(), &ElevationPageHost::routeRequested, &window,
                     &ElevationWindow::requestRoute);
    QObject::connect(view->host(), &ElevationPageHost::elevationPlotted, &window,
                     &ElevationWindow::plotElevation);
    // The current sample count and travel mode go to the page only after it has loaded
    // successfully, so a failed load sends nothing.
    QObject::connect(view, &ElevationPageView::pageLoaded, &window, [&window](bool ok) {
        if (ok) {
            window.sendRouteOptions();
        }
    });
    view->loadPage(shown);
    return view;
}

}  // namespace korvane
