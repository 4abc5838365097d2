#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <unistd.h>
#include <cstdio>
#include <cstdlib>

#include "platform/single_instance.h"

namespace korvane {
namespace {

// When set, this test program acts as another copy of the program: "primary:<name>" listens
// until it is killed; "second:<name>" tries to start and asks the primary to come forward.
constexpr const char* kCopyRole = "KORVANE_TEST_COPY_ROLE";

int runAsCopy(const QString& role) {
    const QString name = role.section(':', 1);
    SingleInstance instance(name);
    if (role.startsWith("primary:")) {
        if (!instance.becomePrimary()) {
            return 3;
        }
        std::puts("ready");
        std::fflush(stdout);
        // Killed by the test; ends by itself should the test die first.
        QTimer::singleShot(60000, [] { std::_Exit(4); });
        QCoreApplication::exec();
        return 5;
    }
    if (instance.becomePrimary()) {
        return 1;
    }
    return instance.activatePrimary() ? 0 : 2;
}

QString uniqueName(const char* what) {
    static int serial = 0;
    return QStringLiteral("korvane-test-%1-%2-%3")
        .arg(QCoreApplication::applicationPid())
        .arg(what)
        .arg(++serial);
}

void startCopy(QProcess& process, const QString& role) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kCopyRole, role);
    process.setProcessEnvironment(env);
    process.setProgram(QCoreApplication::applicationFilePath());
    // initTestCase() takes the role over before any test runs.
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start();
}

bool waitForLine(QProcess& process, const QByteArray& wanted) {
    while (process.waitForReadyRead(10000)) {
        while (process.canReadLine()) {
            if (process.readLine().trimmed() == wanted) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace

class TestSingleInstance : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        const QString role = qEnvironmentVariable(kCopyRole);
        if (!role.isEmpty()) {
            std::exit(runAsCopy(role));
        }
    }

    void secondCopyInOneProcessActivatesTheFirst() {
        const QString name = uniqueName("pair");
        SingleInstance first(name);
        SingleInstance second(name);
        QVERIFY(first.becomePrimary());
        QVERIFY(first.becomePrimary());  // asking again changes nothing
        QVERIFY(first.isPrimary());
        QVERIFY(!second.becomePrimary());
        QVERIFY(!second.isPrimary());
        QVERIFY(!second.errorText().isEmpty());

        QSignalSpy activations(&first, &SingleInstance::activationRequested);
        QVERIFY(second.activatePrimary());
        QVERIFY(second.activatePrimary());
        QTRY_COMPARE(activations.count(), 2);
        // The probe of becomePrimary() and other talk on the socket are not requests.
        QTest::qWait(100);
        QCOMPARE(activations.count(), 2);
    }

    // Only the "activate" line counts; junk and over-long lines are dropped without a signal.
    // Each junk line is followed by a real request on the same connection, which the primary
    // reads in order: when that request has arrived, the junk before it has been read too.
    void otherMessagesDoNotActivate() {
        const QString name = uniqueName("junk");
        SingleInstance primary(name);
        QVERIFY(primary.becomePrimary());
        QSignalSpy activations(&primary, &SingleInstance::activationRequested);
        int requests = 0;
        for (const QByteArray& junk : {QByteArray("hello\n"), QByteArray("activate now\n")}) {
            QLocalSocket client;
            client.connectToServer(name);
            QVERIFY(client.waitForConnected(5000));
            client.write(junk + "activate\n");
            QVERIFY(client.waitForBytesWritten(5000));
            ++requests;
            QTRY_VERIFY(activations.count() >= requests);
            QCOMPARE(activations.count(), requests);
            client.disconnectFromServer();
        }
        // An over-long line ends the connection: the primary hangs up without a signal.
        QLocalSocket client;
        client.connectToServer(name);
        QVERIFY(client.waitForConnected(5000));
        client.write(QByteArray(4096, 'a'));
        QVERIFY(client.waitForBytesWritten(5000));
        QTRY_COMPARE(client.state(), QLocalSocket::UnconnectedState);
        QCOMPARE(activations.count(), requests);
    }

    void nobodyToActivate() {
        SingleInstance lonely(uniqueName("lonely"));
        QVERIFY(!lonely.activatePrimary());
        QVERIFY(!lonely.errorText().isEmpty());
        QVERIFY(lonely.becomePrimary());  // and it may then start as the first copy
    }

    // The primary closing normally frees the name for the next copy.
    void nameIsFreedWhenThePrimaryEnds() {
        const QString name = uniqueName("freed");
        {
            SingleInstance first(name);
            QVERIFY(first.becomePrimary());
        }
        SingleInstance next(name);
        QVERIFY(next.becomePrimary());
    }

    // A second copy started as its own process reaches the first one.
    void secondCopyAsAnotherProcess() {
        const QString name = uniqueName("process");
        SingleInstance primary(name);
        QVERIFY(primary.becomePrimary());
        QSignalSpy activations(&primary, &SingleInstance::activationRequested);
        QProcess copy;
        QSignalSpy finished(&copy, &QProcess::finished);
        startCopy(copy, "second:" + name);
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 60000);
        QCOMPARE(copy.exitStatus(), QProcess::NormalExit);
        QCOMPARE(copy.exitCode(), 0);
        QTRY_COMPARE(activations.count(), 1);
    }

    // A copy that was killed leaves its socket behind; the next copy takes the name over.
    void crashedCopyLeavesASocketThatIsTakenOver() {
        const QString name = uniqueName("crashed");
        QProcess crashed;
        startCopy(crashed, "primary:" + name);
        QVERIFY(waitForLine(crashed, "ready"));
        {
            SingleInstance second(name);
            QVERIFY(!second.becomePrimary());  // still alive: not ours to take
        }
        crashed.kill();
        QVERIFY(crashed.waitForFinished(10000));
        QVERIFY(QFile::exists(QDir::temp().filePath(name)));  // the socket file stayed

        SingleInstance asker(name);
        QVERIFY(!asker.activatePrimary());
        SingleInstance next(name);
        QVERIFY(next.becomePrimary());
        QSignalSpy activations(&next, &SingleInstance::activationRequested);
        QVERIFY(asker.activatePrimary());
        QTRY_COMPARE(activations.count(), 1);
    }

    // One name per user and per KORVANE_HOME: a portable copy or a test run never reaches the
    // user's installed copy.
    void defaultNameFollowsUserAndHome() {
        const QByteArray saved = qgetenv("KORVANE_HOME");
        auto nameWithHome = [](const char* home) {
            if (home == nullptr) {
                qunsetenv("KORVANE_HOME");
            } else {
                qputenv("KORVANE_HOME", home);
            }
            return SingleInstance::defaultServerName();
        };
        const QString installed = nameWithHome(nullptr);
        const QString homeA = nameWithHome("/tmp/korvane-a");
        const QString homeASlash = nameWithHome("/tmp/korvane-a/");
        const QString homeB = nameWithHome("/tmp/korvane-b");
        qputenv("KORVANE_HOME", saved);

        QCOMPARE(installed, QStringLiteral("korvane-%1").arg(::getuid()));
        QVERIFY(homeA.startsWith(installed + "-"));
        QCOMPARE(homeASlash, homeA);
        QVERIFY(homeA != homeB);
        if (!saved.isEmpty()) {
            QVERIFY(SingleInstance().serverName() != installed);  // as when run by ctest
        }
        QCOMPARE_LE(homeA.size(), 60);  // a socket path has little room
    }
};

}  // namespace korvane

QTEST_GUILESS_MAIN(korvane::TestSingleInstance)
#include "test_single_instance.moc"
