#pragma once
// Answers the window's questions in tests: records every prompt as "info:", "error:", "ask:" or "warn:"
// and its text, or "countdown"; answers Yes/No through `answer` (No when unset). `beforeAnswer`
// runs inside a question, as the event loop of a real box would let things happen meanwhile;
// a question closed from there (closeOpenQuestion) is recorded as "closed:" and its text, and
// answers No.
#include <functional>

#include <QStringList>

#include "gui/widgets/user_prompts.h"

namespace korvane::testutil {

struct FakePrompts final : UserPrompts {
    QStringList calls;
    std::function<bool(const QString&)> answer;
    std::function<void(const QString&)> beforeAnswer;
    int countdowns = 0;
    QStringList defaultNo;  // the questions asked with No as their default
    QStringList open;       // the questions waiting for their answer, innermost last
    QList<bool> closed;     // for each of them: closed by the program

    void showInformation(const QString& text) override { calls << "info:" + text; }
    void showInformation(const QString& text, const QString&) override { showInformation(text); }
    void showError(const QString& text) override { calls << "error:" + text; }
    bool askYesNo(const QString& text) override { return ask("ask:", text); }
    bool askYesNoWarning(const QString& text) override { return ask("warn:", text); }
    bool askYesNoWarning(const QString& text, const QString&) override { return askYesNoWarning(text); }
    bool askYesNoWarningDefaultNo(const QString& text, const QString& caption) override {
        defaultNo << text;
        return askYesNoWarning(text, caption);
    }
    bool powerOffCountdown() override {
        calls << "countdown";
        ++countdowns;
        return false;
    }

    void closeOpenQuestion() override {
        if (open.isEmpty() || closed.last())
            return;
        closed.last() = true;
        calls << "closed:" + open.last();
    }

    bool ask(const QString& kind, const QString& text) {
        calls << kind + text;
        open << text;
        closed << false;
        if (beforeAnswer)
            beforeAnswer(text);
        const bool wasClosed = closed.takeLast();
        open.removeLast();
        return !wasClosed && answer && answer(text);
    }
};

}  // namespace korvane::testutil
