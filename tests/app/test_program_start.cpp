// The program as a user starts it: a second copy hands over to the running one and ends
// without a window, unless several copies are allowed.
#include <QtTest>

#include <QProcess>

#include "config/settings.h"
#include "platform/single_instance.h"

using namespace korvane;

class ProgramStartTest : public QObject {
    Q_OBJECT

    static void allowSeveralCopies(bool allow) {
        auto settings = Settings::openDefault();
        settings->setText("MultipleInstance", allow ? "true" : "false");
    }

private slots:
    void secondCopyRaisesTheFirstAndEnds() {
        allowSeveralCopies(false);
        SingleInstance first;  // stands for the running copy of this user
        QVERIFY(first.becomePrimary());
        QSignalSpy raised(&first, &SingleInstance::activationRequested);

        QProcess second;
        second.start(KORVANE_PROGRAM, {});
        QVERIFY(second.waitForFinished(30000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QVERIFY(raised.count() == 1 || raised.wait(5000));
    }

    void severalCopiesWhenAllowed() {
        allowSeveralCopies(true);
        SingleInstance first;
        QVERIFY(first.becomePrimary());
        QSignalSpy raised(&first, &SingleInstance::activationRequested);

        QProcess second;
        second.start(KORVANE_PROGRAM, {});
        QVERIFY(second.waitForStarted());
        // The copy opens its own window and keeps running.
        QVERIFY(!second.waitForFinished(8000));
        QCOMPARE(raised.count(), 0);
        second.terminate();
        if (!second.waitForFinished(10000))
            second.kill();
        allowSeveralCopies(false);
    }
};

QTEST_MAIN(ProgramStartTest)
#include "test_program_start.moc"
