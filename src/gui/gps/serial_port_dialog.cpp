/*
 * Builds the serial port settings dialog from a SerialPortSettings and reads settings back from
 * it. The port box lists the system's ports, the numbered pseudo-terminals and the stored name.
 * The other rows are combo boxes made by two helpers that always select a row for the stored
 * value. values() turns the rows into settings and falls back to the default baud rate when the
 * typed one is not a positive number.
 */
#include "gui/gps/serial_port_dialog.h"

#include <algorithm>
#include <utility>
#include <vector>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFormLayout>
#include <QIntValidator>
#include <QPushButton>
#include <QSerialPortInfo>
#include <QVBoxLayout>

namespace korvane {
namespace {

// The stored word of each choice as the dialog shows it.
QComboBox* choiceBox(const QStringList& words, const QStringList& shown, const QString& current,
                     const char* name, QWidget* parent) {
    // Each item shows shown[i], or the stored word itself when `shown` has no entry i (the stop
    // bits pass none), and carries the stored word as its data.
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    for (qsizetype i = 0; i < words.size(); ++i) {
        box->addItem(shown.value(i, words[i]), words[i]);
    }
    // A stored word missing from the list gives findData -1, so the first choice is selected
    // instead.
    box->setCurrentIndex(std::max(0, box->findData(current)));
    return box;
}

QComboBox* numberBox(const QList<int>& numbers, int current, const char* name, QWidget* parent) {
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    for (int n : numbers) {
        box->addItem(QString::number(n), n);
    }
    // A stored number outside the list, such as a typed baud rate of 250000, is added as an item
    // of its own so it can stay selected.
    if (box->findData(current) < 0) {
        box->addItem(QString::number(current), current);
    }
    box->setCurrentIndex(box->findData(current));
    return box;
}

}  // namespace

QStringList pseudoTerminalPorts(const QString& folder) {
    std::vector<std::pair<int, QString>> found;
    const QDir dir(folder);
    // Keeps only names that are a non-negative number, so an entry like ptmx is left out; a folder
    // that does not exist gives no entries and an empty list.
    for (const QString& name : dir.entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot)) {
        bool isNumber = false;
        const int number = name.toInt(&isNumber);
        if (isNumber && number >= 0) {
            found.emplace_back(number, dir.filePath(name));
        }
    }
    // Sorted by number, not by text, so /dev/pts/10 comes after /dev/pts/9.
    std::sort(found.begin(), found.end());
    QStringList ports;
    for (const auto& entry : found) {
        ports << entry.second;
    }
    return ports;
}

SerialPortDialog::SerialPortDialog(const SerialPortSettings& current, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("设置"));
    setObjectName("SerialPortDialog");

    m_port = new QComboBox(this);
    m_port->setObjectName("cbPort");
    m_port->setEditable(true);  // a device the system does not list (a virtual port) can be typed
    m_port->setMinimumWidth(220);
    // System ports are stored by their short name, with the description as tooltip, or the device
    // path when there is no description.
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        const QString detail = info.description().isEmpty() ? info.systemLocation() : info.description();
        m_port->addItem(info.portName(), info.portName());
        m_port->setItemData(m_port->count() - 1, detail, Qt::ToolTipRole);
    }
    for (const QString& port : pseudoTerminalPorts()) {
        // Pseudo-terminals are full paths, and each is skipped when the same text is already
        // listed.
        if (m_port->findText(port) < 0) {
            m_port->addItem(port, port);
            m_port->setItemData(m_port->count() - 1, QStringLiteral("虚拟串口（伪终端）"), Qt::ToolTipRole);
        }
    }
    // A stored port that is neither empty nor listed is added so it can be shown.
    if (!current.portName.isEmpty() && m_port->findText(current.portName) < 0) {
        m_port->addItem(current.portName, current.portName);
    }
    // On the editable box this sets the edit text even when no item matches.
    m_port->setCurrentText(current.portName);

    m_baud = numberBox(SerialPortSettings::baudRates(), current.baudRate, "cbBaudRate", this);
    m_baud->setEditable(true);
    // Typed baud rates are limited to whole numbers from 1 to 4000000.
    m_baud->setValidator(new QIntValidator(1, 4000000, m_baud));
    m_dataBits = numberBox(SerialPortSettings::dataBitChoices(), current.dataBits, "cbDataBits", this);
    m_stopBits = choiceBox(SerialPortSettings::stopBitChoices(), {}, current.stopBits, "cbStopBits", this);
    m_parity = choiceBox(SerialPortSettings::parityChoices(),
                         {QStringLiteral("无"), QStringLiteral("偶校验"), QStringLiteral("奇校验"),
                          QStringLiteral("标记"), QStringLiteral("空格")},
                         current.parity, "cbParity", this);
    m_flowControl = choiceBox(SerialPortSettings::flowControlChoices(),
                              {QStringLiteral("无"), QStringLiteral("硬件"), QStringLiteral("软件")},
                              current.flowControl, "cbFlowControl", this);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("端口"), m_port);
    form->addRow(QStringLiteral("波特率"), m_baud);
    form->addRow(QStringLiteral("数据位"), m_dataBits);
    form->addRow(QStringLiteral("停止位"), m_stopBits);
    form->addRow(QStringLiteral("奇偶性"), m_parity);
    form->addRow(QStringLiteral("流控制"), m_flowControl);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
    ok->setObjectName("btnOK");
    ok->setDefault(true);
    buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole)->setObjectName("btnCancel");
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

SerialPortSettings SerialPortDialog::values() const {
    SerialPortSettings result;
    result.portName = m_port->currentText().trimmed();
    const int baud = m_baud->currentText().toInt();
    // Text that does not parse or is not positive keeps the default baud rate of
    // SerialPortSettings.
    result.baudRate = baud > 0 ? baud : result.baudRate;
    result.dataBits = m_dataBits->currentData().toInt();
    result.stopBits = m_stopBits->currentData().toString();
    result.parity = m_parity->currentData().toString();
    result.flowControl = m_flowControl->currentData().toString();
    return result;
}

}  // namespace korvane
