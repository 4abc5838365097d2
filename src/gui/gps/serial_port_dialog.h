#pragma once
// The "设置" dialog of the GPS receiver's serial port: port, baud rate, data bits, stop bits,
// parity and flow control.
#include <QDialog>
#include <QString>
#include <QStringList>

#include "gps/serial_port_settings.h"

class QComboBox;

namespace korvane {

// The pseudo-terminals in `folder` ("/dev/pts/3", ...), in number order: virtual serial ports
// (a GPS simulator, socat) live there and the system's port list does not name them.
QStringList pseudoTerminalPorts(const QString& folder = QStringLiteral("/dev/pts"));

class SerialPortDialog : public QDialog {
    Q_OBJECT
public:
    // Shows `current`; the ports offered are those of the system, the pseudo-terminals and the
    // current one (any device can be typed).
    explicit SerialPortDialog(const SerialPortSettings& current, QWidget* parent = nullptr);

    // What the rows show now.
    SerialPortSettings values() const;

    QComboBox* portBox() const { return m_port; }

private:
    QComboBox* m_port = nullptr;
    QComboBox* m_baud = nullptr;
    QComboBox* m_dataBits = nullptr;
    QComboBox* m_stopBits = nullptr;
    QComboBox* m_parity = nullptr;
    QComboBox* m_flowControl = nullptr;
};

}  // namespace korvane
