#pragma once

// The current-place bar over the map: the administrative path of the map centre, looked up on a
// thread of its own whenever the centre enters another cell of 0.01°, no sooner than 1.8 s after
// the previous lookup finished. It also keeps LastNodeText, the region the user looks at.

#include <QDateTime>
#include <QLabel>
#include <QTimer>

#include "services/service_hosts.h"

namespace korvane {

class BackgroundJob;
class MapView;
class Settings;

class CurrentPlaceBar : public QLabel {
    Q_OBJECT
public:
    // Lies over `map` (its parent), in its top right corner.
    CurrentPlaceBar(Settings& settings, MapView& map, ServiceHosts hosts);
    ~CurrentPlaceBar() override;

    // Looks up the place of a centre (GCJ-02) now, when the bar is switched on; hides it otherwise.
    void queryPlace(double lat, double lng);
    // Whether the bar is wanted ("显示当前位置", ShowCurrentLocationBar).
    void setEnabledByUser(bool on);
    // Whether a lookup is due (the centre entered another cell) or running.
    bool lookupPending() const { return m_timer.isActive() || m_busy; }

signals:
    // A lookup finished with this path (possibly empty); emitted on the user-interface thread.
    void placeFound(const QString& path);

private:
    void onCenterChanged(double lat, double lng);
    void onTick();
    void onPath(const QString& path);

    Settings& m_settings;
    MapView& m_map;
    ServiceHosts m_hosts;
    QTimer m_timer;
    double m_lat = 0;
    double m_lng = 0;
    int m_zoom = 4;
    QDateTime m_queryTime;  // the end of the last lookup
    bool m_busy = false;
    // Runs the lookups; one in progress is cancelled and left to end on its own when the bar goes.
    BackgroundJob* m_lookup = nullptr;
};

}  // namespace korvane
