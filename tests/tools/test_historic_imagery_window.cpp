/*
 * Runs HistoricImageryWindow's version scan against a loopback tile server that returns a large
 * image for chosen versions and 404 for the rest. The tests check the listed versions, the request
 * counts, the update button's state, replacement of a running scan and storing a chosen version.
 * ImageryServer reads the version out of each tile path and counts requests under a mutex, since
 * handlers run on server threads. Tests wait on scanFinished, whose first argument is empty on
 * success and holds an error text otherwise.
 */
#include <httplib.h>

#include <mutex>
#include <set>
#include <string>
#include <thread>

#include <QComboBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "config/settings.h"
#include "platform/secret_store.h"
#include "tools/historic_imagery_window.h"

using namespace korvane;

namespace {

// A tile server on 127.0.0.1 with a big imagery tile for some versions and 404 for the rest.
class ImageryServer {
public:
    // Paths match s@ followed by digits. The captured version decides between a 4096-byte JPEG
    // body and a 404, and every hit is counted.
    explicit ImageryServer(std::set<int> big) : m_big(std::move(big)) {
        m_server.Get(R"(/vt/lyrs=s@(\d+).*)",
                     [this](const httplib::Request& request, httplib::Response& response) {
                         const int version = std::stoi(request.matches[1]);
                         const std::lock_guard lock(m_mutex);
                         ++m_requests;
                         if (m_big.count(version) != 0)
                             response.set_content(std::string(4096, 'x'), "image/jpeg");
                         else
                             response.status = 404;
                     });
        // Binds a free loopback port, listens on its own thread and spins until the listener runs,
        // so the window's first request is not refused.
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        while (!m_server.is_running())
            std::this_thread::yield();
    }
    ~ImageryServer() {
        m_server.stop();
        m_thread.join();
    }
    int requests() {
        const std::lock_guard lock(m_mutex);
        return m_requests;
    }
    // In the path template, %s takes the version and the three %d take the tile x, y and z.
    SourceTemplate source() const {
        return {"127.0.0.1:" + std::to_string(m_port),
                "/vt/lyrs=s@%s&gl=cn&src=app&x=%d&y=%d&z=%d&s=Galileo",
                false,
                {}};
    }

private:
    httplib::Server m_server;
    std::thread m_thread;
    int m_port = 0;
    std::mutex m_mutex;
    std::set<int> m_big;
    int m_requests = 0;
};

// Returns the combo box texts in display order.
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
        ImageryServer server({186, 150, 131});
        Settings settings(QString(), makeMemorySecretStore());
        HistoricImageryWindow window(settings, server.source());
        QCOMPARE(window.windowTitle(), QStringLiteral("查看历史地图"));
        QSignalSpy finished(&window, &HistoricImageryWindow::scanFinished);
        // Showing the window starts the scan, and the update button stays off until the scan ends.
        window.show();
        QVERIFY(!window.updateButton()->isEnabled());
        QVERIFY(finished.wait(20000));
        QCOMPARE(finished[0][0].toString(), QString());
        // Found versions are listed newest first, and the newest becomes current.
        QCOMPARE(items(window.versions()), (QStringList{"186", "150", "131"}));
        QCOMPARE(window.versions()->currentText(), QStringLiteral("186"));
        QVERIFY(window.updateButton()->isEnabled());
        QCOMPARE(server.requests(), 57);
        // Listing selects without choosing: the setting is untouched.
        QCOMPARE(settings.text("GSatMapTileVer"), QStringLiteral("186"));
    }

    void nothingIsAskedBelowTheOldestVersion() {
        ImageryServer server({186});
        Settings settings(QString(), makeMemorySecretStore());
        // With SatMapTileVerNew at 129, the scan makes no request, ends with an empty list and
        // still turns the button on.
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
        SourceTemplate gone;
        {
            // Destroying the server closes its port, so the kept source points at nothing and
            // every request fails in transport.
            ImageryServer server({});
            gone = server.source();
        }
        Settings settings(QString(), makeMemorySecretStore());
        HistoricImageryWindow window(settings, gone);
        QSignalSpy finished(&window, &HistoricImageryWindow::scanFinished);
        window.startScan();
        QVERIFY(finished.wait(20000));
        QVERIFY(!finished[0][0].toString().isEmpty());
        // After a failed scan the button stays off and the list stays empty.
        QVERIFY(!window.updateButton()->isEnabled());
        QCOMPARE(window.versions()->count(), 0);
    }

    void aNewScanReplacesTheRunningOne() {
        ImageryServer server({186, 140});
        Settings settings(QString(), makeMemorySecretStore());
        HistoricImageryWindow window(settings, server.source());
        QSignalSpy finished(&window, &HistoricImageryWindow::scanFinished);
        // The second call starts before the first finishes. The 200 ms wait after the first report
        // gives any late report from the replaced scan time to arrive.
        window.startScan();
        window.startScan();
        QVERIFY(finished.wait(20000));
        // Only the newest scan reports, and its list holds each version once.
        QTest::qWait(200);
        QCOMPARE(finished.count(), 1);
        QCOMPARE(items(window.versions()), (QStringList{"186", "140"}));
    }

    void choosingAVersionStoresItAndAsksForAReload() {
        ImageryServer server({186, 150});
        Settings settings(QString(), makeMemorySecretStore());
        HistoricImageryWindow window(settings, server.source());
        QSignalSpy finished(&window, &HistoricImageryWindow::scanFinished);
        QSignalSpy reloads(&window, &HistoricImageryWindow::reloadRequested);
        window.startScan();
        QVERIFY(finished.wait(20000));
        // Emitting textActivated acts as a user choice. The version is written to GSatMapTileVer
        // and reloadRequested fires once.
        emit window.versions()->textActivated(QStringLiteral("150"));
        QCOMPARE(settings.text("GSatMapTileVer"), QStringLiteral("150"));
        QCOMPARE(reloads.count(), 1);
    }
};

// Generates main for the test class; the moc include is needed for the Q_OBJECT class defined in
// this file.
QTEST_MAIN(HistoricImageryWindowTest)
#include "test_historic_imagery_window.moc"
