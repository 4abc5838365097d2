#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "support/modal_helper.h"
#include "platform/power_control.h"
#include "gui/widgets/power_off_countdown.h"

using korvane::testing::finishBox;
using korvane::testing::whenModalShown;

namespace korvane {
namespace {

// Records power-off requests instead of switching the machine off.
class FakePowerControl final : public PowerControl {
public:
    bool powerOff() override {
        ++calls;
        return refusal.isEmpty();
    }
    QString errorText() const override { return refusal; }

    int calls = 0;
    QString refusal;
};

}  // namespace

class TestPowerOffCountdown : public QObject {
    Q_OBJECT

private slots:
    void textForSecondsLeft() {
        QCOMPARE(PowerOffCountdown::textFor(30),
                 QStringLiteral("30 秒后，将自动关闭计算机，点“否”取消关机？"));
        FakePowerControl power;
        PowerOffCountdown box(power);
        QCOMPARE(box.seconds(), 30);
        QCOMPARE(box.findChild<QLabel*>("Message")->text(), PowerOffCountdown::textFor(30));
        QCOMPARE(box.windowTitle(), QStringLiteral("自动关机"));
        QCOMPARE(box.findChildren<QPushButton*>().size(), 2);
        QCOMPARE(box.buttonText("Yes"), QStringLiteral("是(&Y)"));
        QCOMPARE(box.buttonText("No"), QStringLiteral("否(&N)"));
        QVERIFY(!box.findChild<QLabel*>("Image")->pixmap().isNull());  // the warning icon
        QCOMPARE(power.calls, 0);                                      // showing it is not enough
    }

    // Yes powers off at once; No and the close button cancel.
    void answered_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("yes") << "Yes" << true;
        QTest::newRow("no") << "No" << false;
        QTest::newRow("close button") << "close" << false;
    }
    void answered() {
        QFETCH(QString, how);
        QFETCH(bool, accepted);
        FakePowerControl power;
        PowerOffCountdown box(power);
        int callsWhileShown = -1;
        auto waiter = whenModalShown([&](QWidget* shown) {
            callsWhileShown = power.calls;
            finishBox(shown, how);
        });
        QCOMPARE(box.execute(), accepted);
        QCOMPARE(callsWhileShown, 0);
        QCOMPARE(power.calls, accepted ? 1 : 0);
        QVERIFY(box.errorText().isEmpty());
        QVERIFY(box.secondsLeft() > 0);  // answered before the count ran out
    }

    // Left alone, the text counts down every second and the machine is powered off at 0.
    void countsDownToPowerOff() {
        FakePowerControl power;
        PowerOffCountdown box(power);
        box.setSeconds(2);
        QStringList texts;
        QTimer watcher;
        watcher.setInterval(20);
        connect(&watcher, &QTimer::timeout, [&] {
            const QString text = box.findChild<QLabel*>("Message")->text();
            if (box.isVisible() && (texts.isEmpty() || texts.last() != text)) {
                texts << text;
            }
        });
        watcher.start();
        QVERIFY(box.execute());
        watcher.stop();
        QCOMPARE(power.calls, 1);
        QCOMPARE(box.modalResult(), MsgResult::Yes);
        QCOMPARE(box.secondsLeft(), 0);
        QCOMPARE(texts, QStringList({PowerOffCountdown::textFor(2), PowerOffCountdown::textFor(1)}));
    }

    // A refused power-off is reported, not hidden; the box still counts as accepted.
    void refusedPowerOffIsReported() {
        FakePowerControl power;
        power.refusal = QStringLiteral("Interactive authentication required.");
        PowerOffCountdown box(power);
        auto waiter = whenModalShown([](QWidget* shown) { finishBox(shown, "Yes"); });
        QVERIFY(box.execute());
        QCOMPARE(power.calls, 1);
        QCOMPARE(box.errorText(), QStringLiteral("Interactive authentication required."));
    }

    // Even a count of 0 shows the box: the user always gets the chance to say No.
    void zeroSecondsStillAsks() {
        FakePowerControl power;
        PowerOffCountdown box(power);
        box.setSeconds(0);
        QString shownText;
        auto waiter = whenModalShown([&](QWidget* shown) {
            shownText = shown->findChild<QLabel*>("Message")->text();
            finishBox(shown, "No");
        });
        QVERIFY(!box.execute());
        QCOMPARE(power.calls, 0);
        QCOMPARE(shownText, PowerOffCountdown::textFor(1));
    }
};

}  // namespace korvane

QTEST_MAIN(korvane::TestPowerOffCountdown)
#include "test_power_off_countdown.moc"
