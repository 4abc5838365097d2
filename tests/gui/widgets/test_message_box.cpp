/*
 * Drives the program's message boxes the way a user would. MessageForm and AutoCloseDialog are
 * built directly so their layout and settings can be read. The modal calls (showMessageBox, the
 * ask helpers, showWithDontAsk, execute and MessageBoxPrompts) are answered from a whenModalShown
 * callback. That callback inspects the open box, then finishes it by button name, by the close
 * button or by a key. Buttons, the message label, the icon, the counter and the check box are all
 * found by object name, so these tests depend on those names staying fixed.
 */
#include <QApplication>
#include <QCheckBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <algorithm>

#include "support/modal_helper.h"
#include "gui/widgets/auto_close_dialog.h"
#include "gui/widgets/message_box.h"
#include "gui/widgets/message_box_prompts.h"

using korvane::testing::clickButton;
using korvane::testing::finishBox;
using korvane::testing::whenModalShown;

namespace korvane {
namespace {

// Includes the trailing blank, because the Custom row compares the window title exactly.
const QString kAppTitle = QStringLiteral("Korvane电子地图下载器 ");

// Returns the buttons' object names ordered by x position, so the result reflects what the user
// sees rather than creation order.
QStringList buttonNamesLeftToRight(const QWidget* box) {
    QList<QPushButton*> buttons = box->findChildren<QPushButton*>();
    // Sorting on x alone is enough because every check expects the buttons on a single row.
    std::sort(buttons.begin(), buttons.end(),
              [](const QPushButton* a, const QPushButton* b) { return a->x() < b->x(); });
    QStringList names;
    for (const QPushButton* button : buttons) {
        names << button->objectName();
    }
    return names;
}

}  // namespace

// All the prompts here are modal, so each test arms whenModalShown before the blocking call.
// Without that, the call would wait forever.
class TestMessageBox : public QObject {
    Q_OBJECT

private slots:
    // Every button at once: table order left to right, captions, centred under the text.
    void buttonsAppearInOrderWithTheirCaptionsCentred() {
        // The flags are listed in reverse of the expected order, so a layout that followed flag
        // order or bit order would fail the order check.
        const MsgDlgButtons all = MsgDlgBtn::Help | MsgDlgBtn::YesToAll | MsgDlgBtn::NoToAll |
                                  MsgDlgBtn::All | MsgDlgBtn::Ignore | MsgDlgBtn::Retry | MsgDlgBtn::Abort |
                                  MsgDlgBtn::Cancel | MsgDlgBtn::OK | MsgDlgBtn::No | MsgDlgBtn::Yes;
        // A long text makes the label wider than the button row, which is what puts the centring
        // check to the test.
        MessageForm box(QStringLiteral("一段较长的说明文字，用来检查按钮是否在文字下方居中排列。"),
                        MsgDlgType::Information, all);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));

        // The table gives both the left-to-right order and each caption. OK and Cancel are the
        // only captions without an accelerator.
        const QList<std::pair<QString, QString>> expected = {
            {"Yes", "是(&Y)"},       {"No", "否(&N)"},         {"OK", "确定"},         {"Cancel", "取消"},
            {"Abort", "终止(&A)"},   {"Retry", "重试(&R)"},    {"Ignore", "忽略(&I)"}, {"All", "全部(&A)"},
            {"NoToAll", "全否(&O)"}, {"YesToAll", "全是(&A)"}, {"Help", "帮助(&H)"},
        };
        QStringList names;
        for (const auto& [name, caption] : expected) {
            names << name;
            QCOMPARE(box.buttonText(name), caption);
        }
        QCOMPARE(buttonNamesLeftToRight(&box), names);

        const auto* first = box.findChild<QPushButton*>("Yes");
        const auto* last = box.findChild<QPushButton*>("Help");
        const auto* message = box.findChild<QLabel*>("Message");
        // Maps the label's bottom edge into box coordinates, so the first button must lie wholly
        // below the message text.
        QVERIFY(first->y() > message->mapTo(&box, QPoint(0, message->height())).y());
        const int leftGap = first->x();
        // QRect::right() is x + width - 1, so rightGap counts one pixel more than the true gap.
        // The tolerance of 2 absorbs this together with rounding.
        const int rightGap = box.width() - last->geometry().right();
        QVERIFY2(std::abs(leftGap - rightGap) <= 2,
                 qPrintable(QString("gaps %1 / %2").arg(leftGap).arg(rightGap)));

        // Only two flags, given as No | Yes, must still come out as Yes then No.
        MessageForm two(QStringLiteral("x"), MsgDlgType::Warning, MsgDlgBtn::No | MsgDlgBtn::Yes);
        two.show();
        QCOMPARE(buttonNamesLeftToRight(&two), QStringList({"Yes", "No"}));
    }

    void eachButtonClosesWithItsResult_data() {
        QTest::addColumn<int>("button");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("result");
        // The expected results are fixed integers, so any renumbering of MsgResult breaks these
        // rows on purpose.
        QTest::newRow("Yes") << int(MsgDlgBtn::Yes) << "Yes" << 6;
        QTest::newRow("No") << int(MsgDlgBtn::No) << "No" << 7;
        QTest::newRow("OK") << int(MsgDlgBtn::OK) << "OK" << 1;
        QTest::newRow("Cancel") << int(MsgDlgBtn::Cancel) << "Cancel" << 2;
        QTest::newRow("Abort") << int(MsgDlgBtn::Abort) << "Abort" << 3;
        QTest::newRow("Retry") << int(MsgDlgBtn::Retry) << "Retry" << 4;
        QTest::newRow("Ignore") << int(MsgDlgBtn::Ignore) << "Ignore" << 5;
        QTest::newRow("All") << int(MsgDlgBtn::All) << "All" << 8;
        QTest::newRow("NoToAll") << int(MsgDlgBtn::NoToAll) << "NoToAll" << 9;
        QTest::newRow("YesToAll") << int(MsgDlgBtn::YesToAll) << "YesToAll" << 10;
    }
    void eachButtonClosesWithItsResult() {
        QFETCH(int, button);
        QFETCH(QString, name);
        QFETCH(int, result);
        // The button among others, so a wrong mapping between buttons shows.
        const MsgDlgButtons buttons = MsgDlgButtons::fromInt(button) | MsgDlgBtn::OK | MsgDlgBtn::Help;
        // The name is captured by value, because the callback runs later, inside showMessageBox's
        // event loop.
        auto waiter = whenModalShown([name](QWidget* box) { finishBox(box, name); });
        const MsgResult answer =
            showMessageBox(QStringLiteral("继续吗？"), QString(), MsgDlgType::Confirmation, buttons);
        // MsgResult is compared as int so that the table can hold plain numbers.
        QCOMPARE(static_cast<int>(answer), result);
    }

    // Help has no result: it leaves the box open; the close button then answers Cancel.
    void helpKeepsTheBoxOpen() {
        // Help must not end the box. So the callback clicks it, lets the click be handled, and
        // then closes the box itself.
        bool openAfterHelp = false;
        auto waiter = whenModalShown([&](QWidget* box) {
            clickButton(box, "Help");
            // Processes the click's effects before visibility is read; otherwise a box that Help
            // had closed could still report itself visible.
            QCoreApplication::processEvents();
            openAfterHelp = box->isVisible();
            // Closing through the window, not through a button, is the case that must yield
            // Cancel.
            box->close();
        });
        const MsgResult answer =
            showMessageBox("text", QString(), MsgDlgType::Information, MsgDlgBtn::OK | MsgDlgBtn::Help);
        QVERIFY(openAfterHelp);
        QCOMPARE(answer, MsgResult::Cancel);
    }

    // An empty caption lets the kind choose the title. A given caption replaces it, but never the
    // icon choice.
    void kindsGiveCaptionAndIcon_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("icon");
        QTest::newRow("warning") << int(MsgDlgType::Warning) << ""
                                 << "警告" << true;
        QTest::newRow("error") << int(MsgDlgType::Error) << ""
                               << "错误" << true;
        QTest::newRow("information") << int(MsgDlgType::Information) << ""
                                     << "提示" << true;
        QTest::newRow("confirmation") << int(MsgDlgType::Confirmation) << ""
                                      << "信息" << true;
        // Custom falls back to the program title and shows no icon.
        QTest::newRow("custom") << int(MsgDlgType::Custom) << "" << kAppTitle << false;
        QTest::newRow("caption replaces") << int(MsgDlgType::Error) << "下载失败"
                                          << "下载失败" << true;
        // A caption on Custom still shows no icon.
        QTest::newRow("custom with caption") << int(MsgDlgType::Custom) << "关于"
                                             << "关于" << false;
    }
    void kindsGiveCaptionAndIcon() {
        QFETCH(int, kind);
        QFETCH(QString, caption);
        QFETCH(QString, title);
        QFETCH(bool, icon);
        QString seenTitle;
        QString seenText;
        bool iconShown = false;
        bool iconHasPicture = false;
        auto waiter = whenModalShown([&](QWidget* box) {
            seenTitle = box->windowTitle();
            seenText = box->findChild<QLabel*>("Message")->text();
            const auto* image = box->findChild<QLabel*>("Image");
            // A missing Image label counts as no icon, so Custom may either hide the label or not
            // create it.
            iconShown = image != nullptr && image->isVisible();
            // Visibility alone is not enough: the label must also hold a real picture whenever an
            // icon is expected.
            iconHasPicture = image != nullptr && !image->pixmap().isNull();
            finishBox(box, "OK");
        });
        const MsgResult answer = showMessageBox(QStringLiteral("地图已保存。"), caption,
                                                static_cast<MsgDlgType>(kind), MsgDlgBtn::OK);
        QCOMPARE(answer, MsgResult::OK);
        QCOMPARE(seenTitle, title);
        QCOMPARE(seenText, QStringLiteral("地图已保存。"));
        QCOMPARE(iconShown, icon);
        QCOMPARE(iconHasPicture, icon);
    }

    // Texts come with Windows line ends and may hold outside text (file names, server answers).
    void messageIsPlainTextWithUnixLineEnds() {
        // Mixes CRLF, a lone CR and markup-like characters in a single text.
        MessageForm box(QStringLiteral("已成功下载 3 张瓦片。\r\n\r\n<b>a&b</b>\rend"),
                        MsgDlgType::Information, MsgDlgBtn::OK);
        const auto* message = box.findChild<QLabel*>("Message");
        // Both CRLF and a lone CR become a single LF. The angle brackets and ampersand stay
        // literal.
        QCOMPARE(message->text(), QStringLiteral("已成功下载 3 张瓦片。\n\n<b>a&b</b>\nend"));
        // Plain text format keeps outside text from being read as rich text.
        QCOMPARE(message->textFormat(), Qt::PlainText);
    }

    void placement_data() {
        QTest::addColumn<int>("top");
        QTest::addColumn<int>("left");
        // -1 for either coordinate means "not given", and that axis is then centred on the
        // available screen area.
        QTest::newRow("centred") << -1 << -1;
        QTest::newRow("both given") << 30 << 50;
        QTest::newRow("left only") << -1 << 70;
        QTest::newRow("top only") << 40 << -1;
    }
    void placement() {
        QFETCH(int, top);
        QFETCH(int, left);
        QRect seen;
        auto waiter = whenModalShown([&](QWidget* box) {
            // frameGeometry includes the window frame, so a given top and left place the outer
            // corner.
            seen = box->frameGeometry();
            finishBox(box, "OK");
        });
        showMessageBox("placed", QString(), MsgDlgType::Information, MsgDlgBtn::OK, top, left);
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        QVERIFY(seen.isValid());
        // Even a placed box must fit the available area in both directions.
        QCOMPARE_LE(seen.width(), screen.width());
        QCOMPARE_LE(seen.height(), screen.height());
        if (left >= 0) {
            QCOMPARE(seen.x(), left);
        } else {
            // Allows 2 pixels of rounding when the frame width is odd against the screen.
            QVERIFY(std::abs(seen.center().x() - screen.center().x()) <= 2);
        }
        if (top >= 0) {
            QCOMPARE(seen.y(), top);
        } else {
            QVERIFY(std::abs(seen.center().y() - screen.center().y()) <= 2);
        }
    }

    // A very long text stays on the screen.
    void longTextIsLimitedToTheScreen() {
        QRect seen;
        auto waiter = whenModalShown([&](QWidget* box) {
            seen = box->frameGeometry();
            finishBox(box, "OK");
        });
        // 400 lines plus one unbroken run of 5000 characters overflow the screen in both height
        // and width.
        showMessageBox(QString("第 1 行瓦片下载失败。\n").repeated(400) + QString(5000, QChar(u'长')),
                       QString(), MsgDlgType::Error, MsgDlgBtn::OK);
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        // The whole frame must lie inside the available area, not just its size. The size is
        // printed when the check fails.
        QVERIFY2(screen.contains(seen), qPrintable(QString("%1x%2").arg(seen.width()).arg(seen.height())));
    }

    void yesNoQuestions_data() {
        QTest::addColumn<bool>("warning");
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QString>("title");
        // The same four answers are checked for the plain and the warning question. Only the title
        // differs between them.
        for (const bool warning : {false, true}) {
            const QString title = warning ? "警告" : "提示";
            const char* kind = warning ? "warning" : "information";
            QTest::addRow("%s yes", kind) << warning << "Yes" << true << title;
            QTest::addRow("%s no", kind) << warning << "No" << false << title;
            // Closing the window and pressing Escape must both count as No.
            QTest::addRow("%s close button", kind) << warning << "close" << false << title;
            QTest::addRow("%s escape", kind) << warning << "escape" << false << title;
        }
    }
    void yesNoQuestions() {
        QFETCH(bool, warning);
        QFETCH(QString, how);
        QFETCH(bool, answer);
        QFETCH(QString, title);
        QStringList buttons;
        QString seenTitle;
        auto waiter = whenModalShown([&](QWidget* box) {
            buttons = buttonNamesLeftToRight(box);
            seenTitle = box->windowTitle();
            if (how == "escape") {
                QTest::keyClick(box, Qt::Key_Escape);
            } else {
                finishBox(box, how);
            }
        });
        const QString text = QStringLiteral("正在下载地图，您确定要关闭吗？");
        const bool result = warning ? askYesNoWarning(text) : askYesNo(text);
        QCOMPARE(result, answer);
        // Both helpers show only Yes and No, in that order.
        QCOMPARE(buttons, QStringList({"Yes", "No"}));
        QCOMPARE(seenTitle, title);
    }

    // Enter answers the question with its default button: Yes for ordinary questions, No before
    // something is deleted.
    void enterAnswersWithTheDefaultButton() {
        // The loop runs twice with a fresh waiter each time, because a waiter answers one box.
        const QString text = QStringLiteral("您是否要删除下载任务“guilin”?");
        for (const bool deletion : {false, true}) {
            auto waiter = whenModalShown([](QWidget* box) { QTest::keyClick(box, Qt::Key_Return); });
            // The DefaultNo variant also takes a caption, and Return must pick No there.
            const bool result =
                deletion ? askYesNoWarningDefaultNo(text, QStringLiteral("删除任务")) : askYesNoWarning(text);
            // Return gives Yes for the ordinary warning and No for the deletion one.
            QCOMPARE(result, !deletion);
        }
    }

    void showWithDontAsk_data() {
        QTest::addColumn<int>("buttons");
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("tick");
        QTest::addColumn<bool>("answer");
        // The Yes/No and OK/Cancel sets show that OK counts as a yes and Cancel as a no.
        const int yesNo = int(MsgDlgBtn::Yes | MsgDlgBtn::No);
        const int okCancel = int(MsgDlgBtn::OK | MsgDlgBtn::Cancel);
        QTest::newRow("no, ticked") << yesNo << "No" << true << false;
        QTest::newRow("no, not ticked") << yesNo << "No" << false << false;
        QTest::newRow("yes, ticked") << yesNo << "Yes" << true << true;
        QTest::newRow("close button, ticked") << yesNo << "close" << true << false;
        QTest::newRow("ok, not ticked") << okCancel << "OK" << false << true;
        QTest::newRow("cancel, ticked") << okCancel << "Cancel" << true << false;
    }
    void showWithDontAsk() {
        QFETCH(int, buttons);
        QFETCH(QString, how);
        QFETCH(bool, tick);
        QFETCH(bool, answer);
        QString checkText;
        QString seenTitle;
        // Starts at true, so the check after the call only passes if the box really showed the
        // check box unticked.
        bool startedTicked = true;
        auto waiter = whenModalShown([&](QWidget* box) {
            seenTitle = box->windowTitle();
            auto* check = box->findChild<QCheckBox*>("DontShow");
            // If the check box is missing, checkText stays empty and the text comparison fails.
            if (check != nullptr) {
                checkText = check->text();
                startedTicked = check->isChecked();
                if (tick) {
                    // Clicks near the left end at mid-height, where the indicator is, rather than
                    // at the widget's centre.
                    QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(5, check->height() / 2));
                }
            }
            finishBox(box, how);
        });
        bool dontShow = !tick;  // the box must overwrite it
        const bool result =
            korvane::showWithDontAsk(MsgDlgType::Confirmation, MsgDlgButtons::fromInt(buttons), QString(),
                                     QStringLiteral("切换地图会清除当前选区。"), &dontShow);
        QCOMPARE(result, answer);
        // The check box starts unticked on every row.
        QVERIFY(!startedTicked);
        // The tick is reported through the pointer whatever the answer, including for the close
        // button.
        QCOMPARE(dontShow, tick);
        QCOMPARE(checkText, QStringLiteral("不再显示此对话框。"));
        // Confirmation gives this title, the same as in the caption table above.
        QCOMPARE(seenTitle, QStringLiteral("信息"));
    }

    void autoCloseDefaultsAndTexts() {
        AutoCloseDialog box(QStringLiteral("下载完成"), MsgDlgType::Information,
                            MsgDlgBtn::Yes | MsgDlgBtn::No);
        // Defaults are a 15-second count-down with the counter shown.
        QCOMPARE(box.countDown(), 15);
        QVERIFY(box.showCounter());
        // title() starts from the kind's title; setTitle then changes the window title.
        QCOMPARE(box.title(), QStringLiteral("提示"));
        box.setTitle(QStringLiteral("任务"));
        QCOMPARE(box.windowTitle(), QStringLiteral("任务"));
        QCOMPARE(box.buttonText("Yes"), QStringLiteral("是(&Y)"));
        box.setButtonText("Yes", QStringLiteral("立即关闭"));
        QCOMPARE(box.findChild<QPushButton*>("Yes")->text(), QStringLiteral("立即关闭"));
        // Asking for a button the box lacks returns an empty string.
        QCOMPARE(box.buttonText("OK"), QString());  // not on this box
        box.setButtonText("OK", "x");               // ignored, no crash
        QCOMPARE(box.findChild<QCheckBox*>("DontShow")->text(), QStringLiteral("不再显示此对话框。"));
    }

    // Left alone, the box counts down and answers Yes by itself.
    void autoCloseLeftAloneAnswersYes_data() {
        QTest::addColumn<bool>("showCounter");
        QTest::newRow("counter shown") << true;
        QTest::newRow("counter hidden") << false;
    }
    void autoCloseLeftAloneAnswersYes() {
        QFETCH(bool, showCounter);
        AutoCloseDialog box(QStringLiteral("导出完成"), MsgDlgType::Information,
                            MsgDlgBtn::OK | MsgDlgBtn::Cancel);
        // Two seconds keeps the test short but still lets the counter show one value before the
        // end.
        box.setCountDown(2);
        box.setShowCounter(showCounter);
        QString firstText;
        bool counterVisible = false;
        auto waiter = whenModalShown([&](QWidget* shown) {
            const auto* counter = shown->findChild<QLabel*>("Counter");
            firstText = counter->text();
            counterVisible = counter->isVisible();
        });
        // execute blocks until the count-down runs out, since the callback answers nothing.
        QVERIFY(box.execute());  // even without a Yes button the run-out answers Yes
        QCOMPARE(box.modalResult(), MsgResult::Yes);
        // The count stops at 0, and the counter label is left reading "0 秒后关闭".
        QCOMPARE(box.secondsLeft(), 0);
        QCOMPARE(counterVisible, showCounter);
        if (showCounter) {
            // The first text is read as the box appears, before any tick.
            QCOMPARE(firstText, QStringLiteral("2 秒后关闭"));
            QCOMPARE(box.findChild<QLabel*>("Counter")->text(), QStringLiteral("0 秒后关闭"));
        }
    }

    // A click answers before the time runs out; the close button answers false.
    void autoCloseAnsweredEarly_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<int>("result");
        QTest::newRow("yes") << "Yes" << true << 6;
        QTest::newRow("no") << "No" << false << 7;
        QTest::newRow("close button") << "close" << false << 2;
    }
    void autoCloseAnsweredEarly() {
        QFETCH(QString, how);
        QFETCH(bool, answer);
        QFETCH(int, result);
        AutoCloseDialog box(QStringLiteral("是否打开文件夹？"), MsgDlgType::Confirmation,
                            MsgDlgBtn::Yes | MsgDlgBtn::No);
        auto waiter = whenModalShown([&](QWidget* shown) {
            // Ticks the check box before answering, to show the tick survives every way of
            // closing.
            QTest::mouseClick(shown->findChild<QCheckBox*>("DontShow"), Qt::LeftButton, {}, QPoint(5, 5));
            finishBox(shown, how);
        });
        QCOMPARE(box.execute(), answer);  // default count-down of 15 s, answered at once
        QCOMPARE(static_cast<int>(box.modalResult()), result);
        // Answered before the first tick, so the count is still at its 15-second default.
        QCOMPARE(box.secondsLeft(), 15);
        // The tick is kept even when the box is closed without a button.
        QVERIFY(box.checkDontShow());
    }

    // With count-down 0 the box waits for the user however long it takes.
    void autoCloseWithoutCountDownWaits() {
        AutoCloseDialog box(QStringLiteral("请注意"), MsgDlgType::Warning, MsgDlgBtn::Yes | MsgDlgBtn::No);
        // 0 turns the count-down off instead of closing at once.
        box.setCountDown(0);
        bool stillOpen = false;
        bool counterVisible = true;
        auto waiter = whenModalShown([&](QWidget* shown) {
            counterVisible = shown->findChild<QLabel*>("Counter")->isVisible();
            // Longer than one tick of a running count-down.
            QTimer::singleShot(1500, shown, [&stillOpen, shown] {
                // Read before finishing, so it shows the box outlived 1.5 seconds without an
                // answer.
                stillOpen = shown->isVisible();
                finishBox(shown, "No");
            });
        });
        QVERIFY(!box.execute());
        QVERIFY(stillOpen);
        QCOMPARE(box.modalResult(), MsgResult::No);
        // Starts at true so that only a hidden counter passes.
        QVERIFY(!counterVisible);  // nothing counts, so no "0 秒后关闭"
    }

    // The program closes the question it no longer needs an answer to: the innermost open box
    // closes answering No, a question under it stays open for the user, and with no question
    // open nothing happens.
    void programClosesTheInnermostQuestion() {
        // No parent window is needed for these prompts.
        MessageBoxPrompts prompts(nullptr);
        // Called before any question is open; it must return without effect.
        prompts.closeOpenQuestion();

        QPointer<QWidget> outerBox;
        bool innerAnswer = true;
        bool outerOpenAfterInner = false;
        auto outerShown = whenModalShown([&](QWidget* box) {
            outerBox = box;
            // Kept local to the callback. It keeps polling while the inner askYesNo runs its own
            // event loop, so it has to start before that call blocks.
            QTimer innerShown;
            innerShown.setInterval(10);
            connect(&innerShown, &QTimer::timeout, [&] {
                QWidget* modal = QApplication::activeModalWidget();
                // The inner box is the active modal widget that is not the outer one. The poll
                // waits until it is visible before closing it.
                if (modal != nullptr && modal != outerBox && modal->isVisible()) {
                    innerShown.stop();
                    // Only the innermost box should close, answering No; the outer box must stay
                    // open.
                    prompts.closeOpenQuestion();
                }
            });
            innerShown.start();
            // Blocks until closeOpenQuestion ends the inner box.
            innerAnswer = prompts.askYesNo(QStringLiteral("里面的问题"));
            // QPointer becomes null if the outer box was destroyed, so a deleted box also counts
            // as closed.
            outerOpenAfterInner = outerBox != nullptr && outerBox->isVisible();
            // The user's Yes on the outer box is what makes askYesNoWarning return true.
            clickButton(box, QStringLiteral("Yes"));
        });
        QVERIFY(prompts.askYesNoWarning(QStringLiteral("外面的问题")));
        QVERIFY(!innerAnswer);
        QVERIFY(outerOpenAfterInner);
    }
};

}  // namespace korvane

QTEST_MAIN(korvane::TestMessageBox)
#include "test_message_box.moc"
