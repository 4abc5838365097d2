/*
 * Formats decoded GGA fixes as comma-separated lines and counts the waypoints marked unreadable
 * instead of printing them. The printer is called once per waypoint, and report() then prints the
 * count once at the end.
 */
#include "cli/fix_printer.h"

#include <cstdio>

namespace korvane::cli {

const char* const kFixLine =
    "  Each fix: time,lat,lng,alt,sat,fix (time of day HH:mm:ss.zzz, degrees with six\n"
    "  decimals, metres). GGA sentences without a position or with a wrong checksum\n"
    "  are skipped and counted on stderr.\n";

void FixPrinter::operator()(const GpxWaypoint& wpt) {
    // The kUnreadable marker in the sat field flags a sentence that could not be read. Such a
    // waypoint only adds to the count.
    if (wpt.sat == GpxWaypoint::kUnreadable) {
        ++m_unreadable;
        return;
    }
    char position[96];
    std::snprintf(position, sizeof position, "%.6f,%.6f,%.2f", wpt.latitude, wpt.longitude, wpt.altitude);
    m_out << wayPointDateTime(wpt).time().toString(QStringLiteral("HH:mm:ss.zzz")).toStdString() << ','
          << position << ',' << static_cast<int>(wpt.sat) << ',' << wpt.fix.toStdString() << '\n';
    // Flushing after every line makes each fix appear as soon as it is decoded, even when the
    // output is a pipe.
    m_out.flush();
}

void FixPrinter::report(std::ostream& err) const {
    if (m_unreadable > 0) {
        err << m_unreadable << " GGA sentence(s) could not be read\n";
    }
}

}  // namespace korvane::cli
