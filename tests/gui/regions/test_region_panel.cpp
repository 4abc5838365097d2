// The "行政区划" panel: loading the tree with the remembered region selected, the search box
// and its match list, the stepping tree search, choosing a region (its outline goes to the map;
// without one the district service or the geocoder is asked, or the user told which key is
// missing) and replacing a stored outline.
#include <mutex>

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

#include "config/settings.h"
#include "core/polyline.h"
#include "gui/regions/region_panel.h"
#include "platform/secret_store.h"
#include "services/web_services.h"
#include "support/fake_prompts.h"
#include "support/loopback_server.h"

using namespace korvane;

namespace {

// The region tree as the panel reads it: a leading UTF-8 byte order mark, CRLF line ends and one
// tab per level of depth. Taken depth first, the nodes are numbered as itemAt counts them: 0 中国, 1
// 北京市, 2 东城区, 3 朝阳区, 4 吉林省, 5 长春市, 6 朝阳区(220104), 7 河北省, 8 石家庄市, 9 长安区(130102), 10 亚洲, 11 日本, 12
// 韩国. Two nodes named 朝阳区 let the search tests find more than one match.
const QByteArray kTree =
    "\xEF\xBB\xBF"
    "中国\r\n\t北京市\r\n\t\t东城区\r\n\t\t朝阳区\r\n\t吉林省\r\n\t\t长春市\r\n\t\t\t朝阳区(220104)\r\n"
    "\t河北省\r\n\t\t石家庄市\r\n\t\t\t长安区(130102)\r\n亚洲\r\n\t日本\r\n\t韩国\r\n";
// Stored outlines as name=encoded lines, keyed by the node's whole text. So 朝阳区(220104) has an
// outline and the plain 朝阳区 of Beijing has none. After the C++ escapes, 东城区's value ends in two
// backslashes, which the panel hands on unchanged.
const QByteArray kStore =
    "\xEF\xBB\xBF"
    "北京市=_beijing\r\n东城区=_dongcheng\\\\\r\n朝阳区(220104)=_changchun\r\n";

// Given to the district service in the query tests. The fake server ignores the request, so any
// key is answered.
const std::string kDistrictKey = "0123456789abcdef0123456789abcdef";

// A web service on 127.0.0.1 answering every GET with the current body; the last request's
// path and query are read from the server's record.
struct LoopbackService {
    // The JSON that every request gets next. answer() replaces it between two queries of one test.
    std::string body;
    // The handler may run on the server's own thread while the test thread calls answer(), so both
    // take this lock before touching body.
    std::mutex mutex;
    testutil::LoopbackServer server;

    LoopbackService() {
        // The ".*" pattern sends every path to this one handler. The same object can therefore
        // stand in for the district service and for the geocoder.
        server.get(".*", [this](const httplib::Request&, httplib::Response& response) {
            const std::lock_guard lock(mutex);
            response.set_content(body, "application/json");
        });
        // Started only after the handler is registered, so the first request already finds it.
        server.start();
    }
    void answer(std::string text) {
        const std::lock_guard lock(mutex);
        body = std::move(text);
    }
    // Both this and query() return an empty string while the server has recorded no request.
    std::string lastPath() const {
        const auto request = server.lastRequest();
        return request ? request->path : std::string();
    }
    std::string query(const std::string& key) const {
        const auto request = server.lastRequest();
        return request ? request->param(key) : std::string();
    }
    std::string host() const { return server.host(); }
};

}  // namespace

// Before each slot, init() gives it a fresh tree, store and in-memory settings. The prompt fake
// records every message the panel would show the user, so tests count its calls and search their
// text.
class RegionPanelTest : public QObject {
    Q_OBJECT

private:
    // One folder for the whole run; init() rewrites its files before every test.
    QTemporaryDir m_dir;
    std::unique_ptr<Settings> m_settings;
    testutil::FakePrompts m_prompts;

    // The panel reads tree.txt, draws outlines from store.geo and writes replaced outlines to
    // user/zh-CN.geo. init() deletes that last file, so a test can see whether a save created it.
    std::unique_ptr<RegionPanel> makePanel() {
        auto panel = std::make_unique<RegionPanel>(
            *m_settings, m_prompts, m_dir.filePath("tree.txt"),
            std::make_unique<Boundary>(m_dir.filePath("store.geo"), m_dir.filePath("user/zh-CN.geo")));
        panel->resize(250, 500);
        // Shown so that the match list can report itself visible and item rectangles used for
        // clicks have a laid-out size.
        panel->show();
        return panel;
    }
    // Returns the selected node's text, or an empty string when nothing is selected.
    static QString selectedText(const RegionPanel& panel) {
        const auto index = panel.selectedIndex();
        return index ? panel.regions().node(*index).text : QString();
    }

private slots:
    void init() {
        QVERIFY(m_dir.isValid());
        // Both files are rewritten byte for byte each time, so any change an earlier test made is
        // undone.
        for (const auto& [name, bytes] : {std::pair{"tree.txt", kTree}, std::pair{"store.geo", kStore}}) {
            QFile file(m_dir.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        }
        // Removed rather than rewritten: the panel creates this file on its first saved outline,
        // and updatingAnOutlineWritesOnlyStoredNames checks that it appears only then.
        QFile::remove(m_dir.filePath("user/zh-CN.geo"));
        // An empty path and an in-memory secret store keep the settings off disk, so a remembered
        // LastNodeText never carries over between tests.
        m_settings = std::make_unique<Settings>(QString(), makeMemorySecretStore());
        // m_prompts outlives each test, so its record is cleared by hand.
        m_prompts.calls.clear();
    }

    void loadsTheTreeWithChinaExpandedAndTheRememberedRegionSelected() {
        m_settings->setText("LastNodeText", QStringLiteral("北京市"));
        // The remembered text is set before the panel exists, because the panel picks its
        // selection while loading.
        auto panel = makePanel();
        QVERIFY(panel->isEnabled());
        // Two roots, 中国 and 亚洲; only 中国 is checked for being expanded.
        QCOMPARE(panel->tree()->topLevelItemCount(), 2);
        QVERIFY(panel->tree()->topLevelItem(0)->isExpanded());
        QCOMPARE(selectedText(*panel), QStringLiteral("北京市"));
        // Nothing has been typed yet, so the match list stays hidden.
        QVERIFY(panel->matchList()->isHidden());
    }

    // A tree file that does not exist is not treated as an error: the panel stays usable and has
    // no nodes.
    void aMissingTreeFileLeavesAnEmptyEnabledPanel() {
        auto panel = std::make_unique<RegionPanel>(*m_settings, m_prompts, m_dir.filePath("none.txt"),
                                                   std::make_unique<Boundary>(QString(), QString()));
        QVERIFY(panel->isEnabled());
        QCOMPARE(panel->tree()->topLevelItemCount(), 0);
    }

    void typingListsMatchesAndPickingOneSelectsAndChoosesIt() {
        auto panel = makePanel();
        QSignalSpy shown(panel.get(), &RegionPanel::showBoundaryRequested);
        // Setting the text starts the search at once; no key events are needed.
        panel->searchBox()->setText(QStringLiteral("朝阳区"));
        QVERIFY(panel->matchList()->isVisible());
        // Both nodes named 朝阳区 match. Beijing's comes first in tree order, then Jilin's with its
        // code.
        QCOMPARE(panel->matchList()->count(), 2);
        QCOMPARE(panel->matchList()->item(1)->text(), QStringLiteral("朝阳区(220104)"));
        // A click on the centre of the second row picks it as a user would.
        QTest::mouseClick(panel->matchList()->viewport(), Qt::LeftButton, {},
                          panel->matchList()->visualItemRect(panel->matchList()->item(1)).center());
        QVERIFY(panel->matchList()->isHidden());
        QCOMPARE(selectedText(*panel), QStringLiteral("朝阳区(220104)"));
        QCOMPARE(panel->regions().pathOf(*panel->selectedIndex()),
                 QStringLiteral("中国>吉林省>长春市>朝阳区(220104)"));
        // Choosing the match draws its stored outline, so the signal carries the text from kStore.
        // The choice is also remembered in LastNodeText.
        QCOMPARE(shown.count(), 1);
        QCOMPARE(shown.front().front().toString(), QStringLiteral("_changchun"));
        QCOMPARE(m_settings->text("LastNodeText"), QStringLiteral("朝阳区(220104)"));
    }

    void aSingleMatchIsChosenAtOnceAndNoMatchShowsNoList() {
        auto panel = makePanel();
        QSignalSpy shown(panel.get(), &RegionPanel::showBoundaryRequested);
        // A substring with exactly one match, 东城区, skips the list and chooses that node straight
        // away.
        panel->searchBox()->setText(QStringLiteral("东城"));
        QCOMPARE(selectedText(*panel), QStringLiteral("东城区"));
        QCOMPARE(shown.count(), 1);
        QCOMPARE(shown.front().front().toString(),
                 QStringLiteral("_dongcheng\\\\"));  // as the page's literal takes it
        // With no match there is nothing to list, so the list stays hidden; it stays hidden too
        // once the box is emptied.
        panel->searchBox()->setText(QStringLiteral("无此地"));
        QVERIFY(panel->matchList()->isHidden());
        panel->searchBox()->clear();
        QVERIFY(panel->matchList()->isHidden());
    }

    void findRegionNodeStepsAndWrapsRound() {
        auto panel = makePanel();
        panel->tree()->setCurrentItem(panel->itemAt(6));  // 朝阳区(220104)
        // The search starts after the current node, 6, runs past the end and wraps round to 3.
        // Finding a node makes it current, so the next call starts from 3 and finds 6 again.
        QCOMPARE(panel->findRegionNode(QStringLiteral("朝阳区")), panel->itemAt(3));
        QCOMPARE(panel->findRegionNode(QStringLiteral("朝阳区")), panel->itemAt(6));
        // With no match the call returns nullptr and leaves the current item where it was.
        QCOMPARE(panel->findRegionNode(QStringLiteral("无此地")), nullptr);
        QCOMPARE(selectedText(*panel), QStringLiteral("朝阳区(220104)"));
    }

    // Without keys nothing is asked of any service: a region without outline says what would
    // fetch it, a continent stays silent, a stored outline is drawn.
    void choosingWithoutKeysDrawsOrSaysWhichKeyIsMissing_data() {
        // Columns: the node index as itemAt counts it, whether an outline is drawn, and the words
        // the one prompt must hold. An empty list means no prompt at all.
        QTest::addColumn<int>("node");
        QTest::addColumn<bool>("drawn");
        QTest::addColumn<QStringList>("told");
        QTest::newRow("stored district") << 2 << true << QStringList();
        // Beijing's 朝阳区 has no stored outline. The prompt names the region, the AMapKey setting,
        // the action 查询边界线 and where keys are set.
        QTest::newRow("district without outline")
            << 3 << false << QStringList{"朝阳区", "AMapKey", "查询边界线", "设置"};
        QTest::newRow("city without outline") << 5 << false << QStringList{"长春市", "AMapKey"};
        QTest::newRow("country without outline") << 11 << false << QStringList{"日本", "GoogleMapsKey"};
        // 亚洲 is neither stored nor looked up, and no message is shown for it.
        QTest::newRow("continent") << 10 << false << QStringList();
    }
    void choosingWithoutKeysDrawsOrSaysWhichKeyIsMissing() {
        QFETCH(int, node);
        QFETCH(bool, drawn);
        QFETCH(QStringList, told);
        auto panel = makePanel();
        QSignalSpy shown(panel.get(), &RegionPanel::showBoundaryRequested);
        QSignalSpy marked(panel.get(), &RegionPanel::goToMarkerRequested);
        // Selecting a node chooses nothing by itself; chooseSelected acts on the current item.
        panel->tree()->setCurrentItem(panel->itemAt(node));
        panel->chooseSelected();
        QCOMPARE(shown.count(), drawn ? 1 : 0);
        QCOMPARE(marked.count(), 0);
        // Every row's node is remembered, whether or not anything was drawn.
        QCOMPARE(m_settings->text("LastNodeText"), panel->regions().node(node).text);
        // At most one prompt is shown; the loop below reads that one.
        QCOMPARE(m_prompts.calls.size(), told.isEmpty() ? 0 : 1);
        for (const QString& word : told) {
            QVERIFY2(m_prompts.calls.front().contains(word), qPrintable(m_prompts.calls.front()));
        }
    }

    void aRegionWithoutOutlineIsQueriedWhenTheKeyIsSet() {
        LoopbackService fake;
        // A one-district answer in the shape the district service sends. Its polyline is the
        // outline the panel should encode.
        fake.answer(
            "{\"status\":\"1\",\"count\":\"1\",\"districts\":[{\"name\":\"朝阳区\",\"citycode\":"
            "\"010\",\"adcode\":\"110105\",\"center\":\"116.4,39.9\",\"level\":\"district\","
            "\"polyline\":\"116.4,39.9;116.6,40.0;116.5,39.8\"}]}");
        // The panel is made after fake, so it is destroyed first; the source lambda below keeps a
        // reference to fake.
        auto panel = makePanel();
        // The panel calls this source when it needs the service, so the host and key are read at
        // query time.
        panel->setDistrictServiceSource([this, &fake] {
            DistrictService service;
            service.host = fake.host();
            service.key = kDistrictKey;
            service.transport = makeWebServices({}, m_dir.filePath("cache-choice"));
            return service;
        });
        // Text the user copied earlier. Choosing from the tree must leave it in place, whereas
        // queryOutline in the last test copies its result.
        QGuiApplication::clipboard()->setText(QStringLiteral("the user's text"));
        QSignalSpy shown(panel.get(), &RegionPanel::showBoundaryRequested);
        QSignalSpy finished(panel.get(), &RegionPanel::queryFinished);
        panel->tree()->setCurrentItem(panel->itemAt(3));  // 朝阳区 of Beijing: a district at depth 2
        panel->chooseSelected();
        // The query is answered asynchronously; queryFinished marks its end, and up to ten seconds
        // are allowed.
        QVERIFY(finished.wait(10000));
        QCOMPARE(fake.query("keywords"), std::string("朝阳区"));
        // For this district, the recorded request names 朝阳区 with level=city.
        QCOMPARE(fake.query("level"), std::string("city"));
        // Built with the same encodePoints call, so the test does not rely on the encoded form
        // itself.
        const QString expected =
            QString::fromStdString(encodePoints("116.4,39.9;116.6,40.0;116.5,39.8", true));
        QCOMPARE(shown.count(), 1);
        QCOMPARE(shown.front().front().toString(), expected);
        // The panel keeps the encoded result as its current path; the save action stores that path
        // (see updatingAnOutlineWritesOnlyStoredNames).
        QCOMPARE(panel->encodedPath(), expected);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("the user's text"));
        QVERIFY(m_prompts.calls.isEmpty());

        // A region the service does not give: the user is told, and the outline queried before
        // does not stand in for it.
        fake.answer("{\"status\":\"0\",\"info\":\"INVALID_USER_KEY\",\"count\":\"0\",\"districts\":[]}");
        panel->tree()->setCurrentItem(panel->itemAt(5));  // 长春市
        panel->chooseSelected();
        QVERIFY(finished.wait(10000));
        QCOMPARE(finished.back().front().toBool(), false);
        QCOMPARE(shown.count(), 1);
        // The prompt record was empty before, so this is the only message, and it names the
        // refused region.
        QCOMPARE(m_prompts.calls.size(), 1);
        QVERIFY(m_prompts.calls.front().contains(QStringLiteral("长春市")));
    }

    void aCountryWithoutOutlineIsGeocodedAndMarked() {
        LoopbackService fake;
        fake.answer(
            "{\"status\":\"OK\",\"results\":[{\"formatted_address\":\"日本邮政编码: 100\","
            "\"geometry\":{\"location\":{\"lat\":36.204824,\"lng\":138.252924}}}]}");
        auto panel = makePanel();
        panel->setPlaceServicesSource([this, &fake] {
            PlaceServices services;
            // Only the Google geocoding host is pointed at the fake; the key comes from googleKey
            // below.
            services.hosts.setHost(WebService::GoogleGeocode, {fake.host(), false});
            services.googleKey = QStringLiteral("a-google-key");
            services.transport = makeWebServices({}, m_dir.filePath("cache-geocode"));
            return services;
        });
        QSignalSpy shown(panel.get(), &RegionPanel::showBoundaryRequested);
        QSignalSpy marked(panel.get(), &RegionPanel::goToMarkerRequested);
        // A country lookup ends with countryLookupFinished rather than queryFinished.
        QSignalSpy finished(panel.get(), &RegionPanel::countryLookupFinished);
        panel->tree()->setCurrentItem(panel->itemAt(11));  // 日本
        panel->chooseSelected();
        QVERIFY(finished.wait(10000));
        // The request uses the geocoding JSON path, with the country's name as address and the
        // configured key as key.
        QCOMPARE(fake.lastPath(), std::string("/maps/api/geocode/json"));
        QCOMPARE(fake.query("address"), std::string("日本"));
        QCOMPARE(fake.query("key"), std::string("a-google-key"));
        QCOMPARE(marked.count(), 1);
        QCOMPARE(marked.front().at(0).toDouble(), 36.204824);
        QCOMPARE(marked.front().at(1).toDouble(), 138.252924);
        // The marker signal carries the first result's latitude and longitude, zoom 5 and the
        // country's name.
        QCOMPARE(marked.front().at(2).toInt(), 5);
        QCOMPARE(marked.front().at(3).toString(), QStringLiteral("日本"));
        QCOMPARE(shown.count(), 0);  // the download area stays
        QVERIFY(m_prompts.calls.isEmpty());

        // With no result, the finished signal carries false, no marker is added and the user is
        // told which country was not found.
        fake.answer("{\"status\":\"ZERO_RESULTS\",\"results\":[]}");
        panel->tree()->setCurrentItem(panel->itemAt(12));  // 韩国
        panel->chooseSelected();
        QVERIFY(finished.wait(10000));
        QCOMPARE(finished.back().front().toBool(), false);
        QCOMPARE(marked.count(), 1);
        QCOMPARE(m_prompts.calls.size(), 1);
        QVERIFY(m_prompts.calls.front().contains(QStringLiteral("韩国")));
    }

    void onTheThreeDMapAChosenCitySwitchesTheThreeDCity() {
        auto panel = makePanel();
        // When the map type is reported as Baidu3D, choosing a city asks for the 3D city instead
        // of drawing an outline.
        panel->setMapTypeSource([] { return MapType::Baidu3D; });
        QSignalSpy shown(panel.get(), &RegionPanel::showBoundaryRequested);
        QSignalSpy city(panel.get(), &RegionPanel::baidu3DCityRequested);
        panel->tree()->setCurrentItem(panel->itemAt(1));  // 北京市
        panel->chooseSelected();
        QCOMPARE(shown.count(), 0);
        QCOMPARE(city.count(), 1);
        panel->tree()->setCurrentItem(panel->itemAt(8));  // 石家庄市: no 3D city
        panel->chooseSelected();
        QCOMPARE(city.count(), 1);
    }

    void updatingAnOutlineWritesOnlyStoredNames() {
        auto panel = makePanel();
        // The path the save action writes, as a query would have left it.
        panel->setEncodedPath(QStringLiteral("_queried"));
        panel->tree()->setCurrentItem(panel->itemAt(3));  // 朝阳区: not stored
        panel->saveAction()->trigger();
        // 朝阳区 has no line in the store, so saving writes nothing and the user file is never
        // created.
        QVERIFY(!QFile::exists(m_dir.filePath("user/zh-CN.geo")));
        panel->tree()->setCurrentItem(panel->itemAt(2));  // 东城区
        panel->saveAction()->trigger();
        // A stored name gets the new path, and the user file now exists.
        QCOMPARE(panel->boundary().getLatLngs(QStringLiteral("东城区")), std::string("_queried"));
        QVERIFY(QFile::exists(m_dir.filePath("user/zh-CN.geo")));
    }

    void doubleClickOnALeafQueriesItAndTheExportNameJoinsParentAndLeaf() {
        auto panel = makePanel();
        QSignalSpy query(panel.get(), &RegionPanel::queryRequested);
        // Expanded and exposed so that 东城区 has a valid on-screen rectangle to click.
        panel->tree()->expandAll();
        QVERIFY(QTest::qWaitForWindowExposed(panel.get()));
        QTreeWidgetItem* dongcheng = panel->itemAt(2);
        panel->tree()->setCurrentItem(dongcheng);
        // The export name joins the parent with the leaf: 北京市 followed by 东城区.
        QCOMPARE(panel->proposedExportFileName(), QStringLiteral("北京市东城区"));
        const QRect rect = panel->tree()->visualItemRect(dongcheng);
        QVERIFY(rect.isValid());
        // A real double click: press, release, then the second press arrives as a double click.
        QTest::mouseClick(panel->tree()->viewport(), Qt::LeftButton, {}, rect.center());
        QTest::mouseDClick(panel->tree()->viewport(), Qt::LeftButton, {}, rect.center());
        // Exactly one queryRequested, carrying node index 2.
        QCOMPARE(query.count(), 1);
        QCOMPARE(query.front().front().toInt(), 2);
        panel->tree()->setCurrentItem(panel->itemAt(0));  // a root is never queried
        panel->queryAction()->trigger();
        QCOMPARE(query.count(), 1);
    }

    void queryingWithoutAKeySaysWhichSettingNeedsOne() {
        auto panel = makePanel();
        QSignalSpy shown(panel.get(), &RegionPanel::showBoundaryRequested);
        // An explicit query needs the AMapKey even for 东城区, which has a stored outline. With no
        // district source set, the user is told and nothing is drawn.
        panel->queryOutline(2);
        QCOMPARE(m_prompts.calls.size(), 1);
        QVERIFY(m_prompts.calls.front().contains(QStringLiteral("AMapKey")));
        QCOMPARE(shown.count(), 0);
    }

    void aQueriedOutlineIsDrawnCopiedAndCanReplaceTheStoredOne() {
        std::string body =
            "{\"status\":\"1\",\"count\":\"1\",\"districts\":[{\"name\":\"东城区\","
            "\"citycode\":\"010\",\"adcode\":\"110101\",\"center\":\"116.4,39.9\","
            "\"level\":\"district\",\"polyline\":\"116.1,39.1;116.2,39.2;116.3,39.1\"}]}";
        testutil::LoopbackServer server;
        // Only the district path is served. The handler reads body by reference, so reassigning it
        // below changes the next answer.
        server.get("/v3/config/district", [&body](const httplib::Request&, httplib::Response& response) {
            response.set_content(body, "application/json");
        });
        server.start();
        auto panel = makePanel();
        panel->setDistrictServiceSource([this, &server] {
            DistrictService service;
            service.host = server.host();
            service.key = "0123456789abcdef0123456789abcdef";
            service.transport = makeWebServices({}, m_dir.filePath("cache"));
            return service;
        });
        QSignalSpy shown(panel.get(), &RegionPanel::showBoundaryRequested);
        QSignalSpy finished(panel.get(), &RegionPanel::queryFinished);
        // queryOutline takes the node index directly, so no selection is needed.
        panel->queryOutline(2);
        QVERIFY(finished.wait(10000));
        const QString expected =
            QString::fromStdString(encodePoints("116.1,39.1;116.2,39.2;116.3,39.1", true));
        QCOMPARE(shown.count(), 1);
        QCOMPARE(shown.front().front().toString(), expected);
        // Unlike choosing from the tree, an explicit query copies the encoded outline to the
        // clipboard.
        QCOMPARE(QGuiApplication::clipboard()->text(), expected);
        panel->tree()->setCurrentItem(panel->itemAt(2));
        // Saving while 东城区 is current replaces its stored outline with the queried one.
        panel->saveAction()->trigger();
        QCOMPARE(QString::fromStdString(panel->boundary().getLatLngs(QStringLiteral("东城区"))), expected);

        // A refused answer of another region draws nothing; an incomplete one draws the last
        // queried outline again.
        body = "{\"status\":\"0\",\"count\":\"0\",\"districts\":[]}";
        // Node 1 is 北京市. The refusal finishes with false and draws nothing new.
        panel->queryOutline(1);
        QVERIFY(finished.wait(10000));
        QCOMPARE(finished.back().front().toBool(), false);
        QCOMPARE(shown.count(), 1);
        // Status 1 without a districts array: the panel draws its last queried outline, expected,
        // a second time.
        body = "{\"status\":\"1\",\"count\":\"1\"}";
        panel->queryOutline(4);
        QVERIFY(finished.wait(10000));
        QCOMPARE(shown.count(), 2);
        QCOMPARE(shown.back().front().toString(), expected);
    }
};

// QTEST_MAIN builds the application and runs every private slot, calling init() before each one.
QTEST_MAIN(RegionPanelTest)
#include "test_region_panel.moc"
