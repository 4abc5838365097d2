/*
 * A MessageForm whose timer calls tick() once a second to rewrite the text. execute() resets the
 * count, runs the box modally, and on Yes asks m_power to power off, keeping any error text.
 */
#include "gui/widgets/power_off_countdown.h"

#include "platform/power_control.h"

namespace korvane {

PowerOffCountdown::PowerOffCountdown(PowerControl& power, QWidget* parent)
    : MessageForm(textFor(kDefaultSeconds), MsgDlgType::Warning, MsgDlgBtn::Yes | MsgDlgBtn::No, parent),
      m_power(power) {
    setWindowTitle(QStringLiteral("自动关机"));
    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, &PowerOffCountdown::tick);
}

QString PowerOffCountdown::textFor(int secondsLeft) {
    return QString::asprintf("%d 秒后，将自动关闭计算机，点“否”取消关机？", secondsLeft);
}

bool PowerOffCountdown::execute() {
    m_error.clear();
    // Read from m_seconds here, so setSeconds applies at the next execute().
    m_secondsLeft = m_seconds;
    setMessageText(textFor(m_secondsLeft));
    m_timer.start();
    const bool accepted = execModal() == MsgResult::Yes;
    m_timer.stop();
    if (accepted && !m_power.powerOff()) {
        m_error = m_power.errorText();
    }
    return accepted;
}

void PowerOffCountdown::tick() {
    --m_secondsLeft;
    setMessageText(textFor(m_secondsLeft));
    // Starting from 30, the 30th tick reaches 0 and closes the box with Yes. The timer is stopped
    // first, so no tick follows the close.
    if (m_secondsLeft <= 0) {
        m_timer.stop();
        done(static_cast<int>(MsgResult::Yes));
    }
}

}  // namespace korvane
