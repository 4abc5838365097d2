// The place search box against a fake suggestion service on 127.0.0.1: its width on entering
// and leaving, lookups from the first character with the region and the key, the list of
// matching suggestions, empty answers that are not kept, and what choosing a suggestion does
// with the region tree and the map.
#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

#include "config/settings.h"
#include "core/datum.h"
#include "gui/places/place_search_box.h"
#include "gui/regions/region_panel.h"
#include "platform/secret_store.h"
#include "services/web_service_client.h"
#include "support/background_jobs.h"
#include "support/fake_prompts.h"
#include "support/fake_tile_proxy.h"

using namespace korvane;
using korvane::testing::settleBackgroundJobs;
using testutil::FakeAnswer;
using testutil::FakeRequest;

namespace {

// Region tree read by the panel, one name per line, with tabs giving the depth: 中国 at the top, 北京市
// and 上海市 under it, two districts under 北京市 and one under 上海市.
const QByteArray kTree =
    "\xEF\xBB\xBF"
    "中国\r\n\t北京市\r\n\t\t东城区\r\n\t\t朝阳区\r\n\t上海市\r\n\t\t黄浦区\r\n";
// Written as store.geo and handed to the Boundary; its name=value lines name only 北京市 and 东城区 of
// the tree's names.
const QByteArray kStore =
    "\xEF\xBB\xBF"
    "北京市=_beijing\r\n东城区=_dongcheng\r\n";

// Wraps a body as a JSON answer of the fake service; the plan set in init() answers every request
// through it.
FakeAnswer json(const std::string& body) {
    FakeAnswer answer;
    answer.body = body;
    answer.contentType = "application/json";
    return answer;
}

// Four suggestions with a stray character before and after the JSON object; the first-character
// test still lists rows from it, so the box reads the object out of the surrounding text. 北京天安门 is
// later dropped for not beginning with the typed text, and the type 2 entry is shown with [地铁站].
const char* const kSuggestions = R"(x{"status":0,"count":4,"data":[
    {"title":"天安门","province":"北京市","city":"北京市","type":0,"location":{"lat":39.9087,"lng":116.3975}},
    {"title":"天安门东","province":"北京市","city":"北京市","type":2,"location":{"lat":39.9079,"lng":116.4014}},
    {"title":"天坛","province":"北京市","city":"北京市","type":0,"location":{"lat":39.8822,"lng":116.4066}},
    {"title":"北京天安门","province":"北京市","city":"北京市","type":0,"location":{"lat":39.9,"lng":116.4}}]}y)";

}  // namespace

// init() builds a fresh window, box, region panel and fake server before each test and empties the
// cache directory, so request counts and cached answers start from zero; m_settings lives across
// all tests.
class PlaceSearchBoxTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    Settings m_settings{QString(), makeMemorySecretStore()};
    testutil::FakePrompts m_prompts;
    std::unique_ptr<testutil::FakeTileProxy> m_fake;
    std::unique_ptr<QWidget> m_window;
    QLineEdit* m_elsewhere = nullptr;
    RegionPanel* m_regions = nullptr;
    PlaceSearchBox* m_box = nullptr;
    // Scripts the box hands to its script callback, in order; the choosing tests read the addPOI
    // call from here.
    QStringList m_scripts;
    // Returned by the box's map-type callback; reset in init() and varied by the datum test.
    MapType m_shownMap = MapType::GoogleRoadMap;

    // Text of the region panel's selected node, or an empty string when nothing is selected.
    QString selectedRegion() const {
        const auto index = m_regions->selectedIndex();
        return index ? m_regions->regions().node(*index).text : QString();
    }

    // Typed character by character as a keyboard would (QTest's key clicks are Latin-1 only).
    void type(const QString& text) {
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(m_box, &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(m_box, &release);
        }
    }

    // Types and waits until the last lookup's answer is shown.
    void typeAndWait(const QString& text) {
        // The spy exists before typing, so an answer that arrives during the key events is not
        // missed; with no answer within 10 s the test fails.
        QSignalSpy shown(m_box, &PlaceSearchBox::suggestionsShown);
        type(text);
        QVERIFY(shown.wait(10000));
        // Characters typed during a lookup are looked up once it has ended.
        while (shown.wait(500)) {
        }
    }

    // Counts requests whose decoded keyword equals the text; the comparison's bool adds 0 or 1.
    int requestsFor(const QString& keyword) const {
        int count = 0;
        for (const FakeRequest& r : m_fake->requests()) {
            count += QUrlQuery(QUrl(QString::fromStdString(r.target)))
                         .queryItemValue("keyword", QUrl::FullyDecoded) == keyword;
        }
        return count;
    }

private slots:
    void init() {
        // Written again before each test into the shared temporary directory.
        for (const auto& [name, bytes] : {std::pair{"tree.txt", kTree}, std::pair{"store.geo", kStore}}) {
            QFile file(m_dir.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        }
        m_settings.setText("TencentMapKey", "TKEY");
        m_settings.setText("CachePath", m_dir.filePath("cache"));
        // With the cache directory gone, the first lookup of any text in a test goes to the
        // server.
        QDir(m_dir.filePath("cache")).removeRecursively();
        m_fake = std::make_unique<testutil::FakeTileProxy>();
        // Keywords beginning with 天 get the four suggestions; every other keyword gets an empty
        // list with count 0.
        m_fake->setPlan([](const FakeRequest& r) {
            const QString keyword = QUrlQuery(QUrl(QString::fromStdString(r.target)))
                                        .queryItemValue("keyword", QUrl::FullyDecoded);
            return json(keyword.startsWith(QStringLiteral("天")) ? kSuggestions
                                                                 : R"({"status":0,"count": 0,"data":[]})");
        });
        m_scripts.clear();
        m_shownMap = MapType::GoogleRoadMap;

        // The map widget starts at x 250 and the box is its child, so the geometry asserted first
        // (x 160, width 80) is in the map's coordinates.
        m_window = std::make_unique<QWidget>();
        m_window->resize(900, 600);
        auto* map = new QWidget(m_window.get());
        map->setGeometry(250, 0, 650, 600);
        m_elsewhere = new QLineEdit(m_window.get());
        m_elsewhere->setGeometry(0, 0, 240, 24);
        m_regions = new RegionPanel(
            m_settings, m_prompts, m_dir.filePath("tree.txt"),
            std::make_unique<Boundary>(m_dir.filePath("store.geo"), m_dir.filePath("user/zh-CN.geo")),
            m_window.get());
        m_regions->setGeometry(0, 30, 240, 560);
        ServiceHosts hosts;
        // Only the Tencent web service is pointed at the fake server's port.
        hosts.setHost(WebService::TencentWebService, {"127.0.0.1:" + std::to_string(m_fake->port()), false});
        // The 42 returned by the second callback reappears as addPOI's first argument in the
        // choosing test.
        m_box = new PlaceSearchBox(
            m_settings, hosts, m_regions, [this](const QString& code) { m_scripts << code; },
            [] { return 42; }, [this] { return m_shownMap; }, map);
        m_window->show();
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        // Focus starts in the other line edit, so every test begins with the box narrow and
        // lookups off.
        m_elsewhere->setFocus();
    }

    // Deleting the window also deletes the box, the map widget and the region panel it parents.
    void cleanup() { m_window.reset(); }

    void enteringWidensTheBoxAndLeavingItEmptyNarrowsIt() {
        // Unfocused and empty: 80 wide at x 160, so its right edge sits at 160 + 80 = 240.
        QCOMPARE(m_box->geometry(), QRect(160, 8, 80, m_box->height()));
        QCOMPARE(m_box->placeholderText(), QStringLiteral("地名搜索"));
        m_box->setFocus();
        // QTRY lets the width reach 160 after the focus event rather than within it; lookups are
        // on only while the box has focus.
        QTRY_COMPARE(m_box->width(), 160);
        QVERIFY(m_box->lookupsEnabled());
        m_elsewhere->setFocus();
        QTRY_COMPARE(m_box->width(), 80);
        QVERIFY(!m_box->lookupsEnabled());

        // With text in it the box stays wide, and typing into it while it is left asks nothing.
        m_box->setFocus();
        // 天 is answered with suggestions, so the list opens and has to be closed before focus
        // moves.
        typeAndWait(QStringLiteral("天"));
        // The open list closes first, as a click outside it does.
        QTRY_VERIFY(m_box->suggestionList()->popup()->isVisible());
        QTest::keyClick(m_box->suggestionList()->popup(), Qt::Key_Escape);
        m_elsewhere->setFocus();
        QTRY_VERIFY(!m_box->lookupsEnabled());
        QCOMPARE(m_box->width(), 160);
        // Lookups went off with the focus, so typing 坛 must not reach the server even once
        // background jobs have settled.
        const int before = m_fake->requestCount();
        type(QStringLiteral("坛"));
        QVERIFY(settleBackgroundJobs());
        QCOMPARE(m_fake->requestCount(), before);
    }

    void theFirstCharacterListsTheSuggestionsThatBeginWithTheText() {
        m_box->setFocus();
        typeAndWait(QStringLiteral("天"));
        QCOMPARE(requestsFor(QStringLiteral("天")), 1);
        const FakeRequest request = m_fake->requests().front();
        QCOMPARE(QUrl(QString::fromStdString(request.target)).path(),
                 QStringLiteral("/ws/place/v1/suggestion/"));
        QCOMPARE(request.userAgent, std::string(kSuggestionUserAgent));
        const QUrlQuery query(QUrl(QString::fromStdString(request.target)));
        // The query carries the region, the key from the settings and the json output format.
        QCOMPARE(query.queryItemValue("region", QUrl::FullyDecoded), QStringLiteral("北京市"));
        QCOMPARE(query.queryItemValue("key"), QStringLiteral("TKEY"));
        QCOMPARE(query.queryItemValue("output"), QStringLiteral("json"));

        // "北京天安门" does not begin with the text; the others are sorted by what they show.
        QAbstractItemView* list = m_box->suggestionList()->popup();
        QTRY_VERIFY(list->isVisible());
        QStringList shown;
        for (int row = 0; row < list->model()->rowCount(); ++row) {
            shown << list->model()->index(row, 0).data().toString();
        }
        // Sorting by shown text puts 天坛 first because 坛 (U+5766) is below 安 (U+5B89). Each row is
        // the title, two spaces, [地铁站] for type 2, then province-city.
        QCOMPARE(shown,
                 (QStringList{QStringLiteral("天坛  北京市-北京市"), QStringLiteral("天安门  北京市-北京市"),
                              QStringLiteral("天安门东  [地铁站] 北京市-北京市")}));
        QCOMPARE(list->font().family(), QStringLiteral("Arial"));
        QCOMPARE(list->font().pointSize(), 8);
        QVERIFY(list->width() >= m_box->width());

        // The next character narrows the list; the answer of a text once asked comes from the cache.
        typeAndWait(QStringLiteral("安门东"));
        QTRY_COMPARE(m_box->shownSuggestions().size(), std::size_t{1});
        QCOMPARE(m_box->shownSuggestions().front().title, QStringLiteral("天安门东"));
        m_box->clear();
        // After clearing, 天 is typed again; the count stays at one, so this answer came from the
        // cache.
        typeAndWait(QStringLiteral("天"));
        QCOMPARE(requestsFor(QStringLiteral("天")), 1);
    }

    void anEmptyAnswerShowsNoListAndIsAskedAgain() {
        m_box->setFocus();
        // 无 does not begin with 天, so the plan answers with an empty list.
        typeAndWait(QStringLiteral("无"));
        QVERIFY(m_box->shownSuggestions().empty());
        QVERIFY(!m_box->suggestionList()->popup()->isVisible());
        // An empty answer leaves no file in the cache directory, which is why typing 无 again makes
        // a second request.
        QCOMPARE(QDir(m_dir.filePath("cache")).entryList(QDir::Files), QStringList());
        m_box->clear();
        typeAndWait(QStringLiteral("无"));
        QCOMPARE(requestsFor(QStringLiteral("无")), 2);
    }

    void choosingFromTheListShowsThePlaceAsATemporaryMarker() {
        m_box->setFocus();
        typeAndWait(QStringLiteral("天"));
        QAbstractItemView* list = m_box->suggestionList()->popup();
        QTRY_VERIFY(list->isVisible());
        // Row 2 of the sorted list is 天安门东, after 天坛 and 天安门.
        list->setCurrentIndex(list->model()->index(2, 0));
        QTest::keyClick(list, Qt::Key_Return);
        QTRY_COMPARE(m_scripts.size(), 1);
        // The script starts with the callback's 42, the title and the location at six decimals:
        // 39.9079 becomes 39.907900.
        QVERIFY2(m_scripts.front().startsWith(
                     QStringLiteral("addPOI(42,\"天安门东\",39.907900,116.401400,\"天安门东\",")),
                 qPrintable(m_scripts.front()));
        QVERIFY2(m_scripts.front().endsWith(QStringLiteral("true,true,true);")),
                 qPrintable(m_scripts.front()));
        // The box takes the chosen row's shown text, and the tree selects the suggestion's 北京市.
        QCOMPARE(m_box->text(), QStringLiteral("天安门东  [地铁站] 北京市-北京市"));
        QCOMPARE(selectedRegion(), QStringLiteral("北京市"));
    }

    void aChosenRegionIsChosenInTheTreeAndAPlaceIsShownInTheMapsDatum() {
        // The suggestion's coordinates are taken as GCJ: they stay unchanged for the Google road
        // map and are converted to BD-09 for Baidu and to WGS for Bing.
        const LatLng gcj{31.2304, 121.4737};
        const struct {
            MapType map;
            LatLng shown;
        } maps[] = {
            {MapType::GoogleRoadMap, gcj},
            {MapType::BaiduRoadMap, gcjToBd(gcj)},
            {MapType::BingSatellite, gcjToWgs(gcj)},
        };
        for (const auto& m : maps) {
            m_scripts.clear();
            m_shownMap = m.map;
            // Fields in order: title, province, city, district, lat, lng, type.
            m_box->choose({QStringLiteral("人民广场"), QStringLiteral("上海市"), QStringLiteral("上海市"),
                           QStringLiteral("黄浦区"), gcj.lat, gcj.lng, SuggestionType::Normal});
            QCOMPARE(m_scripts.size(), 1);
            QVERIFY2(m_scripts.front().contains(
                         QStringLiteral(",%1,%2,").arg(m.shown.lat, 0, 'f', 6).arg(m.shown.lng, 0, 'f', 6)),
                     qPrintable(m_scripts.front()));
            QCOMPARE(selectedRegion(), QStringLiteral("上海市"));
            QCOMPARE(m_box->region(), QStringLiteral("上海市"));
        }

        m_scripts.clear();
        QSignalSpy outline(m_regions, &RegionPanel::showBoundaryRequested);
        // An AdminDistrict suggestion selects the district node itself, asks the panel once for
        // its outline, stores it as LastNodeText and adds no marker script; the box's region
        // remains the city, 北京市.
        m_box->choose({QStringLiteral("东城区"), QStringLiteral("北京市"), QStringLiteral("北京市"),
                       QString(), 39.93, 116.42, SuggestionType::AdminDistrict});
        QCOMPARE(selectedRegion(), QStringLiteral("东城区"));
        QCOMPARE(outline.count(), 1);
        QCOMPARE(m_settings.text("LastNodeText"), QStringLiteral("东城区"));
        QVERIFY(m_scripts.isEmpty());
        QCOMPARE(m_box->region(), QStringLiteral("北京市"));

        // A default-constructed suggestion runs no script.
        m_box->choose({});
        QVERIFY(m_scripts.isEmpty());
    }

    void withoutAKeyTheBoxSaysWhichKeyOnceAndAsksNothing() {
        // With an empty key, the first character reports a failure naming TencentMapKey, the
        // second adds no report, and no request is sent at any point.
        m_settings.setText("TencentMapKey", "");
        QSignalSpy failed(m_box, &PlaceSearchBox::lookupFailed);
        m_box->setFocus();
        type(QStringLiteral("天"));
        QVERIFY(failed.wait(10000));
        QVERIFY2(failed.front().front().toString().contains("TencentMapKey"),
                 qPrintable(failed.front().front().toString()));
        type(QStringLiteral("安"));
        QVERIFY(settleBackgroundJobs());
        QCOMPARE(failed.count(), 1);
        QCOMPARE(m_fake->requestCount(), 0);
    }

    // A suggestion service that answers with a gateway's page is reported once as a connection
    // failure that names the service, not shown as "no suggestions".
    void aDeadServiceIsReportedAsAConnectionFailure() {
        // Every request gets HTTP 502 with an HTML body.
        m_fake->setPlan(
            [](const FakeRequest&) { return FakeAnswer::error(502, "<html>Bad Gateway</html>"); });
        QSignalSpy failed(m_box, &PlaceSearchBox::lookupFailed);
        m_box->setFocus();
        type(QStringLiteral("天"));
        QVERIFY(failed.wait(10000));
        const QString text = failed.front().front().toString();
        // The failure text begins with the service's connection-failure message and carries the
        // HTTP status.
        QVERIFY2(text.startsWith(QStringLiteral("腾讯地图Web服务连接失败：")) && text.contains("HTTP 502"),
                 qPrintable(text));
        QVERIFY(!m_box->suggestionList()->popup()->isVisible());
    }
};

QTEST_MAIN(PlaceSearchBoxTest)
#include "test_place_search_box.moc"
