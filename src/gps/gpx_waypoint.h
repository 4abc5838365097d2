#pragma once
// One position fix, laid out like a GPX 1.1 way point: a point in space and time plus the way
// point attributes a GGA sentence fills (fix quality, satellites, dilution, geoid height,
// differential correction).
#include <cstdint>

#include <QDateTime>
#include <QString>

namespace korvane {

// A link of a way point (GPX "link"); no sentence fills it.
struct GpxLink {
    QString href;
    QString text;
    QString ltype;
    bool filled = false;
};

// The base of every point.
struct Point4D {
    double latitude = 0.0;   // degrees, north positive
    double longitude = 0.0;  // degrees, east positive
    double altitude = 0.0;   // metres
    // Days since 30 December 1899; the fraction is the time of day. A GGA sentence carries no
    // date, so its fixes lie on day 0.
    double dateTime = 0.0;
    std::uint8_t level = 0;
    bool enabled = true;
};

struct GpxWaypoint : Point4D {
    // `sat` of a way point whose sentence could not be read.
    static constexpr std::uint8_t kUnreadable = 254;
    static constexpr std::uint8_t kUnknownSatellites = 255;

    double magvar = 0.0;
    double geoidheight = 0.0;
    QString name;
    QString cmt;
    QString desc;
    QString src;
    GpxLink link;
    QString sym;
    QString wtype;  // the GPX "type"
    QString fix;    // "none", "2d", "3d", "dgps", "pps" or empty
    std::uint8_t sat = kUnknownSatellites;
    double hdop = -1.0;
    double vdop = -1.0;
    double pdop = -1.0;
    double ageofdgpsdata = -1.0;
    std::int32_t dgpsid = -1;
    QString extensions;
};

// The way point's `dateTime` as a local date and time (30 December 1899 for a GGA fix).
QDateTime wayPointDateTime(const Point4D& point);
// `dateTime` as the days-since-1899 number of `Point4D`.
double toWayPointDateTime(const QDateTime& dateTime);

}  // namespace korvane
