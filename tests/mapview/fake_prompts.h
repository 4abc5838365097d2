#pragma once
// Answers the window's questions in tests: records every prompt as "info:", "error:", "ask:" or "warn:"
// and its text, or "countdown"; answers Yes/No through `answer` (No when unset). `beforeAnswer`
// runs inside a question, as the event loop of a real box would let things happen meanwhile.
#include <functional>

#include <QStringList>

#include "widgets/user_prompts.h"

namespace korvane::testutil {

struct FakePrompts final : UserPrompts {
    QStringList calls;
    std::function<bool(const QString&)> answer;
    std::function<void(const QString&)> beforeAnswer;
    int countdowns = 0;
    QStringList defaultNo;  // the questions asked with No as their default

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

    bool ask(const QString& kind, const QString& text) {
        calls << kind + text;
        if (beforeAnswer)
            beforeAnswer(text);
        return answer && answer(text);
    }
};

}  // namespace korvane::testutil
