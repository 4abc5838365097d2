/*
 * Drives an ElevationWindow with settings held in memory, prompts recorded by FakePrompts, and
 * either no services or a local fake maps server whose request paths, mode and sample count can be
 * read back. A route request runs through computeProfile or requestRoute, and profileFinished
 * carries an empty string on success or the error text; QSignalSpy waits for it. With a
 * RecordedPage attached, every script the window sends to the map page is kept as text, so tests
 * check what reaches the page instead of service calls. plotElevation feeds sample text
 * ("distance|lat,lng,elevation,...") straight into list and chart, and the helpers send synthetic
 * mouse and wheel events to the chart's viewport.
 */
#include <cmath>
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
#include <QMouseEvent>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <QValueAxis>
#include <QWheelEvent>

#include "config/settings.h"
#include "gui/elevation/elevation_chart_view.h"
#include "gui/elevation/elevation_window.h"
#include "gui/widgets/user_prompts.h"
#include "platform/secret_store.h"
#include "support/background_jobs.h"
#include "support/fake_maps_server.h"
#include "support/fake_prompts.h"

using namespace korvane;
using korvane::testing::settleBackgroundJobs;
using korvane::testutil::MapsServer;

namespace {

// Latitude before longitude. This is what the window's route lambda returns in the tests that use
// it.
const LatLngList kRoute{{26.5, 106.7}, {26.6, 106.8}, {26.7, 106.9}};

// Three samples whose numbers are exact in 32 bits; the route doubles back, so by longitude the
// chart shows the second, the third and then the first sample.
constexpr char kDoublingBack[] = "1000|26.5,106.875,100,26.625,106.625,300,26.75,106.75,200.5";

// Stands in for the map page: keeps the script texts sent to it.
struct RecordedPage {
    // Kept in the order sent; tests read the first, the last, or the whole list.
    QStringList scripts;
    void attachTo(ElevationWindow& window) {
        // The lambda captures this. Each test declares the page before the window, so the page is
        // destroyed after the window.
        window.setMapPage(new QWidget, [this](const QString& code) { scripts << code; });
    }
};

// A button-less move sent with sendEvent, so hover handling has run by the time the next line
// executes.
void moveMouse(QWidget* widget, const QPointF& at) {
    QMouseEvent move(QEvent::MouseMove, at, widget->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

// The chart point `value` in the chart view's viewport, `below` pixels under the line.
QPointF chartPixel(ElevationWindow& window, const QPointF& value, double below = 3) {
    QChart* chart = window.chart();
    // mapToPosition gives scene coordinates for the first series. Adding `below` moves the point
    // down, since scene y grows downward.
    const QPointF scene = chart->mapToPosition(value, chart->series().front()) + QPointF(0, below);
    // Viewport coordinates, because that is where the mouse events are delivered.
    return window.chartView()->mapFromScene(scene);
}

double xSpan(QChart* chart) {
    // Reads the first horizontal axis. The ratio of two spans, before and after a wheel step,
    // gives the zoom factor.
    auto* axis = qobject_cast<QValueAxis*>(chart->axes(Qt::Horizontal).front());
    return axis->max() - axis->min();
}

QString unzipped(const QString& file, const QString& member) {
    QProcess unzip;
    // "-p" writes the member's bytes to standard output. If unzip fails or runs past 20 seconds,
    // the result is empty and the later contains() checks fail.
    unzip.start("unzip", {"-p", file, member});
    unzip.waitForFinished(20000);
    return QString::fromUtf8(unzip.readAllStandardOutput());
}

}  // namespace

class ElevationWindowTest : public QObject {
    Q_OBJECT
private slots:
    // Checks the defaults: sample count 2 to 512 in steps of 10 starting at 128, four travel modes
    // with driving selected, and the elevation column heading.
    void theControlsStartAsTheUserExpects() {
        Settings settings(QString(), makeMemorySecretStore());
        testutil::FakePrompts prompts;
        ElevationWindow window(settings, prompts, ServiceHosts(), [] { return LatLngList{}; });
        QCOMPARE(window.windowTitle(), QStringLiteral("路线和高程提取"));
        QCOMPARE(window.samplesBox()->minimum(), 2);
        QCOMPARE(window.samplesBox()->maximum(), 512);
        QCOMPARE(window.samplesBox()->singleStep(), 10);
        QCOMPARE(window.samplesBox()->value(), 128);
        QCOMPARE(window.travelModeBox()->currentText(), QStringLiteral("驾车"));
        QCOMPARE(window.travelModeBox()->count(), 4);
        QCOMPARE(window.list()->headerItem()->text(3), QStringLiteral("高程(米)"));
        // Nothing to show yet: the one line says how to start.
        QCOMPARE(window.noticeLabel()->text(), QStringLiteral("点击地图添加拐点"));
        // isVisibleTo answers for the window hierarchy even though the window itself is never
        // shown.
        QVERIFY(window.noticeLabel()->isVisibleTo(&window));
    }

    // Without GoogleMapsKey every route request of the page would fail the same way: the notice
    // line names the key, no box opens and nothing is asked of the services. Once the key is
    // set, the next request is answered and the line shows the hint again.
    void withoutAKeyTheNoticeLineNamesItAndNoBoxOpens() {
        MapsServer server;
        Settings settings(QString(), makeMemorySecretStore());
        testutil::FakePrompts prompts;
        RecordedPage page;
        ElevationWindow window(settings, prompts, server.hosts(), [] { return LatLngList{}; });
        page.attachTo(window);
        QSignalSpy finished(&window, &ElevationWindow::profileFinished);
        for (int click = 0; click < 3; ++click)
            window.requestRoute(kRoute, "driving", 128);
        // The count is checked without waiting, so each keyless request finishes before
        // requestRoute returns.
        QCOMPARE(finished.size(), 3);
        const QString error = finished[0][0].toString();
        QVERIFY2(error.contains("GoogleMapsKey") && error.contains("设置"), qPrintable(error));
        QCOMPARE(window.noticeLabel()->text(), error);
        QCOMPARE(prompts.messages(), QStringList());
        QVERIFY(server.paths().empty());

        // The key is read at request time, so setting it now is enough for the next request.
        settings.setText("GoogleMapsKey", "test-key");
        window.requestRoute(kRoute, "driving", 128);
        QVERIFY(finished.wait(20000));
        QCOMPARE(finished.last()[0].toString(), QString());
        QCOMPARE(window.noticeLabel()->text(), QStringLiteral("点击地图添加拐点"));
        // One directions request and then one elevation request: the earlier keyless attempts sent
        // nothing.
        QCOMPARE(server.paths().size(), std::size_t{2});
        QCOMPARE(prompts.messages(), QStringList());
    }

    void aRouteFillsListAndChartAndExportsReadBack() {
        MapsServer server;
        Settings settings(QString(), makeMemorySecretStore());
        settings.setText("GoogleMapsKey", "test-key");
        testutil::FakePrompts prompts;
        ElevationWindow window(settings, prompts, server.hosts(), [] { return kRoute; });
        QSignalSpy finished(&window, &ElevationWindow::profileFinished);
        // With no page attached, computeProfile takes the route from the lambda, here kRoute.
        window.computeProfile();
        QVERIFY(finished.wait(20000));
        QCOMPARE(finished[0][0].toString(), QString());
        QCOMPARE(server.paths(),
                 (std::vector<std::string>{"/maps/api/directions/json", "/maps/api/elevation/json"}));
        QCOMPARE(server.lastMode(), std::string("driving"));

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
        auto* area = qobject_cast<QAreaSeries*>(window.chart()->series().front());
        QVERIFY(area != nullptr);
        const QList<QPointF> points = area->upperSeries()->points();
        QCOMPARE(points.size(), 3);
        // The middle chart point need not be the second row: it holds 1200 here, while that row
        // holds 1300.25.
        QCOMPARE(points[1].y(), 1200.0);
        QVERIFY(points[0].x() < points[1].x() && points[1].x() < points[2].x());

        QTemporaryDir folder;
        const QString kml = folder.filePath("route.kml");
        window.saveTo(kml, Datum::Gcj02);
        QFile kmlFile(kml);
        QVERIFY(kmlFile.open(QIODevice::ReadOnly));
        const QByteArray kmlBytes = kmlFile.readAll();
        // The KML starts with the UTF-8 byte order mark EF BB BF.
        QVERIFY(kmlBytes.startsWith("\xEF\xBB\xBF"));
        QVERIFY2(kmlBytes.contains("106.9000"), kmlBytes.constData());
        // The file's own name is written inside the KML.
        QVERIFY(kmlBytes.contains("route.kml"));

        const QString sheet = folder.filePath("route.xlsx");
        window.saveTo(sheet, Datum::Wgs84);
        QVERIFY(QFile::exists(sheet));
        // Exactly two files (the KML and the workbook) means the save left no temporary file
        // beside them.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files).size(), 2);  // no temporary left
        if (QStandardPaths::findExecutable("unzip").isEmpty())
            QSKIP("unzip is needed to read the workbook back");
        const QString strings =
            unzipped(sheet, "xl/sharedStrings.xml") + unzipped(sheet, "xl/worksheets/sheet1.xml");
        QVERIFY2(strings.contains(QStringLiteral("经度(GPS坐标)")), qPrintable(strings));
        QVERIFY(strings.contains(QStringLiteral("1300.25")));
    }

    void changingTheModeAsksAgainAndAFailureIsShown() {
        MapsServer server;
        Settings settings(QString(), makeMemorySecretStore());
        settings.setText("GoogleMapsKey", "test-key");
        testutil::FakePrompts prompts;
        ElevationWindow window(settings, prompts, server.hosts(), [] { return kRoute; });
        QSignalSpy finished(&window, &ElevationWindow::profileFinished);
        // With no page attached, changing the combo is enough to start a new request. The
        // ZERO_RESULTS answer becomes a box, unlike the missing key in the test above.
        server.setDirections(R"({"status":"ZERO_RESULTS","routes":[]})");
        window.travelModeBox()->setCurrentIndex(3);  // "火车"
        QVERIFY(finished.wait(20000));
        QCOMPARE(server.lastMode(), std::string("transit"));
        QCOMPARE(prompts.messages(),
                 QStringList{QStringLiteral("您所选取的几点之间无路可走，请拖动标注点更改路线。")});
        QCOMPARE(window.list()->topLevelItemCount(), 0);

        // Index 0 asks for no directions: only the elevation service is called, and the list fills
        // with three rows.
        window.travelModeBox()->setCurrentIndex(0);  // "直线": no route asked
        QVERIFY(finished.wait(20000));
        QCOMPARE(server.paths().back(), std::string("/maps/api/elevation/json"));
        QCOMPARE(window.list()->topLevelItemCount(), 3);
    }

    void copyGivesTheEncodedPositionsLatitudeFirst() {
        Settings settings(QString(), makeMemorySecretStore());
        testutil::FakePrompts prompts;
        ElevationWindow window(settings, prompts, ServiceHosts(), [] { return LatLngList{}; });
        // The part before "|" is the total distance in metres, as the length label shows.
        window.plotElevation("500|26.5,106.7,10,26.6,106.9,20");
        QCOMPARE(window.lengthLabel()->text(), QStringLiteral(" 总距离：500 米"));
        auto* copy = window.findChild<QAction*>("actCopy");
        QVERIFY(copy != nullptr);
        copy->trigger();
        // The expected text is the two plotted positions encoded, latitude first. It comes from
        // the samples, not from the route lambda, which is empty here.
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("_xv`D_zfjS_pR_af@"));
    }

    void withAPageTheRouteComesFromThePageAndTheAnswerGoesBackToIt() {
        MapsServer server;
        Settings settings(QString(), makeMemorySecretStore());
        settings.setText("GoogleMapsKey", "test-key");
        testutil::FakePrompts prompts;
        RecordedPage page;
        ElevationWindow window(settings, prompts, server.hosts(), [] { return kRoute; });
        page.attachTo(window);

        // Sample count and travel mode are the page's to act on; nothing is asked of the services.
        window.samplesBox()->setValue(2);
        // Combo index and the script it sends: 0 direct, 1 walking, 2 driving, 3 transit.
        const std::vector<std::pair<int, QString>> modes{{3, R"(changeTravelMode("transit"))"},
                                                         {1, R"(changeTravelMode("walking"))"},
                                                         {0, R"(changeTravelMode("direct"))"},
                                                         {2, R"(changeTravelMode("driving"))"}};
        for (const auto& [index, script] : modes) {
            window.travelModeBox()->setCurrentIndex(index);
            QCOMPARE(page.scripts.last(), script);
        }
        // The sample count from setValue(2) is the first script sent, before any mode change.
        QCOMPARE(page.scripts.first(), QStringLiteral("changeSamples(2);"));
        QVERIFY(server.paths().empty());
        // The page starts without a route: the area on the main map is never sent as one.
        window.sendRouteOptions();
        // sendRouteOptions sends nothing containing "Route", so the main map's line never reaches
        // the page.
        QCOMPARE(page.scripts.filter(QStringLiteral("Route")), QStringList());

        // The page's route request: the answer is drawn by the page before the window lists it.
        QSignalSpy finished(&window, &ElevationWindow::profileFinished);
        // Here requestRoute stands in for the page's own route request.
        window.requestRoute(kRoute, "walking", 2);
        QVERIFY(finished.wait(20000));
        QCOMPARE(finished[0][0].toString(), QString());
        QCOMPARE(server.lastMode(), std::string("walking"));
        // The answer goes to the page as text: positions with six decimals, elevation with three.
        QVERIFY2(page.scripts.last().startsWith(QStringLiteral("showElevationResult(\"")) &&
                     page.scripts.last().contains(QStringLiteral(",26.600000,106.900000,1300.250,")),
                 qPrintable(page.scripts.last()));
        // At profileFinished the list is still empty; with a page attached it is not filled at
        // that point.
        QCOMPARE(window.list()->topLevelItemCount(), 0);
    }

    // A window closed while the directions service still holds its answer goes at once; the
    // answer, released afterwards, reaches neither the page nor a box.
    void aWindowClosedWhileItsRequestRunsNeitherBlocksNorHearsTheAnswer() {
        MapsServer server;
        // The server keeps every answer until releaseAnswers, so the directions request stays
        // pending.
        server.holdAnswers();
        Settings settings(QString(), makeMemorySecretStore());
        settings.setText("GoogleMapsKey", "test-key");
        testutil::FakePrompts prompts;
        RecordedPage page;
        auto window =
            std::make_unique<ElevationWindow>(settings, prompts, server.hosts(), [] { return kRoute; });
        page.attachTo(*window);
        window->show();
        window->requestRoute(kRoute, "driving", 2);
        // Waiting until the request has reached the server makes sure the window is destroyed
        // mid-request.
        QTRY_COMPARE_WITH_TIMEOUT(server.paths().size(), std::size_t{1}, 20000);
        // A copy of the scripts before closing; nothing may be added after this point.
        const QStringList scripts = page.scripts;
        window->close();
        window.reset();  // returns while the request still waits for its answer
        server.releaseAnswers();
        // Lets background work finish, so any late delivery of the released answer would already
        // show in the checks below.
        QVERIFY(settleBackgroundJobs());
        QCOMPARE(page.scripts, scripts);
        // No calls of any kind: no information box and no question.
        QCOMPARE(prompts.calls, QStringList());
    }

    void deleteAsksAndTheClipboardGetsThePositionsEitherWay() {
        // Both answers are run. The clipboard gets the positions either way; only Yes clears the
        // page.
        for (const bool yes : {false, true}) {
            Settings settings(QString(), makeMemorySecretStore());
            testutil::FakePrompts prompts;
            prompts.answerAll(yes);
            RecordedPage page;
            ElevationWindow window(settings, prompts, ServiceHosts(), [] { return LatLngList{}; });
            page.attachTo(window);
            window.plotElevation(kDoublingBack);
            QApplication::clipboard()->setText("before");
            auto* remove = window.findChild<QAction*>("actDelete");
            QVERIFY(remove != nullptr);
            remove->trigger();
            QCOMPARE(prompts.questions(), QStringList{QStringLiteral("确定要删除地图上的路线和标注信息吗?")});
            QCOMPARE(page.scripts.contains(QStringLiteral("clearAllOverlays();")), yes);
            QCOMPARE(QApplication::clipboard()->text(),
                     QStringLiteral("26.500000,106.875000;26.625000,106.625000;26.750000,106.750000"));
            // The list keeps the last result.
            QCOMPARE(window.list()->topLevelItemCount(), 3);
        }
    }

    void theHoverCrossReadsTheValuesAtTheMouse() {
        // The plot rect spans x 10 to 410 and y 20 to 320. The horizontal line crosses the full
        // width at the mouse's y of 120, and the vertical line runs from the bottom (320) to the
        // top (20) at x 110.
        const ChartCross cross = chartCross(QRectF(10, 20, 400, 300), QPointF(110, 120), 106.75, 1234.5);
        QCOMPARE(cross.horizontal, QLineF(10, 120, 410, 120));
        QCOMPARE(cross.vertical, QLineF(110, 320, 110, 20));
        // The longitude labels sit 5 right of the line, 15 above the bottom (305) and 5 below the
        // top (25). The elevation labels sit 15 above the line (105), 5 in from the left (15) and
        // 35 in from the right (375). Longitude gets six decimals and elevation two.
        const std::array<std::pair<QPointF, QString>, 4> texts{{{QPointF(115, 305), "106.750000"},
                                                                {QPointF(115, 25), "106.750000"},
                                                                {QPointF(15, 105), "1234.50"},
                                                                {QPointF(375, 105), "1234.50"}}};
        QCOMPARE(cross.texts, texts);
    }

    void hoveringAPointSelectsItsRowAndClickingShowsItOnTheMap() {
        Settings settings(QString(), makeMemorySecretStore());
        testutil::FakePrompts prompts;
        RecordedPage page;
        ElevationWindow window(settings, prompts, ServiceHosts(), [] { return LatLngList{}; });
        page.attachTo(window);
        window.resize(1000, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.plotElevation(kDoublingBack);
        QTest::qWait(50);

        // The middle chart point is the third sample.
        QWidget* viewport = window.chartView()->viewport();
        // By longitude the samples sort to 106.625, 106.75, 106.875, so 106.75 (the third sample,
        // row 2) is the middle chart point.
        const QPointF at = chartPixel(window, QPointF(106.75, 200.5));
        moveMouse(viewport, at);
        QCOMPARE(window.list()->indexOfTopLevelItem(window.list()->currentItem()), 2);
        QVERIFY(window.chartView()->cross().has_value());
        const auto& texts = window.chartView()->cross()->texts;
        QVERIFY2(std::abs(texts[0].second.toDouble() - 106.75) < 0.001, qPrintable(texts[0].second));
        // The mouse is a few pixels under the line, a few metres on this short chart.
        QVERIFY2(std::abs(texts[2].second.toDouble() - 200.5) < 15, qPrintable(texts[2].second));
        QVERIFY(QRegularExpression(R"(^\d+\.\d{6}$)").match(texts[0].second).hasMatch());
        QVERIFY(QRegularExpression(R"(^\d+\.\d{2}$)").match(texts[2].second).hasMatch());
        // The cross is painted in black through the mouse.
        const QImage image = viewport->grab().toImage();
        const QRectF plot = window.chartView()->mapFromScene(window.chart()->plotArea()).boundingRect();
        // A pixel 40 below the plot top at the mouse's x lies on the cross's vertical line.
        QCOMPARE(image.pixelColor(qRound(at.x()), qRound(plot.top() + 40)), QColor(Qt::black));

        // clicked() marks the current sample on the page: latitude and longitude with six
        // decimals, elevation with two.
        window.chartView()->clicked();
        QCOMPARE(page.scripts.last(), QStringLiteral("addMouseMarker(26.750000,106.750000,200.50)"));

        // A row clicked in the list is shown the same way.
        QTreeWidget* list = window.list();
        const QRect row = list->visualItemRect(list->topLevelItem(0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
        QCOMPARE(page.scripts.last(), QStringLiteral("addMouseMarker(26.500000,106.875000,100.00)"));

        // Away from the plot the cross goes.
        moveMouse(viewport, QPointF(2, 2));
        QVERIFY(!window.chartView()->cross().has_value());
    }

    void theWheelZoomsTheChart() {
        // A delta of 120 is one notch. Each percent is the old span over the new span times 100;
        // one notch in gives 105.4 and one out gives 94.0, which are not reciprocals.
        const std::vector<std::pair<int, double>> percents{
            {120, 105.4}, {-120, 94.0}, {240, 110.8}, {-240, 88.0}};
        for (const auto& [delta, percent] : percents) {
            QVERIFY2(qFuzzyCompare(chartWheelZoomPercent(delta), percent),
                     qPrintable(QString::number(delta)));
        }

        Settings settings(QString(), makeMemorySecretStore());
        testutil::FakePrompts prompts;
        ElevationWindow window(settings, prompts, ServiceHosts(), [] { return LatLngList{}; });
        window.resize(1000, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.plotElevation(kDoublingBack);
        QTest::qWait(50);
        QWidget* viewport = window.chartView()->viewport();
        // The wheel is sent at the plot's centre.
        const QPointF centre = window.chartView()->mapFromScene(window.chart()->plotArea().center());
        for (const auto& [delta, percent] : percents) {
            const double before = xSpan(window.chart());
            QWheelEvent wheel(centre, viewport->mapToGlobal(centre), QPoint(), QPoint(0, delta), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(viewport, &wheel);
            // An accepted event means the chart view handled the wheel itself.
            QVERIFY(wheel.isAccepted());
            const double ratio = before / xSpan(window.chart());
            // For a delta of 120 the span must shrink by a factor of 1.054, within 1e-6.
            QVERIFY2(std::abs(ratio - percent / 100.0) < 1e-6, qPrintable(QString::number(ratio)));
        }
    }
};

// QTEST_MAIN supplies main() and the application object that the widgets and the clipboard need.
QTEST_MAIN(ElevationWindowTest)
#include "test_elevation_window.moc"
