#pragma once
// The fix lines of the nmea and gps commands.
#include <ostream>

#include "gps/gpx_waypoint.h"

namespace korvane::cli {

// The help text that describes a fix line.
extern const char* const kFixLine;

// Prints one line per readable GGA fix, "time,lat,lng,alt,sat,fix", and counts the unreadable ones.
class FixPrinter {
public:
    explicit FixPrinter(std::ostream& out) : m_out(out) {}

    void operator()(const GpxWaypoint& wpt);
    // Tells how many sentences could not be read, if any.
    void report(std::ostream& err) const;

private:
    std::ostream& m_out;
    long m_unreadable = 0;
};

}  // namespace korvane::cli
