#pragma once
// A GPS receiver on a serial (or USB-serial) port, read live: every line it sends is recorded,
// every GGA sentence becomes a fix.
#include <memory>

#include <QObject>
#include <QSerialPort>

#include "gps/gpx_waypoint.h"
#include "gps/nmea_stream.h"
#include "gps/serial_port_settings.h"

namespace korvane {

class GpsReceiver : public QObject {
    Q_OBJECT
public:
    // `recorder` may be null (nothing recorded). Lives on the thread that reads the port.
    explicit GpsReceiver(std::unique_ptr<NmeaRecorder> recorder, QObject* parent = nullptr);
    ~GpsReceiver() override;

    // Opens the port with `settings` (forgetting a started line); true when it is open. On false,
    // errorString() says why. Opening an open receiver reopens it with the new settings.
    bool start(const SerialPortSettings& settings);
    void stop();
    bool connected() const;
    QString errorString() const;

signals:
    // One per GGA sentence, unreadable ones included (`sat` GpxWaypoint::kUnreadable). Emitted on
    // the receiver's thread.
    void fixReceived(const korvane::GpxWaypoint& wpt);

private:
    void readPort();
    void onPortError(QSerialPort::SerialPortError error);

    QSerialPort m_port;
    NmeaStream m_stream;
};

}  // namespace korvane
