/*
 * Drives ElevationWindow against a local HTTP server that fakes the directions and elevation
 * endpoints. The tests check the default controls, the missing-key message, the filled list and
 * chart, KML and workbook export, travel-mode changes and the clipboard copy. MapsServer runs on
 * its own thread and records each request path and the last mode parameter under a mutex, and the
 * tests read these after profileFinished fires. Each test builds its own Settings with an
 * in-memory secret store and a RecordingPrompts, so messages shown to the user can be compared as
 * plain strings. The lambda given to the window supplies the route points.
 */
#include <httplib.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <QApplication>
#include <QAreaSeries>
#include <QChart>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineSeries>
#include <QProcess>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include "config/settings.h"
#include "platform/secret_store.h"
#include "tools/elevation_window.h"
#include "widgets/user_prompts.h"

using namespace korvane;

namespace {

// Captures every information message and answers no to every question, so no test blocks on a
// dialog and the shown text can be compared afterwards.
struct RecordingPrompts final : UserPrompts {
    QStringList texts;
    void showInformation(const QString& text) override { texts << text; }
    bool askYesNo(const QString&) override { return false; }
    bool askYesNoWarning(const QString&) override { return false; }
    bool powerOffCountdown() override { return false; }
};

// The directions and elevation services on 127.0.0.1. The elevation answer goes west to east
// and back, so the chart's order (by longitude) differs from the list's.
class MapsServer {
public:
    // Handlers run on the server's worker threads, so each one goes through record, which takes
    // the mutex before touching shared state.
    MapsServer() {
        m_server.Get("/maps/api/directions/json",
                     [this](const httplib::Request& request, httplib::Response& response) {
                         record(request);
                         response.set_content(m_directions, "application/json");
                     });
        m_server.Get("/maps/api/elevation/json",
                     [this](const httplib::Request& request, httplib::Response& response) {
                         record(request);
                         // This answer is fixed whatever the request asks. Its longitudes run
                         // 106.7, 106.9, 106.8, so a chart sorted by longitude puts the 1200
                         // sample in the middle while the list keeps 1300.25 second.
                         response.set_content(R"({"status":"OK","results":[
                {"location":{"lat":26.5,"lng":106.7},"elevation":1100.5},
                {"location":{"lat":26.6,"lng":106.9},"elevation":1300.25},
                {"location":{"lat":26.7,"lng":106.8},"elevation":1200}]})",
                                              "application/json");
                     });
        // Binding a free loopback port before listening makes the port known at once. The loop
        // below waits until the listener runs, so the first request is not refused.
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        while (!m_server.is_running())
            std::this_thread::yield();
    }
    // stop makes listen_after_bind return, so the join cannot hang.
    ~MapsServer() {
        m_server.stop();
        m_thread.join();
    }
    ServiceHosts hosts() const {
        ServiceHosts hosts;
        // Every GoogleMaps request the window makes goes to this loopback server.
        hosts.setHost(WebService::GoogleMaps, {"127.0.0.1:" + std::to_string(m_port), false});
        return hosts;
    }
    std::vector<std::string> paths() {
        const std::lock_guard lock(m_mutex);
        return m_paths;
    }
    std::string lastMode() {
        const std::lock_guard lock(m_mutex);
        return m_mode;
    }
    void setDirections(std::string body) {
        const std::lock_guard lock(m_mutex);
        m_directions = std::move(body);
    }

private:
    // Paths are kept in arrival order. m_mode changes only when a request carries a mode
    // parameter, so it holds the last one seen.
    void record(const httplib::Request& request) {
        const std::lock_guard lock(m_mutex);
        m_paths.push_back(request.path);
        if (request.has_param("mode"))
            m_mode = request.get_param_value("mode");
    }

    httplib::Server m_server;
    std::thread m_thread;
    int m_port = 0;
    std::mutex m_mutex;
    std::vector<std::string> m_paths;
    std::string m_mode;
    // Default directions body; setDirections replaces it for later requests.
    std::string m_directions =
        R"({"status":"OK","routes":[{"overview_polyline":{"points":"_p~iF~ps|U_ulLnnqC"}}]})";
};

const LatLngList kRoute{{26.5, 106.7}, {26.6, 106.8}, {26.7, 106.9}};

// Runs unzip -p, which writes the member's bytes to standard output, waits up to 20 seconds and
// returns whatever was printed, read as UTF-8.
QString unzipped(const QString& file, const QString& member) {
    QProcess unzip;
    unzip.start("unzip", {"-p", file, member});
    unzip.waitForFinished(20000);
    return QString::fromUtf8(unzip.readAllStandardOutput());
}

}  // namespace

class ElevationWindowTest : public QObject {
    Q_OBJECT
private slots:
    void theControlsStartAsTheUserExpects() {
        Settings settings(QString(), makeMemorySecretStore());
        RecordingPrompts prompts;
        // An empty route and default hosts are enough, since only the initial state of the
        // controls is read.
        ElevationWindow window(settings, prompts, ServiceHosts(), [] { return LatLngList{}; });
        QCOMPARE(window.windowTitle(), QStringLiteral("路线和高程提取"));
        QCOMPARE(window.samplesBox()->minimum(), 2);
        QCOMPARE(window.samplesBox()->maximum(), 512);
        QCOMPARE(window.samplesBox()->singleStep(), 10);
        QCOMPARE(window.samplesBox()->value(), 128);
        QCOMPARE(window.travelModeBox()->currentText(), QStringLiteral("驾车"));
        QCOMPARE(window.travelModeBox()->count(), 4);
        QCOMPARE(window.list()->headerItem()->text(3), QStringLiteral("高程(米)"));
    }

    void withoutAKeyTheWindowNamesItAndAsksNothing() {
        MapsServer server;
        Settings settings(QString(), makeMemorySecretStore());
        RecordingPrompts prompts;
        // No GoogleMapsKey is set, so the profile must end with an error naming the key, shown
        // once through the prompts, and no request may reach the server.
        ElevationWindow window(settings, prompts, server.hosts(), [] { return kRoute; });
        QSignalSpy finished(&window, &ElevationWindow::profileFinished);
        window.computeProfile();
        QVERIFY(finished.wait(20000));
        const QString error = finished[0][0].toString();
        QVERIFY2(error.contains("GoogleMapsKey") && error.contains("设置"), qPrintable(error));
        QCOMPARE(prompts.texts, QStringList{error});
        QVERIFY(server.paths().empty());
    }

    void aRouteFillsListAndChartAndExportsReadBack() {
        MapsServer server;
        Settings settings(QString(), makeMemorySecretStore());
        settings.setText("GoogleMapsKey", "test-key");
        RecordingPrompts prompts;
        ElevationWindow window(settings, prompts, server.hosts(), [] { return kRoute; });
        QSignalSpy finished(&window, &ElevationWindow::profileFinished);
        window.computeProfile();
        QVERIFY(finished.wait(20000));
        QCOMPARE(finished[0][0].toString(), QString());
        QCOMPARE(server.paths(),
                 (std::vector<std::string>{"/maps/api/directions/json", "/maps/api/elevation/json"}));
        // The default travel mode is sent as driving.
        QCOMPARE(server.lastMode(), std::string("driving"));

        // Rows follow the elevation answer's order. The second row is the 106.9 / 26.6 / 1300.25
        // sample, in the columns number, longitude, latitude, elevation.
        QCOMPARE(window.list()->topLevelItemCount(), 3);
        const QTreeWidgetItem* second = window.list()->topLevelItem(1);
        QCOMPARE(second->text(0), QStringLiteral("2"));
        // Samples are kept as 32-bit numbers.
        QCOMPARE(second->text(1), QString::number(static_cast<double>(106.9F), 'f', 6));
        QCOMPARE(second->text(2), QString::number(static_cast<double>(26.6F), 'f', 6));
        QCOMPARE(second->text(3), QStringLiteral("1300.25"));
        QVERIFY2(window.lengthLabel()->text().contains(QStringLiteral("公里")),
                 qPrintable(window.lengthLabel()->text()));

        // The chart goes by ascending longitude.
        QCOMPARE(window.chart()->series().size(), 1);
        // The only series is an area series, and its upper line holds the plotted samples.
        auto* area = qobject_cast<QAreaSeries*>(window.chart()->series().front());
        QVERIFY(area != nullptr);
        const QList<QPointF> points = area->upperSeries()->points();
        QCOMPARE(points.size(), 3);
        // Sorted by longitude, 106.7, 106.8 and 106.9 carry 1100.5, 1200 and 1300.25, so the
        // middle point is 1200 rather than the list's second value.
        QCOMPARE(points[1].y(), 1200.0);
        QVERIFY(points[0].x() < points[1].x() && points[1].x() < points[2].x());

        QTemporaryDir folder;
        const QString kml = folder.filePath("route.kml");
        window.saveTo(kml, CoordType::Google);
        QFile kmlFile(kml);
        QVERIFY(kmlFile.open(QIODevice::ReadOnly));
        const QByteArray kmlBytes = kmlFile.readAll();
        // The KML starts with a UTF-8 byte order mark, writes coordinates to four decimals and
        // names the file inside the document.
        QVERIFY(kmlBytes.startsWith("\xEF\xBB\xBF"));
        QVERIFY2(kmlBytes.contains("106.9000"), kmlBytes.constData());
        QVERIFY(kmlBytes.contains("route.kml"));

        const QString sheet = folder.filePath("route.xlsx");
        window.saveTo(sheet, CoordType::Gps);
        QVERIFY(QFile::exists(sheet));
        // Only the KML and the workbook may remain in the folder after both saves.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files).size(), 2);  // no temporary left
        if (QStandardPaths::findExecutable("unzip").isEmpty())
            QSKIP("unzip is needed to read the workbook back");
        // Cell text may sit in the shared strings or in the sheet itself, so both parts are
        // searched. The header must name the GPS coordinate type chosen for this save.
        const QString strings =
            unzipped(sheet, "xl/sharedStrings.xml") + unzipped(sheet, "xl/worksheets/sheet1.xml");
        QVERIFY2(strings.contains(QStringLiteral("经度(GPS坐标)")), qPrintable(strings));
        QVERIFY(strings.contains(QStringLiteral("1300.25")));
    }

    void changingTheModeAsksAgainAndAFailureIsShown() {
        MapsServer server;
        Settings settings(QString(), makeMemorySecretStore());
        settings.setText("GoogleMapsKey", "test-key");
        RecordingPrompts prompts;
        ElevationWindow window(settings, prompts, server.hosts(), [] { return kRoute; });
        QSignalSpy finished(&window, &ElevationWindow::profileFinished);
        server.setDirections(R"({"status":"ZERO_RESULTS","routes":[]})");
        // Changing the mode alone starts a new profile. Index 3 is sent as transit, and the
        // directions answer now holds no routes.
        window.travelModeBox()->setCurrentIndex(3);  // "火车"
        QVERIFY(finished.wait(20000));
        QCOMPARE(server.lastMode(), std::string("transit"));
        // A route with no results is reported through the prompts and leaves the list empty.
        QCOMPARE(prompts.texts,
                 QStringList{QStringLiteral("您所选取的几点之间无路可走，请拖动标注点更改路线。")});
        QCOMPARE(window.list()->topLevelItemCount(), 0);

        // Index 0 skips the directions request, so the last path is elevation and the fixed
        // elevation answer fills three rows.
        window.travelModeBox()->setCurrentIndex(0);  // "直线": no route asked
        QVERIFY(finished.wait(20000));
        QCOMPARE(server.paths().back(), std::string("/maps/api/elevation/json"));
        QCOMPARE(window.list()->topLevelItemCount(), 3);
    }

    void copyGivesTheEncodedPositionsLatitudeFirst() {
        Settings settings(QString(), makeMemorySecretStore());
        RecordingPrompts prompts;
        ElevationWindow window(settings, prompts, ServiceHosts(), [] { return LatLngList{}; });
        // The input is a length, a bar, then latitude, longitude and elevation triples. Here 500
        // becomes the metre total in the label.
        window.plotElevation("500|26.5,106.7,10,26.6,106.9,20");
        QCOMPARE(window.lengthLabel()->text(), QStringLiteral(" 总距离：500 米"));
        auto* copy = window.findChild<QAction*>("actCopy");
        QVERIFY(copy != nullptr);
        copy->trigger();
        // The copy action puts the two positions on the clipboard in encoded form, latitude before
        // longitude.
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("_xv`D_zfjS_pR_af@"));
    }
};

// QTEST_MAIN supplies main with a QApplication, which the widgets and the clipboard need. The moc
// include is required because the Q_OBJECT test class is defined in this .cpp.
QTEST_MAIN(ElevationWindowTest)
#include "test_elevation_window.moc"
