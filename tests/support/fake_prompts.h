#pragma once
// Answers the window's questions in tests: records every prompt as "info:", "error:", "ask:" or "warn:"
// and its text, or "countdown"; answers Yes/No through `answer` (No when unset). `beforeAnswer`
// runs inside a question, as the event loop of a real box would let things happen meanwhile;
// a question closed from there (closeOpenQuestion) is recorded as "closed:" and its text, and
// answers No. messages() and questions() give the texts of one kind without the prefix, and
// `captions` the caption every message and question was shown with.
#include <functional>

#include <QStringList>

#include "gui/widgets/user_prompts.h"

namespace korvane::testutil {

struct FakePrompts final : UserPrompts {
    QStringList calls;
    std::function<bool(const QString&)> answer;
    std::function<void(const QString&)> beforeAnswer;
    int countdowns = 0;
    QStringList captions;   // for every message and question: the caller's caption, empty for the kind's own
    QStringList defaultNo;  // the questions asked with No as their default
    QStringList open;       // the questions waiting for their answer, innermost last
    QList<bool> closed;     // for each of them: closed by the program

    void showInformation(const QString& text) override { showInformation(text, QString()); }
    void showInformation(const QString& text, const QString& caption) override {
        calls << "info:" + text;
        captions << caption;
    }
    void showError(const QString& text) override {
        calls << "error:" + text;
        captions << QString();
    }
    bool askYesNo(const QString& text) override { return ask("ask:", text, QString()); }
    bool askYesNoWarning(const QString& text) override { return askYesNoWarning(text, QString()); }
    bool askYesNoWarning(const QString& text, const QString& caption) override {
        return ask("warn:", text, caption);
    }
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

    // Every answer Yes, or every answer No.
    void answerAll(bool yes) {
        answer = [yes](const QString&) { return yes; };
    }

    // The texts of the information and error boxes, in order.
    QStringList messages() const { return texts({"info:", "error:"}); }
    // The texts of the Yes/No questions, plain and warnings, in order.
    QStringList questions() const { return texts({"ask:", "warn:"}); }

    bool ask(const QString& kind, const QString& text, const QString& caption = QString()) {
        calls << kind + text;
        captions << caption;
        open << text;
        closed << false;
        if (beforeAnswer)
            beforeAnswer(text);
        const bool wasClosed = closed.takeLast();
        open.removeLast();
        return !wasClosed && answer && answer(text);
    }

private:
    QStringList texts(const QStringList& kinds) const {
        QStringList result;
        for (const QString& call : calls) {
            for (const QString& kind : kinds) {
                if (call.startsWith(kind)) {
                    result << call.mid(kind.size());
                    break;
                }
            }
        }
        return result;
    }
};

}  // namespace korvane::testutil
