#include "gps/gpx_waypoint.h"

#include <cmath>

namespace korvane {
namespace {

constexpr qint64 kMsecsPerDay = 24 * 60 * 60 * 1000;
const QDate kDayZero(1899, 12, 30);

}  // namespace

// Date and time of day are counted apart: a local clock's offset changed over the years (local
// mean time before 1900 in many zones), so a span of milliseconds across them is not a day count.
QDateTime wayPointDateTime(const Point4D& point) {
    const qint64 msecs = std::llround(point.dateTime * kMsecsPerDay);
    const qint64 days = msecs >= 0 ? msecs / kMsecsPerDay : -((-msecs + kMsecsPerDay - 1) / kMsecsPerDay);
    const int timeOfDay = static_cast<int>(msecs - days * kMsecsPerDay);
    return QDateTime(kDayZero.addDays(days), QTime::fromMSecsSinceStartOfDay(timeOfDay));
}

double toWayPointDateTime(const QDateTime& dateTime) {
    return static_cast<double>(kDayZero.daysTo(dateTime.date())) +
           static_cast<double>(dateTime.time().msecsSinceStartOfDay()) / kMsecsPerDay;
}

}  // namespace korvane
