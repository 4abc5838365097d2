/*
 * The class stores only the parent widget pointer it is given and passes that pointer to every
 * box; it never deletes the pointer.
 */
#pragma once
// The window's questions and notices as the program's message boxes.
#include "widgets/user_prompts.h"

// A forward declaration is enough because only a pointer is stored.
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

private:
    QWidget* m_parent;
};

}  // namespace korvane
