#pragma once
// The window's questions and notices as the program's message boxes.
#include <QPointer>

#include "gui/widgets/message_box.h"
#include "gui/widgets/user_prompts.h"

class QWidget;

namespace korvane {

class MessageBoxPrompts : public UserPrompts {
public:
    explicit MessageBoxPrompts(QWidget* parent) : m_parent(parent) {}

    void showInformation(const QString& text) override;
    void showInformation(const QString& text, const QString& caption) override;
    void showError(const QString& text) override;
    bool askYesNo(const QString& text) override;
    bool askYesNoWarning(const QString& text) override;
    bool askYesNoWarning(const QString& text, const QString& caption) override;
    bool askYesNoWarningDefaultNo(const QString& text, const QString& caption) override;
    bool powerOffCountdown() override;
    void closeOpenQuestion() override;

private:
    // A Yes/No box of `kind`; remembered as the open question while it waits for the answer.
    bool ask(const QString& text, const QString& caption, MsgDlgType kind, bool defaultNo);

    QWidget* m_parent;
    QPointer<MessageForm> m_question;  // the innermost question box open, if any
};

}  // namespace korvane
