/*
 * Turns live receiver way points into fixes to draw. accept() stamps each fix with a mended
 * arrival time from the injected clock, then drops it for a near-zero position, for being too
 * close to the last drawn fix, or for a map isBaiduMap accepts. A kept fix is converted unless its
 * map is in kUnconvertedMaps, and only a returned fix moves m_lastDrawn.
 */
#include "gps/gps_fix_filter.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "core/datum.h"

namespace korvane {
namespace {

constexpr qint64 kSecondsPerHour = 60 * 60;
constexpr qint64 kSecondsPerDay = 24 * kSecondsPerHour;
// A receiver that sends UTC where the local time is eight hours ahead (China).
constexpr qint64 kUtcOffsetHours = 8;

constexpr std::array kUnconvertedMaps = {
    MapType::GoogleSatellite_EN, MapType::YahooSatellite, MapType::BingRoadMap,  MapType::BingRoadMap_TW,
    MapType::BingSatellite,      MapType::BingHybrid,     MapType::TDTRoadMap,   MapType::TDTSatellite,
    MapType::TDTHybrid,          MapType::TDTTerrain,     MapType::BaiduRoadMap, MapType::BaiduSatellite,
    MapType::BaiduHybrid,        MapType::Baidu3D,
};

// The fix time, mended where the receiver's clock cannot be meant literally.
QDateTime arrivalTime(const QDateTime& fixTime, const QDateTime& now) {
    QDateTime time = fixTime;
    const qint64 seconds = time.secsTo(now);
    // Exactly eight whole hours apart in either direction (28800 seconds, not 28801) is taken as a
    // UTC clock and replaced by the arrival time.
    if (std::llabs(seconds / kSecondsPerHour) == kUtcOffsetHours && seconds % kSecondsPerHour == 0) {
        time = now;
    }
    // A time more than a day off, such as a GGA fix on day 0 in 1899, also takes the arrival time.
    if (std::llabs(time.secsTo(now)) > kSecondsPerDay) {
        time = now;
    }
    return time;
}

}  // namespace

bool drawsFixesUnconverted(MapType type) {
    return std::find(kUnconvertedMaps.begin(), kUnconvertedMaps.end(), type) != kUnconvertedMaps.end();
}

GpsFixFilter::GpsFixFilter(Clock clock) : m_clock(std::move(clock)) {
    if (!m_clock) {
        m_clock = [] { return QDateTime::currentDateTime(); };
    }
}

std::optional<NavigationFix> GpsFixFilter::accept(const GpxWaypoint& wpt, MapType type) {
    const QDateTime time = arrivalTime(wayPointDateTime(wpt), m_clock());
    if (std::abs(wpt.latitude) < kMinAbsDegrees || std::abs(wpt.longitude) < kMinAbsDegrees) {
        return std::nullopt;
    }
    // Spacing uses the absolute difference: with the last drawn fix at 12:00:00, a fix at 12:00:08
    // is dropped and one at 12:00:09 is drawn.
    if (m_lastDrawn && std::llabs(m_lastDrawn->secsTo(time)) < kMinSecondsApart) {
        return std::nullopt;
    }
    if (isBaiduMap(type)) {
        return std::nullopt;
    }
    const LatLng position = drawsFixesUnconverted(type) ? LatLng{wpt.latitude, wpt.longitude}
                                                        : wgsToGcj(wpt.latitude, wpt.longitude);
    m_lastDrawn = time;
    return NavigationFix{position.lat, position.lng, wpt.sat, wpt.altitude, time};
}

}  // namespace korvane
