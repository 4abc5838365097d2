#pragma once
// The "路线和高程提取" window: the elevation profile of a route through points on the map, as a
// list and a chart, saved as a spreadsheet or a KML line.

#include <functional>
#include <thread>
#include <vector>

#include <QMainWindow>

#include "core/geo_types.h"
#include "core/image_type.h"
#include "export/elevation_profile.h"
#include "places/service_hosts.h"

class QChart;
class QChartView;
class QComboBox;
class QLabel;
class QSpinBox;
class QTreeWidget;

namespace korvane {

class Settings;
class UserPrompts;

class ElevationWindow : public QMainWindow {
    Q_OBJECT
public:
    using RoutePoints = std::function<LatLngList()>;
    // `settings` and `prompts` must outlive the window; `routePoints` gives the points the
    // route passes through (in the map's GCJ-02 datum).
    ElevationWindow(Settings& settings, UserPrompts& prompts, ServiceHosts hosts, RoutePoints routePoints,
                    QWidget* parent = nullptr);
    // Waits for a request still running (its time-outs bound the wait).
    ~ElevationWindow() override;

    QSpinBox* samplesBox() const { return m_samples; }
    QComboBox* travelModeBox() const { return m_travelMode; }
    QLabel* lengthLabel() const { return m_length; }
    QTreeWidget* list() const { return m_list; }
    QChart* chart() const { return m_chart; }
    const std::vector<ElevationSample>& samples() const { return m_result; }

    // Asks the services for the profile of the current route points on a thread of its own;
    // profileFinished tells when the answer was plotted (or why there is none).
    void computeProfile();
    // Shows a result text "L|lat,lng,ele,...".
    void plotElevation(const QString& text);
    // Writes the samples to `fileName`: ".kml" a KML line, anything else a spreadsheet. Throws
    // what the writers throw (FileWriteError naming the file).
    void saveTo(const QString& fileName, CoordType type) const;

signals:
    // `error` is the text shown to the user, empty on success.
    void profileFinished(const QString& error);

private:
    void buildMenus();
    void save();
    void copyPositions();
    void onProfileText(int runId, const QString& text, const QString& error);

    Settings& m_settings;
    UserPrompts& m_prompts;
    ServiceHosts m_hosts;
    RoutePoints m_routePoints;
    QSpinBox* m_samples = nullptr;
    QComboBox* m_travelMode = nullptr;
    QLabel* m_length = nullptr;
    QTreeWidget* m_list = nullptr;
    QChart* m_chart = nullptr;
    QChartView* m_chartView = nullptr;
    std::vector<ElevationSample> m_result;
    std::thread m_worker;
    int m_runId = 0;
};

}  // namespace korvane
