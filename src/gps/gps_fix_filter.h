#pragma once
// Which fixes of a live receiver reach the map, and where: fixes without a position yet and
// fixes that follow the last drawn one too closely are dropped, the rest are converted to the
// datum of the shown map.
#include <functional>
#include <optional>

#include <QDateTime>

#include "core/map_source.h"
#include "gps/gpx_waypoint.h"

namespace korvane {

// A fix to draw: the position in the datum of the map it is drawn on.
struct NavigationFix {
    double latitude = 0.0;
    double longitude = 0.0;
    int satellites = 0;
    double altitude = 0.0;
    QDateTime time;  // local time
};

// Maps whose tiles are drawn in WGS-84 as far as the navigation marker is concerned: a fix is
// drawn on them unconverted.
bool drawsFixesUnconverted(MapType type);

class GpsFixFilter {
public:
    using Clock = std::function<QDateTime()>;

    // Fixes closer than this to the last drawn one are dropped.
    static constexpr qint64 kMinSecondsApart = 9;
    // A fix this close to 0 in latitude or longitude has no position yet.
    static constexpr double kMinAbsDegrees = 5.0;

    // `clock` gives the current local time (the system clock when empty).
    explicit GpsFixFilter(Clock clock = {});

    // What to draw for `wpt` on a map of `type`, or nothing. Never throws. A receiver's fix
    // carries no date, so it is stamped with the local time of its arrival.
    std::optional<NavigationFix> accept(const GpxWaypoint& wpt, MapType type);

    // The time of the last drawn fix, if any. Survives a stop and a start of the receiver.
    const std::optional<QDateTime>& lastDrawn() const { return m_lastDrawn; }

private:
    Clock m_clock;
    std::optional<QDateTime> m_lastDrawn;
};

}  // namespace korvane
