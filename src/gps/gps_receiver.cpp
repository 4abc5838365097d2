#include "gps/gps_receiver.h"

#include "config/download_log.h"
#include "core/error.h"

namespace korvane {

GpsReceiver::GpsReceiver(std::unique_ptr<NmeaRecorder> recorder, QObject* parent)
    : QObject(parent),
      m_stream([this](const GpxWaypoint& wpt) { emit fixReceived(wpt); }, std::move(recorder)) {
    connect(&m_port, &QSerialPort::readyRead, this, &GpsReceiver::readPort);
    connect(&m_port, &QSerialPort::errorOccurred, this, &GpsReceiver::onPortError);
}

GpsReceiver::~GpsReceiver() {
    m_port.disconnect(this);
    m_port.close();
}

bool GpsReceiver::start(const SerialPortSettings& settings) {
    stop();
    settings.applyTo(m_port);
    return m_port.open(QIODevice::ReadOnly);
}

void GpsReceiver::stop() {
    m_port.close();
    m_stream.reset();
}

bool GpsReceiver::connected() const {
    return m_port.isOpen();
}

QString GpsReceiver::errorString() const {
    return m_port.errorString();
}

void GpsReceiver::readPort() {
    m_stream.feed(m_port.readAll());
}

void GpsReceiver::onPortError(QSerialPort::SerialPortError error) {
    if (error == QSerialPort::NoError) {
        return;
    }
    try {
        appendLogLine(QStringLiteral("ComPortException:") + m_port.errorString());
    } catch (const Error&) {
        // The log cannot be written either; the receiver goes on without it.
    }
    // The device is gone (unplugged): what was started of a line will never end.
    if (error == QSerialPort::ResourceError) {
        stop();
    }
}

}  // namespace korvane
