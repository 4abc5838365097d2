#pragma once
// The "路线和高程提取" window: the elevation profile of a route through points on the map, as a
// list and a chart, saved as a spreadsheet or a KML line.

#include <functional>
#include <vector>

#include <QMainWindow>

#include "core/datum.h"
#include "core/geo_types.h"
#include "export/elevation_profile.h"
#include "services/service_hosts.h"

class QChart;
class QComboBox;
class QLabel;
class QSpinBox;
class QTreeWidget;

namespace korvane {

class BackgroundJob;
class ElevationChartView;
class Settings;
class UserPrompts;

class ElevationWindow : public QMainWindow {
    Q_OBJECT
public:
    using RoutePoints = std::function<LatLngList()>;
    using PageScript = std::function<void(const QString&)>;
    // `settings` and `prompts` must outlive the window; `routePoints` gives the points the
    // route passes through (in the map's GCJ-02 datum) while the window has no map page. With
    // one, the route is the points the user clicks on it: the page starts without a route.
    ElevationWindow(Settings& settings, UserPrompts& prompts, ServiceHosts hosts, RoutePoints routePoints,
                    QWidget* parent = nullptr);
    // Waits for a request still running (its time-outs bound the wait).
    ~ElevationWindow() override;

    QSpinBox* samplesBox() const { return m_samples; }
    QComboBox* travelModeBox() const { return m_travelMode; }
    QLabel* lengthLabel() const { return m_length; }
    QTreeWidget* list() const { return m_list; }
    QChart* chart() const { return m_chart; }
    ElevationChartView* chartView() const { return m_chartView; }
    // The window's one-line note below the list and the map: how to start a route, or why no
    // route can be computed (a missing service key), said once instead of a box per request.
    QLabel* noticeLabel() const { return m_notice; }

    // Shows `view` above the chart; `runScript` runs script text in it. From then on the page
    // holds the route: sample count and travel mode go to it, and its route requests come in
    // through requestRoute.
    void setMapPage(QWidget* view, PageScript runScript);
    // Sends the sample count and the travel mode to the page: a (re)loaded page starts from
    // its own defaults, and what was chosen while it loaded never reached it.
    void sendRouteOptions();
    const std::vector<ElevationSample>& samples() const { return m_result; }

    // Asks the services for the profile of the current route points on a thread of its own;
    // profileFinished tells when the answer was plotted (or why there is none). A failure is shown
    // in a message box, except a missing GoogleMapsKey: that is said in the notice line, and
    // nothing is asked of the services without it.
    void computeProfile();
    // The same for the route points of the map page, the travel mode word and sample count it
    // sent; the answer goes to the page, which draws it and hands it back to plotElevation.
    void requestRoute(const LatLngList& points, const QString& mode, int samples);
    // Shows a result text "L|lat,lng,ele,...".
    void plotElevation(const QString& text);
    // Writes the samples to `fileName`: ".kml" a KML line, anything else a spreadsheet. Throws
    // what the writers throw (FileWriteError naming the file).
    void saveTo(const QString& fileName, Datum datum) const;

signals:
    // `error` is the text shown to the user, empty on success.
    void profileFinished(const QString& error);

private:
    void buildMenus();
    void startProfile(const LatLngList& points, const QString& mode, int samples);
    void sendToPage(const QString& code);
    void pointAtSelectedRow();
    void deleteRoute();
    void save();
    void copyPositions();
    void onProfileText(const QString& text, const QString& error, bool keyMissing);
    void finishProfile(const QString& error, bool keyMissing);

    Settings& m_settings;
    UserPrompts& m_prompts;
    ServiceHosts m_hosts;
    RoutePoints m_routePoints;
    QSpinBox* m_samples = nullptr;
    QComboBox* m_travelMode = nullptr;
    QLabel* m_length = nullptr;
    QLabel* m_notice = nullptr;
    QTreeWidget* m_list = nullptr;
    QChart* m_chart = nullptr;
    ElevationChartView* m_chartView = nullptr;
    QWidget* m_right = nullptr;
    PageScript m_runScript;
    std::vector<ElevationSample> m_result;
    std::vector<int> m_chartOrder;        // the sample of each chart point
    BackgroundJob* m_profiles = nullptr;  // the route and elevation requests
};

}  // namespace korvane
