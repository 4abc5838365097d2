#pragma once
// NMEA 0183 sentences into way points: the GGA sentence ("$GPGGA" from GPS receivers, "$GNGGA"
// from receivers that combine several satellite systems) gives one position fix.
#include <QString>
#include <QStringList>

#include "gps/gpx_waypoint.h"

namespace korvane {

// True when `sentence` is a GGA sentence of either talker ("$GPGGA" or "$GNGGA" somewhere in it).
bool isGgaSentence(const QString& sentence);

// False only when the sentence carries a checksum ("*" and two hexadecimal digits after the last
// field) that is malformed or differs from the exclusive-or of the characters between "$" and "*".
// A sentence without a checksum passes: the format makes it optional.
bool nmeaChecksumAccepts(const QString& sentence);

// The GGA parser. Numbers are read with "." as the decimal separator whatever the user's
// locale. Not thread-safe (it keeps a log); one parser per thread.
class NmeaFile {
public:
    // Fills `wpt` from one GGA sentence. Never throws. A sentence that cannot be read (no fields,
    // another sentence type, a wrong checksum) sets `sat` to GpxWaypoint::kUnreadable and leaves
    // the other fields as far as they were filled. A sentence without a hemisphere (no fix yet)
    // ends after the time: position and the rest keep the values they had.
    void gpggaToGpxWpt(const QString& sentence, GpxWaypoint& wpt) noexcept;

    // Why sentences were not read, oldest first (at most the last 100).
    const QStringList& log() const { return m_log; }

private:
    void addLog(const QString& text);

    QStringList m_log;
};

}  // namespace korvane
