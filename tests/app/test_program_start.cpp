// The program as a user starts it: a second copy hands over to the running one and ends
// without a window, unless several copies are allowed; started by root it runs its web engine
// without the sandbox Chromium refuses to run as root.
#include <QtTest>

#include <unistd.h>

#include <QDir>
#include <QProcess>

#include "support/fake_tile_proxy.h"
#include "config/app_folders.h"
#include "config/settings.h"
#include "core/map_source.h"
#include "platform/browser_sandbox.h"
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

    void sandboxIsTurnedOffOnlyForRootWithoutASwitch_data() {
        QTest::addColumn<unsigned>("user");
        QTest::addColumn<bool>("switchSet");
        QTest::addColumn<QString>("flags");
        QTest::addColumn<bool>("turnedOff");
        QTest::newRow("root, nothing set") << 0u << false << QString() << true;
        QTest::newRow("root, other flags") << 0u << false << "--disable-gpu --no-sandboxes" << true;
        QTest::newRow("root, switch set") << 0u << true << QString() << false;
        QTest::newRow("root, flag given") << 0u << false << "--disable-gpu --no-sandbox" << false;
        QTest::newRow("ordinary user") << 1000u << false << QString() << false;
    }

    void sandboxIsTurnedOffOnlyForRootWithoutASwitch() {
        QFETCH(unsigned, user);
        QFETCH(bool, switchSet);
        QFETCH(QString, flags);
        QFETCH(bool, turnedOff);
        QCOMPARE(browserSandboxMustBeDisabled(user, switchSet, flags.toStdString()), turnedOff);
    }

    // Started as root from a plain shell (no QTWEBENGINE_ variable at all), the program says
    // once that the sandbox is off, stays up and its map page draws: the page's tiles are sent
    // to a server of the test, which sees them asked for.
    void rootStartsTheWindowWithoutAnyWebEngineVariable() {
        if (::geteuid() != 0)
            QSKIP("needs the root user");
        allowSeveralCopies(false);
        testutil::FakeTileProxy tiles;
        {
            auto settings = Settings::openDefault();
            settings->setText("MapTypeIndex", QString::number(ordinal(MapType::OsmRoadMap)));
            settings->setText("OfflineMode", "false");
            settings->setText("ShowCurrentLocationBar", "false");
        }
        QVERIFY(QDir().mkpath(AppFolders::configDir()));
        QFile sources(AppFolders::sourcesFile());
        QVERIFY(sources.open(QIODevice::WriteOnly));
        sources.write(QStringLiteral(R"([{"ordinal": %1, "host": "%2"}])")
                          .arg(ordinal(MapType::OsmRoadMap))
                          .arg(QString::fromStdString(tiles.hostAndPort()))
                          .toUtf8());
        sources.close();

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const QString& name : environment.keys()) {
            if (name.startsWith("QTWEBENGINE_"))
                environment.remove(name);
        }
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        QProcess program;
        program.setProcessEnvironment(environment);
        program.start(KORVANE_PROGRAM, {});
        QVERIFY(program.waitForStarted());
        const bool drawn = tiles.waitForRequests(1, std::chrono::seconds(60));
        const bool running = program.state() == QProcess::Running;
        program.terminate();
        if (!program.waitForFinished(10000))
            program.kill();
        program.waitForFinished(10000);
        QFile::remove(AppFolders::sourcesFile());
        const QString errors = QString::fromLocal8Bit(program.readAllStandardError());
        QVERIFY2(running && drawn, qPrintable(errors));
        QVERIFY2(!errors.contains("Running as root without --no-sandbox"), qPrintable(errors));
        QCOMPARE(errors.count("without its sandbox"), 1);
    }
};

QTEST_MAIN(ProgramStartTest)
#include "test_program_start.moc"
