#pragma once

#include <QDBusConnection>
#include <QString>

namespace korvane {

// Switches the computer off. The download window asks it after a finished download when the
// user chose automatic power-off; tests swap in a fake that only records the call.
class PowerControl {
public:
    virtual ~PowerControl() = default;
    // Asks the system to power off, closing running programs without asking them.
    // True when the system accepted the request; false with errorText() set otherwise.
    // Never throws.
    virtual bool powerOff() = 0;
    // Why the last powerOff() failed; empty after a success or before the first call.
    virtual QString errorText() const = 0;
};

// Powers off through systemd-logind (org.freedesktop.login1.Manager.PowerOff, not interactive)
// on the D-Bus system bus. Without a system bus, without logind, or when logind (polkit)
// refuses, powerOff() returns false with the reason.
class LogindPowerControl final : public PowerControl {
public:
    // The system bus.
    LogindPowerControl();
    // Another bus that offers logind's name (tests run a private bus with a fake logind).
    explicit LogindPowerControl(const QDBusConnection& bus, int timeoutMs = kDefaultTimeoutMs);

    bool powerOff() override;
    QString errorText() const override { return m_error; }

    // logind answers at once; polkit may take a moment to decide.
    static constexpr int kDefaultTimeoutMs = 25000;

private:
    QDBusConnection m_bus;
    int m_timeoutMs;
    QString m_error;
};

}  // namespace korvane
