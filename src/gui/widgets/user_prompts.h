#pragma once
// How window logic asks the user something: message boxes in the program, scripted answers in tests.

#include <QString>
#include <QtGlobal>

namespace korvane {

// Every call is modal: it returns once the user has answered. Called on the GUI thread only.
class UserPrompts {
public:
    virtual ~UserPrompts() = default;

    // An information box with an OK button.
    virtual void showInformation(const QString& text) = 0;
    // Yes/No questions, as an information box or as a warning box. True only for Yes.
    virtual bool askYesNo(const QString& text) = 0;
    virtual bool askYesNoWarning(const QString& text) = 0;
    // The power-off countdown after a finished download. True when it ended with Yes or ran out;
    // the implementation has then asked the system to power off.
    virtual bool powerOffCountdown() = 0;

    // An error box with an OK button (an information box unless the implementation has one).
    virtual void showError(const QString& text) { showInformation(text); }

    // The same with a caption of the caller's in place of the kind's own.
    virtual void showInformation(const QString& text, const QString& caption) {
        Q_UNUSED(caption);
        showInformation(text);
    }
    virtual bool askYesNoWarning(const QString& text, const QString& caption) {
        Q_UNUSED(caption);
        return askYesNoWarning(text);
    }
    // A warning question before something is destroyed or a costly job starts: Enter answers No.
    virtual bool askYesNoWarningDefaultNo(const QString& text, const QString& caption) {
        return askYesNoWarning(text, caption);
    }

    // Closes the question that is open (the one asked last, from inside whose wait this is
    // called) as if the user had answered No: what it asked about has ended meanwhile. Does
    // nothing when no question is open.
    virtual void closeOpenQuestion() {}
};

}  // namespace korvane
