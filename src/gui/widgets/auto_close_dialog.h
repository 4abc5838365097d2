#pragma once

#include <QTimer>

#include "gui/widgets/message_box.h"

class QCheckBox;
class QLabel;

namespace korvane {

// A message box that closes itself with Yes when its count-down runs out. Under the buttons it
// carries the check box "不再显示此对话框。" (object name "DontShow") and, on the right, the
// seconds left as "%d 秒后关闭" (a label named "Counter").
class AutoCloseDialog : public MessageForm {
    Q_OBJECT

public:
    AutoCloseDialog(const QString& text, MsgDlgType kind, MsgDlgButtons buttons, QWidget* parent = nullptr);

    // Seconds until the box answers Yes by itself; 0 (or less) means it waits for the user.
    int countDown() const { return m_countDown; }
    void setCountDown(int seconds) { m_countDown = seconds; }
    // Whether the seconds left are shown.
    bool showCounter() const { return m_showCounter; }
    void setShowCounter(bool show) { m_showCounter = show; }

    // Shows the box modally. True when it closed with Yes, by a click or because the time ran out.
    bool execute();

    QString title() const { return windowTitle(); }
    void setTitle(const QString& title) { setWindowTitle(title); }
    // The check box's state once execute() returned.
    bool checkDontShow() const;
    int secondsLeft() const { return m_secondsLeft; }

    static constexpr int kDefaultCountDown = 15;

private:
    void tick();
    void showSecondsLeft();

    QTimer m_timer;
    QCheckBox* m_dontShow = nullptr;
    QLabel* m_counter = nullptr;
    int m_countDown = kDefaultCountDown;
    bool m_showCounter = true;
    int m_secondsLeft = 0;
};

}  // namespace korvane
