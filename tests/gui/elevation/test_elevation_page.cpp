// The elevation window with its real map page: road-map tiles from a fake tile server, route and
// elevations from fake services, all on 127.0.0.1. Clicks and drags on the page are pointer
// events dispatched in the page.
#include <QComboBox>
#include <QLabel>
#include <QSpinBox>
#include <QTreeWidget>
#include <QWebEnginePage>
#include <QtTest>

#include <cmath>
#include <memory>
#include <numbers>

#include "config/app_folders.h"
#include "config/settings.h"
#include "gui/elevation/elevation_chart_view.h"
#include "gui/elevation/elevation_page_view.h"
#include "gui/elevation/elevation_window.h"
#include "gui/widgets/user_prompts.h"
#include "platform/secret_store.h"
#include "support/background_jobs.h"
#include "support/fake_maps_server.h"
#include "support/fake_tile_proxy.h"
#include "tasks/engine_context.h"

using namespace korvane;
using korvane::testing::settleBackgroundJobs;
using korvane::testutil::MapsServer;

namespace {

struct AnsweringPrompts final : UserPrompts {
    QStringList texts;
    void showInformation(const QString& text) override { texts << text; }
    bool askYesNo(const QString&) override { return true; }
    bool askYesNoWarning(const QString&) override { return false; }
    bool powerOffCountdown() override { return false; }
};

// A line drawn on the main map: the window is given it, but the page never starts from it.
const LatLngList kMainMapLine{{26.5, 106.7}, {26.6, 106.8}, {26.7, 106.9}};

// Clicks on the map at pixel positions of the map, as the mouse gives them; alerts are recorded
// instead of shown.
constexpr char kInputScript[] = R"(
window.alert = function(text) { window.__alerts = (window.__alerts || []).concat([String(text)]); };
window.__click = function(x, y) {
  var viewport = vpx.map.getViewport();
  var box = viewport.getBoundingClientRect();
  ['pointerdown', 'pointerup'].forEach(function(type) {
    viewport.dispatchEvent(new PointerEvent(type, {clientX: box.left + x, clientY: box.top + y,
      pointerId: 1, pointerType: 'mouse', isPrimary: true, button: 0, buttons: type === 'pointerdown' ? 1 : 0,
      bubbles: true, cancelable: true, composed: true}));
  });
};
window.__dragPoint = function(index, dx, dy) {
  var element = document.querySelectorAll('.korvane-route-point')[index];
  var box = element.getBoundingClientRect();
  var x = box.left + box.width / 2, y = box.bottom - 2;
  var send = function(type, f, buttons) {
    element.dispatchEvent(new PointerEvent(type, {clientX: x + dx * f, clientY: y + dy * f, pointerId: 1,
      pointerType: 'mouse', isPrimary: true, button: type === 'pointermove' ? -1 : 0, buttons: buttons,
      bubbles: true, cancelable: true}));
  };
  send('pointerdown', 0, 1);
  for (var i = 1; i <= 5; ++i) send('pointermove', i / 5, 1);
  send('pointerup', 1, 0);
};
)";

constexpr char kPointTitles[] =
    "Array.from(document.querySelectorAll('.korvane-route-point')).map(function(e) { return e.title; "
    "}).sort().join(';')";
constexpr char kPointCount[] = "document.querySelectorAll('.korvane-route-point').length";

}  // namespace

class ElevationPageTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    testutil::FakeTileProxy m_tiles;
    MapsServer m_services;
    std::unique_ptr<Settings> m_settings;
    AnsweringPrompts m_prompts;
    std::unique_ptr<ElevationWindow> m_window;
    ElevationPageView* m_page = nullptr;

    // The value of a page expression as text; "" when it fails.
    QString js(const QString& code) {
        QEventLoop loop;
        QString result;
        bool done = false;
        m_page->page()->runJavaScript(code, [&](const QVariant& value) {
            result = value.toString();
            done = true;
            loop.quit();
        });
        if (!done) {
            QTimer::singleShot(5000, &loop, &QEventLoop::quit);
            loop.exec();
        }
        return result;
    }

    bool waitForPage(const QString& expression, const QString& expected, int timeoutMs = 15000) {
        QDeadlineTimer deadline(timeoutMs);
        while (!deadline.hasExpired()) {
            if (js(expression) == expected)
                return true;
            QTest::qWait(50);
        }
        qWarning() << expression << "is" << js(expression) << "not" << expected;
        return false;
    }

private slots:
    void initTestCase() {
        m_settings = std::make_unique<Settings>(QString(), makeMemorySecretStore());
        m_settings->setText("GoogleMapsKey", "test-key");
        m_settings->setText("Latitude", "26.6");
        m_settings->setText("Longitude", "106.8");
        m_settings->setText("ZoomLevel", "10");
        // The user's sources.json sends the AMap road tiles to the fake tile server.
        QVERIFY(QDir().mkpath(AppFolders::configDir()));
        QFile sources(AppFolders::sourcesFile());
        QVERIFY(sources.open(QIODevice::WriteOnly));
        sources.write(QStringLiteral(R"([{"ordinal": 0, "host": "%1"}])")
                          .arg(QString::fromStdString(m_tiles.hostAndPort()))
                          .toUtf8());
        sources.close();
        const SourceTemplates templates = EngineContext::readUserSources({}).templates;
        QFile::remove(AppFolders::sourcesFile());

        m_window = std::make_unique<ElevationWindow>(*m_settings, m_prompts, m_services.hosts(),
                                                     [] { return kMainMapLine; });
        // The AMap imagery is on the main map: the page shows the AMap road map.
        m_page = attachElevationPage(*m_window, *m_settings, templates, m_dir.filePath("page"),
                                     MapType::MapAbcHybrid);
        // Chosen while the page still loads: the page must get it once it is there.
        m_window->samplesBox()->setValue(100);
        m_window->resize(1200, 800);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        QVERIFY(waitForPage("typeof vpx === 'object' && vpx.map !== null", "true", 30000));
        js(kInputScript);
        QCOMPARE(js("typeof __click"), QStringLiteral("function"));
    }

    // The page opens empty at the saved view, whatever is drawn on the main map: no route points,
    // nothing asked of the services, no box; the window's line says how to start.
    void thePageStartsEmptyAtTheSavedView() {
        QCOMPARE(js("vpx.DEFAULT_MAPTYPE_INDEX"), QStringLiteral("0"));
        QVERIFY(m_tiles.waitForRequests(1, std::chrono::seconds(20)));
        QCOMPARE(js(kPointCount), QStringLiteral("0"));
        QCOMPARE(js("vpx.routeLine ? 'line' : 'none'"), QStringLiteral("none"));
        QVERIFY(m_services.paths().empty());
        QCOMPARE(m_prompts.texts, QStringList());
        QCOMPARE(m_window->list()->topLevelItemCount(), 0);
        QCOMPARE(m_window->noticeLabel()->text(), QStringLiteral("点击地图添加拐点"));
        // The saved view, to a millionth of a degree: the view's centre in its metres, back to
        // degrees.
        const QStringList xy = js("vpx.map.getView().getCenter().join(',')").split(',');
        QCOMPARE(xy.size(), 2);
        constexpr double kRadius = 6378137.0;
        const double lng = xy[0].toDouble() / kRadius * 180.0 / std::numbers::pi;
        const double lat = std::atan(std::sinh(xy[1].toDouble() / kRadius)) * 180.0 / std::numbers::pi;
        QVERIFY2(std::abs(lat - 26.6) < 1e-6 && std::abs(lng - 106.8) < 1e-6,
                 qPrintable(QStringLiteral("%1,%2").arg(lat, 0, 'f', 8).arg(lng, 0, 'f', 8)));
        QCOMPARE(js("String(Math.round(vpx.map.getView().getZoom()))"), QStringLiteral("10"));
        bool roadTileAtZoom10 = false;
        for (const testutil::FakeRequest& request : m_tiles.requests()) {
            roadTileAtZoom10 = roadTileAtZoom10 || (request.target.find("/appmaptile?") == 0 &&
                                                    request.target.find("&z=10&") != std::string::npos);
        }
        QVERIFY(roadTileAtZoom10);
    }

    // Two clicks make a route: its profile is listed and its line drawn on the page.
    void twoClickedPointsMakeARouteWhoseProfileIsListed() {
        js("__click(300, 300)");
        QVERIFY(waitForPage(kPointCount, "1"));
        QVERIFY(m_services.paths().empty());
        QTest::qWait(300);  // apart enough not to be a double click
        js("__click(500, 350)");
        QVERIFY(waitForPage(kPointCount, "2"));
        QTRY_COMPARE_WITH_TIMEOUT(m_window->list()->topLevelItemCount(), 3, 20000);
        QCOMPARE(m_services.paths(),
                 (std::vector<std::string>{"/maps/api/directions/json", "/maps/api/elevation/json"}));
        QCOMPARE(m_services.lastMode(), std::string("driving"));
        QCOMPARE(m_services.lastSamples(), std::string("100"));
        QVERIFY(js(kPointTitles).startsWith(QStringLiteral("拖动标注(")));
        // The route line runs through the three samples.
        QCOMPARE(js("vpx.routeLine.getGeometry().getCoordinates().length"), QStringLiteral("3"));
        const QString stroke =
            js("var s = vpx.routeLine.getStyle().getStroke(); s.getColor() + ' ' + s.getWidth()");
        QCOMPARE(stroke, QStringLiteral("rgba(66,106,179,0.75) 5"));
        QCOMPARE(m_prompts.texts, QStringList());
    }

    void theRoutePointsAndTheLimitNote() {
        // "删除" answered with Yes empties the map.
        m_window->findChild<QAction*>("actDelete")->trigger();
        QVERIFY(waitForPage(kPointCount, "0"));
        QCOMPARE(js("vpx.routeLine === null"), QStringLiteral("true"));

        for (int i = 0; i < 11; ++i) {
            js(QStringLiteral("__click(%1, %2)").arg(100 + 40 * i).arg(150 + 20 * (i % 3)));
            QVERIFY(waitForPage(kPointCount, QString::number(std::min(i + 1, 10))));
            QTest::qWait(300);  // apart enough not to be a double click
        }
        QVERIFY(waitForPage("routeNotice()", QStringLiteral("您最多只能添加10个拐点。")));
        QCOMPARE(js(kPointCount), QStringLiteral("10"));
        QCOMPARE(js("window.__alerts === undefined"), QStringLiteral("true"));
        QVERIFY(js(kPointTitles).startsWith(QStringLiteral("拖动标注(")));
    }

    void modeAndSampleCountReachTheServicesThroughThePage() {
        m_window->travelModeBox()->setCurrentIndex(3);  // "火车"
        QTRY_COMPARE_WITH_TIMEOUT(m_services.lastMode(), std::string("transit"), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(m_services.paths().back(), std::string("/maps/api/elevation/json"), 20000);

        // A word the page does not know is a straight line: no directions asked.
        const std::size_t before = m_services.paths().size();
        js("changeTravelMode('ship')");
        QTRY_VERIFY_WITH_TIMEOUT(m_services.paths().size() > before, 20000);
        QVERIFY(settleBackgroundJobs());  // the request has ended: nothing more is asked
        const std::vector<std::string> paths = m_services.paths();
        QCOMPARE(std::vector<std::string>(paths.begin() + static_cast<long>(before), paths.end()),
                 std::vector<std::string>{"/maps/api/elevation/json"});

        m_window->samplesBox()->setValue(2);
        QTRY_COMPARE_WITH_TIMEOUT(m_services.lastSamples(), std::string("2"), 20000);
    }

    void aDraggedPointIsRetitledAndTheChartPointsAtASample() {
        constexpr char kFirstTitle[] = "document.querySelectorAll('.korvane-route-point')[0].title";
        const QString before = js(kFirstTitle);
        js("__dragPoint(0, 40, 30)");
        QVERIFY(waitForPage(QString(kFirstTitle) + ".indexOf('可拖动标注(') === 0", "true"));
        QVERIFY(js(kFirstTitle).mid(1) != before);

        QTRY_COMPARE_WITH_TIMEOUT(m_window->list()->topLevelItemCount(), 3, 20000);
        m_window->list()->setCurrentItem(m_window->list()->topLevelItem(1));
        ElevationChartView* chart = m_window->chartView();
        QTest::mouseClick(chart->viewport(), Qt::LeftButton, {}, chart->viewport()->rect().center());
        QVERIFY(waitForPage("document.querySelector('.korvane-hover-marker').title",
                            QStringLiteral("106.90000,26.60000,1300.25")));
    }

    void cleanupTestCase() { m_window.reset(); }
};

QTEST_MAIN(ElevationPageTest)
#include "test_elevation_page.moc"
