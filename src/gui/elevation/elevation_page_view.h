#pragma once
// The map page of the elevation window: our own page showing a road map at the saved view, where
// the user clicks and drags the route points. The page hands the points to the program, which
// computes route and elevations and sends the result back for the page to draw.
#include <QObject>
#include <QString>
#include <QWebEngineView>

#include "core/geo_types.h"
#include "core/map_source.h"
#include "gui/mapview/map_page_files.h"

class QWebChannel;
class QWebEngineProfile;

namespace korvane {

class ElevationWindow;
class Settings;

// The road map the page shows while `shown` is on the main map: `shown` itself when it is a road
// map drawn in GCJ-02 (the datum of the route samples), else the first such road map of its menu
// group, else the Google road map (also for the Baidu family, whose maps use their own page).
MapType elevationMapType(MapType shown);

// "lat,lng;lat,lng;..." as the page sends its route points; pairs that do not read as two
// numbers are left out. Never throws.
LatLngList parseRoutePoints(const QString& text);

// The object the page calls, published as "host".
class ElevationPageHost : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Called by the page.
    Q_INVOKABLE void routeRequestEvent(const QString& points, const QString& mode, int samples);
    Q_INVOKABLE void plotElevationEvent(const QString& results);

signals:
    void routeRequested(const korvane::LatLngList& points, const QString& mode, int samples);
    void elevationPlotted(const QString& results);
};

class ElevationPageView : public QWebEngineView {
    Q_OBJECT
public:
    // `settings` must outlive the view. `pageFolder`: a folder of the view's own, where the page
    // files are unpacked (and deleted with the view).
    ElevationPageView(Settings& settings, const SourceTemplates& sources, const QString& pageFolder,
                      QWidget* parent = nullptr);
    ~ElevationPageView() override;

    ElevationPageHost* host() const { return m_host; }

    // Unpacks the page files and loads the page with the road map for `shown` (elevationMapType)
    // at the saved view (Latitude, Longitude, ZoomLevel). Never throws; a page that cannot be
    // unpacked reports pageLoaded(false).
    void loadPage(MapType shown);

signals:
    void pageLoaded(bool ok);

private:
    Settings& m_settings;
    SourceTemplates m_sources;
    MapPageFiles m_files;
    QWebEngineProfile* m_profile = nullptr;
    ElevationPageHost* m_host = nullptr;
};

// Gives `window` its map page: a new view in `pageFolder` showing the road map for `shown`. The
// window's calls go to the page, the page's route requests and results to the window. The page
// starts without a route: the user clicks its points (an area drawn on the main map is no route,
// and asking for one at once would only fail).
ElevationPageView* attachElevationPage(ElevationWindow& window, Settings& settings,
                                       const SourceTemplates& sources, const QString& pageFolder,
                                       MapType shown);

}  // namespace korvane
