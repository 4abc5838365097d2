/*
 * Implements UserPrompts with the program's message boxes, all parented to the window given at
 * construction. Yes/No questions go through ask(), which records the innermost open box so that
 * closeOpenQuestion() can answer it No from inside its wait. powerOffCountdown runs the count-down
 * box and reports a refused power-off in an error box.
 */
#include "gui/widgets/message_box_prompts.h"

#include "platform/power_control.h"
#include "gui/widgets/message_box.h"
#include "gui/widgets/power_off_countdown.h"

namespace korvane {

void MessageBoxPrompts::showInformation(const QString& text) {
    showInfo(text, QString(), m_parent);
}

void MessageBoxPrompts::showInformation(const QString& text, const QString& caption) {
    showInfo(text, caption, m_parent);
}

void MessageBoxPrompts::showError(const QString& text) {
    korvane::showError(text, QString(), m_parent);
}

bool MessageBoxPrompts::askYesNo(const QString& text) {
    return ask(text, QString(), MsgDlgType::Information, false);
}

bool MessageBoxPrompts::askYesNoWarning(const QString& text) {
    return ask(text, QString(), MsgDlgType::Warning, false);
}

bool MessageBoxPrompts::askYesNoWarning(const QString& text, const QString& caption) {
    return ask(text, caption, MsgDlgType::Warning, false);
}

bool MessageBoxPrompts::askYesNoWarningDefaultNo(const QString& text, const QString& caption) {
    return ask(text, caption, MsgDlgType::Warning, true);
}

bool MessageBoxPrompts::ask(const QString& text, const QString& caption, MsgDlgType kind, bool defaultNo) {
    MessageForm box(text, kind, MsgDlgBtn::Yes | MsgDlgBtn::No, m_parent);
    if (!caption.isEmpty())
        box.setWindowTitle(caption);
    if (defaultNo)
        box.setDefaultButton(QStringLiteral("No"));
    // A question asked while another waits lies over it; the outer one is open again after.
    const QPointer<MessageForm> outer = m_question;
    m_question = &box;
    const MsgResult result = box.execModal();
    m_question = outer;
    return result == MsgResult::Yes;
}

void MessageBoxPrompts::closeOpenQuestion() {
    if (m_question)
        m_question->done(static_cast<int>(MsgResult::No));
}

bool MessageBoxPrompts::powerOffCountdown() {
    LogindPowerControl power;
    PowerOffCountdown box(power, m_parent);
    const bool accepted = box.execute();
    // errorText is set only when the power-off request failed after acceptance.
    if (accepted && !box.errorText().isEmpty())
        korvane::showError(box.errorText(), QString(), m_parent);
    return accepted;
}

}  // namespace korvane
