/*
 * Builds a message box that answers Yes on its own. The constructor adds a footer with the check
 * box and the counter label, and connects a one-second timer to tick(). execute() reloads the
 * seconds from countDown, starts the timer only for a positive count and runs the modal loop. Each
 * tick lowers the count and redraws the label; at zero it stops the timer and closes the box with
 * Yes.
 */
#include "gui/widgets/auto_close_dialog.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>

namespace korvane {

AutoCloseDialog::AutoCloseDialog(const QString& text, MsgDlgType kind, MsgDlgButtons buttons, QWidget* parent)
    : MessageForm(text, kind, buttons, parent) {
    auto* footer = new QWidget;
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(0, 0, 0, 0);
    m_dontShow = new QCheckBox(QString::fromUtf8(kDontShowText), footer);
    m_dontShow->setObjectName(QStringLiteral("DontShow"));
    m_counter = new QLabel(footer);
    m_counter->setObjectName(QStringLiteral("Counter"));
    m_counter->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(m_dontShow);
    row->addStretch(1);
    row->addWidget(m_counter);
    addFooter(footer);

    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, &AutoCloseDialog::tick);
}

bool AutoCloseDialog::execute() {
    // Reloaded on every call, so a box shown again counts from the full countDown (15 by default),
    // not from where an earlier showing stopped.
    m_secondsLeft = m_countDown;
    // A box that never closes by itself has nothing to count.
    m_counter->setVisible(m_showCounter && m_countDown > 0);
    showSecondsLeft();
    if (m_countDown > 0) {
        m_timer.start();
    }
    const MsgResult result = execModal();
    // Stopped after the modal loop, so a box closed by a click gets no further ticks.
    m_timer.stop();
    return result == MsgResult::Yes;
}

bool AutoCloseDialog::checkDontShow() const {
    return m_dontShow->isChecked();
}

void AutoCloseDialog::tick() {
    --m_secondsLeft;
    showSecondsLeft();
    if (m_secondsLeft <= 0) {
        m_timer.stop();
        done(static_cast<int>(MsgResult::Yes));
    }
}

void AutoCloseDialog::showSecondsLeft() {
    m_counter->setText(QString::asprintf("%d 秒后关闭", m_secondsLeft));
}

}  // namespace korvane
