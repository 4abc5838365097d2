/*
 * Tests the window that scans an imagery server for historic versions and lists what it finds.
 * Each test builds a FakeImageryServer with the versions it answers to, Settings on a memory
 * secret store, and the window. Showing the window or calling startScan starts a background scan
 * that ends with scanFinished, carrying an error text that is empty on success. The tests then
 * read the version list, the update button, the server's request count and the settings.
 */
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "config/settings.h"
#include "gui/tools/historic_imagery_window.h"
#include "platform/secret_store.h"
#include "support/background_jobs.h"
#include "support/fake_imagery_server.h"

using namespace korvane;
using korvane::testing::settleBackgroundJobs;
using korvane::testutil::FakeImageryServer;

namespace {

// Gathers a combo box's texts in order, so a whole list compares in one QCOMPARE.
QStringList items(const QComboBox* box) {
    QStringList result;
    for (int i = 0; i < box->count(); ++i)
        result << box->itemText(i);
    return result;
}

}  // namespace

class HistoricImageryWindowTest : public QObject {
    Q_OBJECT
private slots:
    void showingScansAndListsTheFoundVersions() {
        FakeImageryServer server({186, 150, 131});
        Settings settings(QString(), makeMemorySecretStore());
        HistoricImageryWindow window(settings, server.source());
        QCOMPARE(window.windowTitle(), QStringLiteral("查看历史地图"));
        QSignalSpy finished(&window, &HistoricImageryWindow::scanFinished);
        window.show();
        // The update button stays off while a scan runs.
        QVERIFY(!window.updateButton()->isEnabled());
        // Allows the background scan up to 20 seconds to end.
        QVERIFY(finished.wait(20000));
        QCOMPARE(finished[0][0].toString(), QString());
        QCOMPARE(items(window.versions()), (QStringList{"186", "150", "131"}));
        QCOMPARE(window.versions()->currentText(), QStringLiteral("186"));
        QVERIFY(window.updateButton()->isEnabled());
        // The request count for these three versions is fixed, so a change in how the scan probes
        // the server shows up here.
        QCOMPARE(server.requests(), 57);
        // Listing selects without choosing: the setting is untouched.
        QCOMPARE(settings.text("GSatMapTileVer"), QStringLiteral("186"));
    }

    // The window says what it is for on one line, shown whole, beside a usable list.
    void theWindowExplainsItselfAtAUsableSize() {
        FakeImageryServer server({186});
        Settings settings(QString(), makeMemorySecretStore());
        HistoricImageryWindow window(settings, server.source());
        QSignalSpy finished(&window, &HistoricImageryWindow::scanFinished);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* explanation = window.findChild<QLabel*>("lblExplanation");
        QVERIFY(explanation != nullptr);
        QVERIFY(explanation->text().contains(QStringLiteral("历史版本")));
        // The explanation must be one line: it holds no line break.
        QVERIFY(!explanation->text().contains('\n'));
        // A width of at least the size hint means the line is not cut off.
        QVERIFY2(
            explanation->width() >= explanation->sizeHint().width(),
            qPrintable(
                QStringLiteral("%1 < %2").arg(explanation->width()).arg(explanation->sizeHint().width())));
        QVERIFY(window.versions()->width() >= 120);
        // The window must be tall enough to hold the explanation and the list together.
        QVERIFY(window.height() >= explanation->height() + window.versions()->height());
        // Lets the scan end while the server and window still exist.
        QVERIFY(finished.wait(20000));
    }

    void nothingIsAskedBelowTheOldestVersion() {
        FakeImageryServer server({186});
        Settings settings(QString(), makeMemorySecretStore());
        // With SatMapTileVerNew at 129 the scan sends no request and lists nothing, yet it ends
        // without error and turns the button on.
        settings.setText("SatMapTileVerNew", "129");
        HistoricImageryWindow window(settings, server.source());
        QSignalSpy finished(&window, &HistoricImageryWindow::scanFinished);
        window.show();
        QVERIFY(finished.wait(20000));
        QCOMPARE(window.versions()->count(), 0);
        QCOMPARE(server.requests(), 0);
        QVERIFY(window.updateButton()->isEnabled());
    }

    void aTransportErrorEndsTheScanWithTheButtonOff() {
        // The server is destroyed at the end of the block, so its source names a server that no
        // longer answers and the scan hits a transport error.
        SourceTemplate gone;
        {
            FakeImageryServer server;
            gone = server.source();
        }
        Settings settings(QString(), makeMemorySecretStore());
        HistoricImageryWindow window(settings, gone);
        QSignalSpy finished(&window, &HistoricImageryWindow::scanFinished);
        window.startScan();
        QVERIFY(finished.wait(20000));
        QVERIFY(!finished[0][0].toString().isEmpty());
        QVERIFY(!window.updateButton()->isEnabled());
        QCOMPARE(window.versions()->count(), 0);
    }

    void aNewScanReplacesTheRunningOne() {
        FakeImageryServer server({186, 140});
        Settings settings(QString(), makeMemorySecretStore());
        HistoricImageryWindow window(settings, server.source());
        QSignalSpy finished(&window, &HistoricImageryWindow::scanFinished);
        window.startScan();
        // A second start while the first scan runs replaces it.
        window.startScan();
        QVERIFY(finished.wait(20000));
        // Only the newest scan reports, and its list holds each version once, also once the
        // replaced scan has ended.
        QVERIFY(settleBackgroundJobs());
        QCOMPARE(finished.count(), 1);
        QCOMPARE(items(window.versions()), (QStringList{"186", "140"}));
    }

    void choosingAVersionStoresItAndAsksForAReload() {
        FakeImageryServer server({186, 150});
        Settings settings(QString(), makeMemorySecretStore());
        HistoricImageryWindow window(settings, server.source());
        QSignalSpy finished(&window, &HistoricImageryWindow::scanFinished);
        QSignalSpy reloads(&window, &HistoricImageryWindow::reloadRequested);
        window.startScan();
        QVERIFY(finished.wait(20000));
        // Emitting textActivated acts as a user choosing 150: it is stored as GSatMapTileVer and
        // exactly one reload is requested.
        emit window.versions()->textActivated(QStringLiteral("150"));
        QCOMPARE(settings.text("GSatMapTileVer"), QStringLiteral("150"));
        QCOMPARE(reloads.count(), 1);
    }
};

QTEST_MAIN(HistoricImageryWindowTest)
#include "test_historic_imagery_window.moc"
