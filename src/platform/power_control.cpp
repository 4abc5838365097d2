/*
 * Asks systemd-logind on a D-Bus connection to power off, blocking for up to the configured
 * time-out. A readable reason for any failure is kept in m_error, which each call clears first.
 */
#include "platform/power_control.h"

#include <QDBusMessage>

namespace korvane {
namespace {

constexpr const char* kLogindService = "org.freedesktop.login1";
constexpr const char* kLogindPath = "/org/freedesktop/login1";
constexpr const char* kLogindManager = "org.freedesktop.login1.Manager";

}  // namespace

// Uses the system bus with kDefaultTimeoutMs.
LogindPowerControl::LogindPowerControl() : LogindPowerControl(QDBusConnection::systemBus()) {}

LogindPowerControl::LogindPowerControl(const QDBusConnection& bus, int timeoutMs)
    : m_bus(bus), m_timeoutMs(timeoutMs) {}

bool LogindPowerControl::powerOff() {
    m_error.clear();
    if (!m_bus.isConnected()) {
        // The bus's own error, when it has one, follows the fixed text.
        const QString reason = m_bus.lastError().message();
        m_error = reason.isEmpty() ? QStringLiteral("no D-Bus system bus")
                                   : QStringLiteral("no D-Bus system bus: %1").arg(reason);
        return false;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(kLogindService, kLogindPath, kLogindManager,
                                                       QStringLiteral("PowerOff"));
    // Not interactive: no password prompt; logind closes the running programs itself.
    call << false;
    // Blocks this thread until logind answers or m_timeoutMs passes; a time-out comes back as an
    // error message, not a reply.
    const QDBusMessage reply = m_bus.call(call, QDBus::Block, m_timeoutMs);
    if (reply.type() == QDBusMessage::ReplyMessage) {
        return true;
    }
    const QString message = reply.errorMessage();
    // Gives "message (name)", or only the name without a message; the check below keeps
    // errorText() non-empty after every failure.
    m_error =
        message.isEmpty() ? reply.errorName() : QStringLiteral("%1 (%2)").arg(message, reply.errorName());
    if (m_error.isEmpty()) {
        m_error = QStringLiteral("logind gave no answer");
    }
    return false;
}

}  // namespace korvane
