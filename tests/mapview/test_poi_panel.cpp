// The POI panel against a fake Baidu place service reached through the configured proxy: a
// search fills the list, "在地图显示信息点" puts every result on the page, and a missing key or an
// oversized box is told to the user without a request.
#include <QtTest>

#include <QAction>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include "../download/fake_tile_proxy.h"
#include "core/datum.h"
#include "fake_prompts.h"
#include "map_page_fixture.h"
#include "mapview/poi_panel.h"
#include "places/web_service_client.h"

using namespace korvane;
using testutil::FakeAnswer;
using testutil::FakeRequest;

namespace {

// Builds one fake place-service answer: three results with ids counting up from firstId at BD09
// positions converted from GCJ points 0.01 degree apart, plus a fourth without uid; for firstId
// 100 the ids are u100 to u102.
std::string placePage(int firstId) {
    std::string results;
    for (int i = 0; i < 3; ++i) {
        const LatLng bd = gcjToBd(25.2 + 0.01 * i, 110.2 + 0.01 * i);
        results += (i > 0 ? "," : "") + std::string(R"({"uid":"u)") + std::to_string(firstId + i) +
                   R"(","name":"酒店)" + std::to_string(firstId + i) +
                   R"(","address":"路","location":{"lat":)" + std::to_string(bd.lat) +
                   ",\"lng\":" + std::to_string(bd.lng) + "}}";
    }
    // One result without uid: never listed.
    return R"({"status":0,"message":"ok","total":4,"results":[)" + results + R"(,{"name":"x"}]})";
}

}  // namespace

// The slots share one page, proxy and panel and run in declaration order, so request counts and
// the report list carry over from one test to the next.
class PoiPanelTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY(m_page.load(MapType::GoogleRoadMap));
        Settings& settings = *m_page.settings;
        // ProxyType 2 with this host and port sends the panel's requests to the fake proxy.
        settings.setText("ProxyType", "2");
        settings.setText("ProxyHost", "127.0.0.1");
        settings.setText("ProxyPort", QString::number(m_proxy.port()));
        settings.setText("AutoCreatePOIMarker", "false");
        settings.setText("AskNoMoreWhenCloseSearchPOIPanel", "true");
        // call is captured by copy into a mutable lambda, so each answer starts 100 higher: the
        // first request yields u100, the second u200.
        int call = 0;
        m_proxy.setPlan([call](const FakeRequest&) mutable {
            FakeAnswer answer;
            answer.contentType = "application/json";
            answer.body = placePage(100 * ++call);
            return answer;
        });
        // The selection lambda reads m_selection at each search, so a test sets the box just
        // before calling search.
        m_panel = std::make_unique<PoiPanel>(settings, m_prompts, *m_page.view, ServiceHosts(),
                                             [this] { return m_selection; });
        // Reports are kept with an error or warning prefix for the tests to read.
        m_panel->setReporter(
            [this](const QString& text, bool error) { m_reports << (error ? "error:" : "warning:") + text; });
        m_panel->show();
    }

    void withoutAKeyTheUserIsToldWhichKeyAndWhere() {
        m_page.settings->setText("BaiduAK", "");
        m_selection = {{25.1, 110.1}, {25.3, 110.3}};
        // With BaiduAK empty, the single report names the key and where to set it, and no request
        // is made.
        m_panel->search();
        QCOMPARE(m_reports.size(), 1);
        QVERIFY(m_reports[0].contains("BaiduAK"));
        QVERIFY(m_reports[0].contains(QStringLiteral("设置")));
        QCOMPARE(m_proxy.requestCount(), 0);
        QVERIFY(!m_panel->isSearching());
    }

    void aBoxOverFiftyDegreesIsRefused() {
        m_page.settings->setText("BaiduAK", "AK1");
        // The box spans 60 degrees of longitude, past the 50-degree limit, so a prompt refuses it
        // before any request.
        m_selection = {{0, 60}, {10, 120}};
        m_panel->search();
        QCOMPARE(m_prompts.calls.last(), QStringLiteral("info:下载范围过大,系统不支持。"));
        QCOMPARE(m_proxy.requestCount(), 0);
    }

    void searchFillsTheListAndShowAllPutsMarkersOnThePage() {
        // The cache is cleared so that this search reaches the proxy.
        WebServiceClient::clearCache();
        m_selection = {{25.1, 110.1}, {25.3, 110.3}};
        QSignalSpy finished(m_panel.get(), &PoiPanel::searchFinished);
        m_panel->search();
        QVERIFY(m_panel->isSearching());
        QVERIFY(!m_panel->findChild<QPushButton*>("btnSearchPOIs")->isEnabled());
        QVERIFY(finished.wait(30000));
        QVERIFY(m_reports.size() == 1);  // only the earlier missing-key warning
        // One request per sub-area, each a page of three listed results and one without uid.
        const int pieces = m_proxy.requestCount();
        QVERIFY(pieces >= 4);
        // Each request gives three listed rows, so the list holds three per piece, and the first
        // row is the first request's u100.
        QCOMPARE(m_panel->list()->count(), 3 * pieces);
        QCOMPARE(m_panel->list()->item(0)->text(), QStringLiteral("u100"));
        QVERIFY(m_panel->showAllAction()->isEnabled());
        QVERIFY(m_panel->findChild<QPushButton*>("btnSearchPOIs")->isEnabled());
        QCOMPARE(m_panel->findChild<QLabel*>("lblPOICount")->text(),
                 QStringLiteral("信息点下载 [%1]").arg(3 * pieces));
        // The search leaves its keyword in POIKeyWord.
        QCOMPARE(m_page.settings->text("POIKeyWord"), QStringLiteral("银行"));

        m_panel->showAllOnMap();
        // Every listed result must appear among the page's clustered markers.
        const QString count = m_page.waitForValue(
            QStringLiteral("vpx.markerClusterer.markers.size === %1 ? 'all' : ''").arg(3 * pieces));
        QCOMPARE(count, QStringLiteral("all"));
        // The page reports a click on a marker; the list selects its row.
        emit m_page.view->host()->markerClicked("2");
        QCOMPARE(m_panel->list()->currentRow(), 2);
    }

    void aRepeatedSearchIsAnsweredFromTheCache() {
        const int before = m_proxy.requestCount();
        QSignalSpy finished(m_panel.get(), &PoiPanel::searchFinished);
        m_panel->search();
        QVERIFY(finished.wait(30000));
        // The same box and keyword as the previous search bring no new request.
        QCOMPARE(m_proxy.requestCount(), before);
    }

    // The panel, which holds the page's settings and view, is destroyed here while the page and
    // proxy still exist.
    void cleanupTestCase() { m_panel.reset(); }

private:
    // m_page is declared first, so its settings and view outlive the panel declared last.
    testutil::MapPage m_page;
    testutil::FakeTileProxy m_proxy;
    testutil::FakePrompts m_prompts;
    LatLngList m_selection;
    QStringList m_reports;
    std::unique_ptr<PoiPanel> m_panel;
};

QTEST_MAIN(PoiPanelTest)
#include "test_poi_panel.moc"
