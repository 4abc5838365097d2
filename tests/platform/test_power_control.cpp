/*
 * Runs LogindPowerControl against a fake login manager served on a private dbus-daemon, so no call
 * in these tests reaches the real system bus. initTestCase starts the daemon in a temporary
 * folder, reads its address, and registers FakeLogind under the logind service name from a
 * connection whose object lives on its own thread. Each data row sets the refusal the fake gives,
 * then checks powerOff's result, the call count, the interactive flag and errorText.
 * withoutLogindOrBus is declared after the rows, and Qt Test runs slots in that order, so it can
 * drop the registered name without disturbing them.
 */
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>
#include <memory>

#include "platform/power_control.h"

namespace korvane {

// Stands in for systemd-logind on a private bus: records PowerOff calls, refuses on request.
class FakeLogind : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")

public:
    std::atomic<int> calls{0};
    // -1 marks that no call has arrived; each call stores 1 or 0.
    std::atomic<int> interactive{-1};
    QString refusalName;
    QString refusalText;

public slots:
    void PowerOff(bool interactiveArg) {
        ++calls;
        interactive = interactiveArg ? 1 : 0;
        // An empty refusalName accepts the call; otherwise the error reply goes back in place of
        // the normal empty reply.
        if (!refusalName.isEmpty()) {
            sendErrorReply(refusalName, refusalText);
        }
    }
};

// The tests never touch the system bus: the real call would switch this machine off.
class TestPowerControl : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        m_busDaemon.setProgram("dbus-daemon");
        // --nofork keeps the daemon a child that QProcess can stop, and --print-address=1 writes
        // the bus address to standard output, where it is read below.
        m_busDaemon.setArguments({"--config-file=/usr/share/dbus-1/session.conf", "--nofork", "--nopidfile",
                                  "--print-address=1", "--address=unix:path=" + m_dir.filePath("bus")});
        m_busDaemon.start();
        if (!m_busDaemon.waitForStarted(10000) || !m_busDaemon.waitForReadyRead(10000)) {
            QSKIP("dbus-daemon is not available to run a private bus");
        }
        // The first line printed is the address that every connection in this file uses.
        m_address = QString::fromUtf8(m_busDaemon.readLine().trimmed());
        QVERIFY(!m_address.isEmpty());

        // The fake answers on its own thread, since the caller blocks the main thread.
        m_logindThread.start();
        m_logind = std::make_unique<FakeLogind>();
        m_logind->moveToThread(&m_logindThread);
        QDBusConnection service = QDBusConnection::connectToBus(m_address, "fake-logind");
        QVERIFY(service.isConnected());
        QVERIFY(service.registerObject("/org/freedesktop/login1", m_logind.get(),
                                       QDBusConnection::ExportAllSlots));
        QVERIFY(service.registerService("org.freedesktop.login1"));
    }

    void cleanupTestCase() {
        // The connections go first, the fake's thread stops next, and only then is the fake
        // deleted, so no call can reach a deleted object.
        QDBusConnection::disconnectFromBus("fake-logind");
        QDBusConnection::disconnectFromBus("caller");
        QDBusConnection::disconnectFromBus("no-logind");
        m_logindThread.quit();
        m_logindThread.wait();
        m_logind.reset();
        if (m_busDaemon.state() != QProcess::NotRunning) {
            m_busDaemon.terminate();
            m_busDaemon.waitForFinished(10000);
        }
    }

    void logindAnswers_data() {
        QTest::addColumn<QString>("refusalName");
        QTest::addColumn<QString>("refusalText");
        QTest::addColumn<bool>("poweredOff");
        QTest::newRow("accepted") << ""
                                  << "" << true;
        QTest::newRow("polkit refuses") << "org.freedesktop.DBus.Error.InteractiveAuthorizationRequired"
                                        << "Interactive authentication required." << false;
        QTest::newRow("inhibited") << "org.freedesktop.login1.BlockedByInhibitor"
                                   << "Operation inhibited by \"korvane\"" << false;
    }
    void logindAnswers() {
        QFETCH(QString, refusalName);
        QFETCH(QString, refusalText);
        QFETCH(bool, poweredOff);
        m_logind->refusalName = refusalName;
        m_logind->refusalText = refusalText;
        // One fake serves every row, so its counters are reset before each row.
        m_logind->calls = 0;
        m_logind->interactive = -1;

        // Each row asks for the connection named caller again: the first row opens it, and later
        // rows get that same connection back.
        LogindPowerControl power(QDBusConnection::connectToBus(m_address, "caller"), 10000);
        QCOMPARE(power.powerOff(), poweredOff);
        QCOMPARE(m_logind->calls.load(), 1);
        QCOMPARE(m_logind->interactive.load(), 0);  // never waits on a password prompt
        if (poweredOff) {
            QVERIFY(power.errorText().isEmpty());
        } else {
            QVERIFY2(power.errorText().contains(refusalText), qPrintable(power.errorText()));
        }
    }

    // No logind, or no bus at all (containers, headless test machines): a reason, no crash.
    void withoutLogindOrBus() {
        LogindPowerControl noLogind(QDBusConnection::connectToBus(m_address, "no-logind"), 10000);
        // Opening fake-logind by name returns the connection that registered the service, so this
        // drops the logind name from the bus.
        QDBusConnection::connectToBus(m_address, "fake-logind").unregisterService("org.freedesktop.login1");
        const int callsBefore = m_logind->calls;
        QVERIFY(!noLogind.powerOff());
        QVERIFY(!noLogind.errorText().isEmpty());
        QCOMPARE(m_logind->calls.load(), callsBefore);

        // The socket path names a file that never exists, so no connection is made; this object is
        // built without the time-out argument.
        LogindPowerControl noBus(
            QDBusConnection::connectToBus("unix:path=" + m_dir.filePath("missing-bus"), "missing-bus"));
        QVERIFY(!noBus.powerOff());
        QVERIFY2(noBus.errorText().startsWith("no D-Bus system bus"), qPrintable(noBus.errorText()));
        QDBusConnection::disconnectFromBus("missing-bus");
    }

private:
    QTemporaryDir m_dir;
    QProcess m_busDaemon;
    QString m_address;
    QThread m_logindThread;
    std::unique_ptr<FakeLogind> m_logind;
};

}  // namespace korvane

QTEST_GUILESS_MAIN(korvane::TestPowerControl)
#include "test_power_control.moc"
