/*
 * Reads, writes and applies the serial port options of the GPS receiver. load() starts from a
 * default-constructed value and replaces a field only with a stored value it accepts. save()
 * writes every field as text. applyTo() turns the text choices into QSerialPort enums, falling
 * back to the first choice for text it does not know.
 */
#include "gps/serial_port_settings.h"

#include "config/settings.h"

namespace korvane {
namespace {

QString oneOf(const QString& word, const QStringList& choices, const QString& fallback) {
    // The match is exact and case-sensitive, so "Even" falls back.
    return choices.contains(word) ? word : fallback;
}

}  // namespace

SerialPortSettings SerialPortSettings::load(const Settings& settings) {
    SerialPortSettings result;
    result.portName = settings.text("GPSPortName").trimmed();
    const int baud = settings.intValue("GPSBaudRate");
    // Any positive rate is kept, not only those of baudRates(); zero or a negative value keeps the
    // default.
    if (baud > 0) {
        result.baudRate = baud;
    }
    const int bits = settings.intValue("GPSDataBits");
    // Only 5 to 8 are taken, matching the values of QSerialPort's Data5 to Data8 that applyTo
    // casts to.
    if (dataBitChoices().contains(bits)) {
        result.dataBits = bits;
    }
    result.stopBits = oneOf(settings.text("GPSStopBits"), stopBitChoices(), result.stopBits);
    result.parity = oneOf(settings.text("GPSParity"), parityChoices(), result.parity);
    result.flowControl = oneOf(settings.text("GPSFlowControl"), flowControlChoices(), result.flowControl);
    return result;
}

void SerialPortSettings::save(Settings& settings) const {
    settings.setText("GPSPortName", portName);
    // Numbers are saved as text, and load() reads them back with intValue.
    settings.setText("GPSBaudRate", QString::number(baudRate));
    settings.setText("GPSDataBits", QString::number(dataBits));
    settings.setText("GPSStopBits", stopBits);
    settings.setText("GPSParity", parity);
    settings.setText("GPSFlowControl", flowControl);
}

void SerialPortSettings::applyTo(QSerialPort& port) const {
    port.setPortName(portName);
    port.setBaudRate(baudRate);
    port.setDataBits(static_cast<QSerialPort::DataBits>(dataBits));
    port.setStopBits(stopBits == QLatin1String("2")     ? QSerialPort::TwoStop
                     : stopBits == QLatin1String("1.5") ? QSerialPort::OneAndHalfStop
                                                        : QSerialPort::OneStop);
    // The index into parityChoices() picks the enum at the same place in kParities, so "odd" is 2,
    // OddParity. "none" (0) and unknown text (-1) both give NoParity, so -1 never indexes the
    // table.
    const int parityIndex = static_cast<int>(parityChoices().indexOf(parity));
    constexpr QSerialPort::Parity kParities[] = {QSerialPort::NoParity, QSerialPort::EvenParity,
                                                 QSerialPort::OddParity, QSerialPort::MarkParity,
                                                 QSerialPort::SpaceParity};
    port.setParity(parityIndex > 0 ? kParities[parityIndex] : QSerialPort::NoParity);
    port.setFlowControl(flowControl == QLatin1String("hardware")   ? QSerialPort::HardwareControl
                        : flowControl == QLatin1String("software") ? QSerialPort::SoftwareControl
                                                                   : QSerialPort::NoFlowControl);
}

QList<int> SerialPortSettings::baudRates() {
    return {1200, 2400, 4800, 9600, 14400, 19200, 38400, 57600, 115200};
}
QList<int> SerialPortSettings::dataBitChoices() {
    return {5, 6, 7, 8};
}
QStringList SerialPortSettings::stopBitChoices() {
    return {QStringLiteral("1"), QStringLiteral("1.5"), QStringLiteral("2")};
}
QStringList SerialPortSettings::parityChoices() {
    return {QStringLiteral("none"), QStringLiteral("even"), QStringLiteral("odd"), QStringLiteral("mark"),
            QStringLiteral("space")};
}
QStringList SerialPortSettings::flowControlChoices() {
    return {QStringLiteral("none"), QStringLiteral("hardware"), QStringLiteral("software")};
}

}  // namespace korvane
