#pragma once

#include <algorithm>

#include <QTimer>

#include "gui/widgets/message_box.h"

namespace korvane {

class PowerControl;

// The warning box "自动关机" shown after a finished download when automatic power-off is on:
// it counts down once a second, rewriting its text, and powers the computer off when the count
// reaches 0 or the user chooses Yes. No, or closing the box, cancels.
class PowerOffCountdown : public MessageForm {
    Q_OBJECT

public:
    explicit PowerOffCountdown(PowerControl& power, QWidget* parent = nullptr);

    // Seconds before the power-off; takes effect at the next execute(). At least 1: the user
    // always gets a chance to cancel.
    void setSeconds(int seconds) { m_seconds = std::max(1, seconds); }
    int seconds() const { return m_seconds; }
    int secondsLeft() const { return m_secondsLeft; }

    // Shows the box modally. True when the power-off was accepted (Yes or the count ran out);
    // the power-off has then been requested, and errorText() says why when it was refused.
    bool execute();
    QString errorText() const { return m_error; }

    // The box's text for n seconds left.
    static QString textFor(int secondsLeft);

    static constexpr int kDefaultSeconds = 30;

private:
    void tick();

    PowerControl& m_power;
    QTimer m_timer;
    int m_seconds = kDefaultSeconds;
    int m_secondsLeft = 0;
    QString m_error;
};

}  // namespace korvane
