#pragma once
// The six settings of the GPS receiver's serial port, kept in the settings store
// (GPSPortName, GPSBaudRate, GPSDataBits, GPSStopBits, GPSParity, GPSFlowControl).
#include <QSerialPort>
#include <QString>
#include <QStringList>

namespace korvane {

class Settings;

struct SerialPortSettings {
    QString portName;  // "ttyUSB0", "COM3" or a full device path; empty: no receiver chosen
    int baudRate = 9600;
    int dataBits = 8;
    QString stopBits = QStringLiteral("1");
    QString parity = QStringLiteral("none");
    QString flowControl = QStringLiteral("none");

    // Unknown words read as the defaults above. Never throws.
    static SerialPortSettings load(const Settings& settings);
    void save(Settings& settings) const;

    // Sets the port's name and line settings (the port is not opened).
    void applyTo(QSerialPort& port) const;

    // The words and numbers the settings dialog offers.
    static QList<int> baudRates();
    static QList<int> dataBitChoices();
    static QStringList stopBitChoices();
    static QStringList parityChoices();
    static QStringList flowControlChoices();

    friend bool operator==(const SerialPortSettings&, const SerialPortSettings&) = default;
};

}  // namespace korvane
