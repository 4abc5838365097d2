// The POI panel against a fake Baidu place service reached through the configured proxy: a
// search fills the list, "在地图显示信息点" puts every result on the page, and a missing key or an
// oversized box is told to the user without a request.
#include <QtTest>

#include <QAction>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>

#include <set>

#include "core/datum.h"
#include "gui/markers/marker_controller.h"
#include "gui/places/poi_panel.h"
#include "places/marker_store.h"
#include "services/web_service_client.h"
#include "services/web_services.h"
#include "support/fake_prompts.h"
#include "support/fake_tile_proxy.h"
#include "support/map_page_fixture.h"

using namespace korvane;
using testutil::FakeAnswer;
using testutil::FakeRequest;

namespace {

// Runs the external unzip tool: with no member name, -Z1 lists the archive's entries one per line;
// with a name, -p writes that member to standard output. Only standard output is returned, so a
// missing tool or archive yields an empty array and the checks on it fail.
QByteArray unzipped(const QString& archive, const QString& name = {}) {
    QProcess unzip;
    unzip.start("unzip", name.isEmpty() ? QStringList{"-Z1", archive} : QStringList{"-p", archive, name});
    unzip.waitForFinished();
    return unzip.readAllStandardOutput();
}

// Builds one answer page of three results with uids firstId to firstId+2, plus one result with
// only a name. The results start at 25.2, 110.2 in GCJ, each 0.01° further in both directions, and
// are converted to BD-09. For firstId 100 the listed uids are u100, u101 and u102.
std::string placePage(int firstId) {
    std::string results;
    for (int i = 0; i < 3; ++i) {
        const LatLng bd = gcjToBd(25.2 + 0.01 * i, 110.2 + 0.01 * i);
        // std::to_string prints the converted coordinates with six decimals.
        results += (i > 0 ? "," : "") + std::string(R"({"uid":"u)") + std::to_string(firstId + i) +
                   R"(","name":"酒店)" + std::to_string(firstId + i) +
                   R"(","address":"路","location":{"lat":)" + std::to_string(bd.lat) +
                   ",\"lng\":" + std::to_string(bd.lng) + "}}";
    }
    // One result without uid: never listed.
    return R"({"status":0,"message":"ok","total":4,"results":[)" + results + R"(,{"name":"x"}]})";
}

}  // namespace

// The slots run in declaration order and share one page, panel, proxy and report list, so later
// tests rely on earlier ones: the single report from the missing-key test, the results of the
// first search and its cached answers.
class PoiPanelTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // The page shows a GCJ map, which is why saved markers are compared with bdToGcj of the
        // results.
        QVERIFY(m_page.load(MapType::GoogleRoadMap));
        Settings& settings = *m_page.settings;
        settings.setText("ProxyType", "2");
        settings.setText("ProxyHost", "127.0.0.1");
        settings.setText("ProxyPort", QString::number(m_proxy.port()));
        settings.setText("AutoCreatePOIMarker", "false");
        settings.setText("AskNoMoreWhenCloseSearchPOIPanel", "true");
        // The counter is captured by value into a mutable lambda, so it lives in the plan and each
        // request gets a new page: uids start at 100 for the first request and at 200 for the
        // second.
        int call = 0;
        m_proxy.setPlan([call](const FakeRequest&) mutable {
            FakeAnswer answer;
            answer.contentType = "application/json";
            answer.body = placePage(100 * ++call);
            return answer;
        });
        // The last callback hands the panel m_selection as the area to search.
        m_panel = std::make_unique<PoiPanel>(settings, m_prompts, *m_page.view, ServiceHosts(),
                                             [this] { return m_selection; });
        // Reports are recorded with an error: or warning: prefix so tests can count them and tell
        // them apart.
        m_panel->setReporter(
            [this](const QString& text, bool error) { m_reports << (error ? "error:" : "warning:") + text; });
        m_panel->show();
    }

    void withoutAKeyTheUserIsToldWhichKeyAndWhere() {
        m_page.settings->setText("BaiduAK", "");
        m_selection = {{25.1, 110.1}, {25.3, 110.3}};
        m_panel->search();
        // The missing key is reported once, naming the setting and where it is set, before any
        // request.
        QCOMPARE(m_reports.size(), 1);
        QVERIFY(m_reports[0].contains("BaiduAK"));
        QVERIFY(m_reports[0].contains(QStringLiteral("设置")));
        QCOMPARE(m_proxy.requestCount(), 0);
        QVERIFY(!m_panel->isSearching());
    }

    void aBoxOverFiftyDegreesIsRefused() {
        m_page.settings->setText("BaiduAK", "AK1");
        // A box 60° wide in longitude; it is refused through an info prompt, not the reporter, so
        // m_reports keeps its single entry.
        m_selection = {{0, 60}, {10, 120}};
        m_panel->search();
        QCOMPARE(m_prompts.calls.last(), QStringLiteral("info:下载范围过大,系统不支持。"));
        QCOMPARE(m_proxy.requestCount(), 0);
    }

    void searchFillsTheListAndShowAllPutsMarkersOnThePage() {
        // Clearing the cache makes this search reach the proxy.
        ResponseCache::clear();
        m_selection = {{25.1, 110.1}, {25.3, 110.3}};
        QSignalSpy finished(m_panel.get(), &PoiPanel::searchFinished);
        m_panel->search();
        // The search runs in the background: it is still going right after search(), and the
        // button stays disabled until it finishes.
        QVERIFY(m_panel->isSearching());
        QVERIFY(!m_panel->findChild<QPushButton*>("btnSearchPOIs")->isEnabled());
        QVERIFY(finished.wait(30000));
        QVERIFY(m_reports.size() == 1);  // only the earlier missing-key warning
        // One request per sub-area, each a page of three listed results and one without uid.
        const int pieces = m_proxy.requestCount();
        QVERIFY(pieces >= 4);
        // Each page lists three results and leaves out the uid-less fourth, so the list holds
        // three per request; the first row is u100 from the first request.
        QCOMPARE(m_panel->list()->count(), 3 * pieces);
        QCOMPARE(m_panel->list()->item(0)->text(), QStringLiteral("u100"));
        QVERIFY(m_panel->showAllAction()->isEnabled());
        QVERIFY(m_panel->findChild<QPushButton*>("btnSearchPOIs")->isEnabled());
        QCOMPARE(m_panel->findChild<QLabel*>("lblPOICount")->text(),
                 QStringLiteral("信息点下载 [%1]").arg(3 * pieces));
        QCOMPARE(m_page.settings->text("POIKeyWord"), QStringLiteral("银行"));

        m_panel->showAllOnMap();
        // Waits until the page's marker clusterer holds one marker per listed result.
        const QString count = m_page.waitForValue(
            QStringLiteral("vpx.markerClusterer.markers.size === %1 ? 'all' : ''").arg(3 * pieces));
        QCOMPARE(count, QStringLiteral("all"));
        // The page reports a click on a marker; the list selects its row.
        emit m_page.view->host()->markerClicked("2");
        QCOMPARE(m_panel->list()->currentRow(), 2);
    }

    void aRepeatedSearchIsAnsweredFromTheCache() {
        // The same selection is searched again; the answers cached by the previous test mean no
        // new request.
        const int before = m_proxy.requestCount();
        QSignalSpy finished(m_panel.get(), &PoiPanel::searchFinished);
        m_panel->search();
        QVERIFY(finished.wait(30000));
        QCOMPARE(m_proxy.requestCount(), before);
    }

    void resultsAreSavedAsMarkersOneOrAllAtOnce() {
        MarkerStore store{QString()};
        QWidget window;
        MarkerController markers(
            store, *m_page.settings, m_prompts, [](const QString&) {}, [] { return false; }, &window);
        // The save-all action stays disabled until a marker controller is set.
        QVERIFY(!m_panel->saveAllAction()->isEnabled());  // nowhere to store them yet
        m_panel->setMarkerController(&markers);
        QVERIFY(m_panel->saveAllAction()->isEnabled());
        m_page.settings->setText("DefaultIconName", "dot-red.png");
        m_page.settings->setText("MarkerImageIndex", "3");
        m_page.settings->setText("MarkerMinZoom", "4");
        QSignalSpy changed(&markers, &MarkerController::markersChanged);
        const std::vector<PoiData>& results = m_panel->results();
        const int promptsBefore = int(m_prompts.calls.size());

        m_panel->list()->setCurrentRow(1);
        m_panel->saveCurrentAction()->trigger();
        QCOMPARE(store.count(), 1);
        const Marker one = store.markers()[0];
        QCOMPARE(one.name, results[1].name);
        QCOMPARE(one.content, results[1].address + results[1].telephone);
        // Stored where the current (GCJ-02) map draws the result.
        const LatLng shown = bdToGcj(results[1].location);
        // Positions are compared at the precision of markerPositionKey, not as raw doubles.
        QCOMPARE(markerPositionKey(one.lat, one.lng), markerPositionKey(shown.lat, shown.lng));
        QCOMPARE(one.iconName, QStringLiteral("dot-red.png"));
        QCOMPARE(one.imageIndex, 3);
        QCOMPARE(one.minZoom, 4);
        QVERIFY(one.labelVisible);

        // All results: the one already stored is replaced by name, every marker has its own id.
        m_panel->saveAllAction()->trigger();
        const std::vector<Marker> all = store.markers();
        // One marker per result: the result saved alone is replaced, not stored twice.
        QCOMPARE(int(all.size()), int(results.size()));
        std::set<std::int64_t> ids;
        std::set<QString> names;
        for (const Marker& m : all) {
            ids.insert(m.id);
            names.insert(m.name);
        }
        QCOMPARE(ids.size(), all.size());
        QCOMPARE(names.size(), all.size());
        // results[0] at index 1 means the replaced marker keeps index 0 and the others follow in
        // result order.
        QCOMPARE(all[1].name, results[0].name);
        QCOMPARE(all.back().name, results.back().name);
        // One markersChanged per trigger, and neither save prompts the user.
        QCOMPARE(changed.count(), 2);
        QCOMPARE(int(m_prompts.calls.size()), promptsBefore);
        // Detached so the panel keeps no pointer to this test's local controller once it returns.
        m_panel->setMarkerController(nullptr);
    }

    void exportWritesKmzAndSpreadsheetInTheChosenDatum() {
        QTemporaryDir dir;
        QStringList opened;
        // The opener records files instead of opening them.
        m_panel->setFileOpener([&opened](const QString& file) { opened << file; });
        QSignalSpy done(m_panel.get(), &PoiPanel::exportFinished);
        const std::vector<PoiData>& results = m_panel->results();

        // The export runs in the background: its action is disabled until exportFinished, whose
        // second argument is empty on success.
        m_panel->exportTo(dir.filePath("a.b.kmz"), PoiPanel::ExportFormat::Kmz, Datum::Wgs84);
        QVERIFY(!m_panel->exportAction()->isEnabled());
        QVERIFY(done.wait(30000));
        QCOMPARE(done.last().at(1).toString(), QString());
        QVERIFY(m_panel->exportAction()->isEnabled());
        // The chosen datum is stored as CoordTypeIndex: 0 after the WGS84 export, 1 after the
        // BD-09 one.
        QCOMPARE(m_page.settings->intValue("CoordTypeIndex"), 0);
        QCOMPARE(QString::fromUtf8(unzipped(dir.filePath("a.b.kmz"))).split('\n', Qt::SkipEmptyParts),
                 (QStringList{"doc.kml", "files/marker-icon.png"}));
        // KML coordinates put longitude before latitude, here at six decimals, converted from the
        // result's BD-09 location to WGS84.
        const LatLng wgs = bdToWgs(results[0].location);
        QVERIFY(
            unzipped(dir.filePath("a.b.kmz"), "doc.kml")
                .contains(
                    QString::asprintf("<coordinates>%.6f,%.6f,0</coordinates>", wgs.lng, wgs.lat).toUtf8()));
        QVERIFY(opened.isEmpty());  // only a spreadsheet is opened

        const QString sheetFile = dir.filePath("list.xlsx");
        m_panel->exportTo(sheetFile, PoiPanel::ExportFormat::Spreadsheet, Datum::Bd09);
        QVERIFY(done.wait(60000));
        QCOMPARE(done.last().at(1).toString(), QString());
        QCOMPARE(opened, QStringList{sheetFile});
        QCOMPARE(m_page.settings->intValue("CoordTypeIndex"), 1);
        // Cells and shared strings are searched together, since a text may be stored in either.
        const QString sheet = QString::fromUtf8(unzipped(sheetFile, "xl/worksheets/sheet1.xml") +
                                                unzipped(sheetFile, "xl/sharedStrings.xml"));
        // One row per result plus the header row.
        QCOMPARE(int(sheet.count("<row ")), int(results.size()) + 1);
        for (const QString& text : {QStringLiteral("编号"), QStringLiteral("经度(百度)"),
                                    QStringLiteral("乡/镇/街道"), results.back().name, results.back().uid,
                                    QString::asprintf("%.6f", results.back().location.lng)}) {
            QVERIFY2(sheet.contains(text), qPrintable(text));
        }
        const QString styles = QString::fromUtf8(unzipped(sheetFile, "xl/styles.xml"));
        QVERIFY(styles.contains(QStringLiteral("宋体")));
        QVERIFY(styles.contains("<b/>"));
        // The header row has a style of its own (the bold one), the rows below share another.
        const QRegularExpression style(R"re(<c r="([A-Z]+[0-9]+)" s="([0-9]+)")re");
        QMap<QString, QString> styleOf;
        for (const auto& match : style.globalMatch(sheet)) {
            styleOf[match.captured(1)] = match.captured(2);
        }
        QVERIFY(!styleOf.value("A1").isEmpty());
        QVERIFY(styleOf.value("A1") != styleOf.value("A2"));
        // L1 shares A1's style, so the header style runs along the row to column L.
        QCOMPARE(styleOf.value("L1"), styleOf.value("A1"));
        QCOMPARE(styleOf.value("B2"), styleOf.value("A2"));
    }

    // Four lines of the list's font fit each card, with a large font too: the last line (the
    // tag) is not cut off.
    void eachCardHoldsItsFourLinesWhateverTheFont() {
        QVERIFY(m_panel->list()->count() > 0);
        for (const int pixels : {12, 18, 26}) {
            QFont font = m_panel->list()->font();
            font.setPixelSize(pixels);
            m_panel->list()->setFont(font);
            // A card needs four lines of at least 14 px plus 4 px; a font whose line height is 14
            // px or less needs 4 + 4 × 14 = 60 px.
            const int needed = 4 + 4 * std::max(14, QFontMetrics(font).height());
            QVERIFY2(m_panel->list()->sizeHintForRow(0) >= needed,
                     qPrintable(QString("font %1 px: card %2 < %3")
                                    .arg(pixels)
                                    .arg(m_panel->list()->sizeHintForRow(0))
                                    .arg(needed)));
        }
    }

    // A service that cannot be reached is an error the window shows ("…连接失败…"), not an empty
    // list.
    void aDeadServiceIsReportedAsAConnectionFailure() {
        // Without clearing, the cached answers of earlier searches would be used and the 502 never
        // seen.
        ResponseCache::clear();
        m_proxy.setPlan(
            [](const FakeRequest&) { return FakeAnswer::error(502, "<html>Bad Gateway</html>"); });
        const int reportsBefore = int(m_reports.size());
        QSignalSpy finished(m_panel.get(), &PoiPanel::searchFinished);
        m_panel->search();
        QVERIFY(finished.wait(30000));
        // Exactly one new report: an error naming the Baidu place service's connection failure,
        // with the HTTP status; the list is emptied and the search button enabled again.
        QCOMPARE(int(m_reports.size()), reportsBefore + 1);
        QVERIFY2(m_reports.last().startsWith(QStringLiteral("error:百度地点检索连接失败：")),
                 qPrintable(m_reports.last()));
        QVERIFY2(m_reports.last().contains("HTTP 502"), qPrintable(m_reports.last()));
        QCOMPARE(m_panel->list()->count(), 0);
        QVERIFY(m_panel->findChild<QPushButton*>("btnSearchPOIs")->isEnabled());
    }

    void cleanupTestCase() { m_panel.reset(); }

private:
    testutil::MapPage m_page;
    testutil::FakeTileProxy m_proxy;
    testutil::FakePrompts m_prompts;
    // Area the panel searches, read through the callback each time search() runs.
    LatLngList m_selection;
    QStringList m_reports;
    std::unique_ptr<PoiPanel> m_panel;
};

QTEST_MAIN(PoiPanelTest)
#include "test_poi_panel.moc"
