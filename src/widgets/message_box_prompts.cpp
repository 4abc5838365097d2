/*
 * MessageBoxPrompts answers each UserPrompts call by passing it to the matching free message-box
 * function, with m_parent as the parent. Overloads without a caption pass an empty QString.
 * powerOffCountdown instead runs a countdown box backed by a logind power control.
 */
#include "widgets/message_box_prompts.h"

#include "platform/power_control.h"
#include "widgets/message_box.h"
#include "widgets/power_off_countdown.h"

namespace korvane {

void MessageBoxPrompts::showInformation(const QString& text) {
    showInfo(text, QString(), m_parent);
}

void MessageBoxPrompts::showInformation(const QString& text, const QString& caption) {
    showInfo(text, caption, m_parent);
}

void MessageBoxPrompts::showError(const QString& text) {
    // The korvane:: qualifier is needed here because the member showError hides the free function
    // of the same name. The same applies to the askYesNo functions below.
    korvane::showError(text, QString(), m_parent);
}

bool MessageBoxPrompts::askYesNo(const QString& text) {
    return korvane::askYesNo(text, QString(), m_parent);
}

bool MessageBoxPrompts::askYesNoWarning(const QString& text) {
    return korvane::askYesNoWarning(text, QString(), m_parent);
}

bool MessageBoxPrompts::askYesNoWarning(const QString& text, const QString& caption) {
    return korvane::askYesNoWarning(text, caption, m_parent);
}

bool MessageBoxPrompts::askYesNoWarningDefaultNo(const QString& text, const QString& caption) {
    return korvane::askYesNoWarningDefaultNo(text, caption, m_parent);
}

bool MessageBoxPrompts::powerOffCountdown() {
    // The power control exists only for the length of this call.
    LogindPowerControl power;
    PowerOffCountdown box(power, m_parent);
    const bool accepted = box.execute();
    // A confirmed countdown whose power-off failed shows the failure but still returns true.
    if (accepted && !box.errorText().isEmpty())
        korvane::showError(box.errorText(), QString(), m_parent);
    return accepted;
}

}  // namespace korvane
