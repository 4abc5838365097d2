#pragma once
// Cuts the bytes of a receiver into NMEA lines, however the port delivers them (one character
// per read or many lines at once), records every line and turns each GGA sentence into a fix.
#include <functional>
#include <memory>

#include <QByteArray>
#include <QString>

#include "gps/gpx_waypoint.h"
#include "gps/nmea_file.h"
#include "gps/nmea_recorder.h"

namespace korvane {

class NmeaStream {
public:
    // A line longer than this without a line end is dropped (a wrong baud rate or a device that
    // is no GPS receiver), so the buffer never holds more.
    static constexpr qsizetype kMaxLineBytes = 4096;

    using FixHandler = std::function<void(const GpxWaypoint&)>;
    using Logger = std::function<void(const QString&)>;

    // `onFix` gets one way point per GGA sentence, unreadable ones included (`sat`
    // GpxWaypoint::kUnreadable). `recorder` may be null (nothing recorded). `log` takes problems
    // (the daily log when empty); it is called once per dropped line and once per recording failure
    // until a block is recorded again.
    explicit NmeaStream(FixHandler onFix, std::unique_ptr<NmeaRecorder> recorder = nullptr, Logger log = {});

    // Takes the bytes of one read. Complete lines are recorded as one block and then their GGA
    // sentences handed to the fix handler, in order. Never throws (a throwing handler aside).
    void feed(const QByteArray& bytes);

    // Forgets a started line (the port was closed or reopened).
    void reset();

    qsizetype bufferedBytes() const { return m_buffer.size(); }

private:
    FixHandler m_onFix;
    std::unique_ptr<NmeaRecorder> m_recorder;
    Logger m_log;
    NmeaFile m_parser;
    QByteArray m_buffer;
    bool m_droppingLine = false;
    bool m_recordingFailed = false;
};

}  // namespace korvane
