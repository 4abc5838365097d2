// The map page driven through the host bridge: area reports, shown boundaries, measurement
// texts, text from outside, offline tiles, and the settings and source overrides handed over
// at load.
#include <QJsonArray>
#include <QtTest>

#include "config/app_folders.h"
#include "core/polyline.h"
#include "map_page_fixture.h"
#include "mapview/map_commands.h"
#include "mapview/map_page_files.h"
#include "mapview/tile_scheme_handler.h"

using namespace korvane;

// A setting value with a quote and a line break.
constexpr char kHostileText[] = "&style=\"x\n'y";

// Every slot runs against one page loaded once in initTestCase, so the settings and the sources
// override given there hold for each later test; only the Baidu test loads a second page of its
// own.
class MapPageTest : public QObject {
    Q_OBJECT

    testutil::MapPage m_page;

    // Splits a comma-joined coordinate report into its single numbers, two per point.
    static QStringList numbers(const QString& text) { return text.split(','); }

    // Creates the folders first, then draws a plain 256 by 256 tile; a failed save fails the test
    // through QVERIFY, which returns from this helper only.
    static void writeTile(const QString& path, const QColor& colour) {
        QDir().mkpath(QFileInfo(path).path());
        QImage image(256, 256, QImage::Format_RGB32);
        image.fill(colour);
        QVERIFY(image.save(path));
    }

private slots:
    void initTestCase() {
        // Settings are set before load because the page takes them at load time; the ampersand in
        // TiandituKey and kHostileText check how values are escaped on the way in.
        m_page.settings->setText("ZoomLevel", "6");
        m_page.settings->setText("GSatMapTileVer", "999");
        m_page.settings->setText("TiandituKey", "k&y");
        m_page.settings->setText("StyleParamsURL", kHostileText);
        m_page.settings->setText("LabeledMarkerColor", "#00FF00");
        // The user's sources.json moves the sea chart's label layer to a local server.
        QVERIFY(QDir().mkpath(AppFolders::configDir()));
        // The file holds one entry, keyed by ordinal 43, that carries only overlayHost.
        QFile sources(AppFolders::sourcesFile());
        QVERIFY(sources.open(QIODevice::WriteOnly));
        sources.write(R"([{"ordinal": 43, "overlayHost": "127.0.0.1:8089"}])");
        sources.close();
        const bool loaded = m_page.load(MapType::GoogleRoadMap);
        // The sources file is removed before the result is checked, so a failed load still leaves
        // no file behind.
        QFile::remove(AppFolders::sourcesFile());
        QVERIFY(loaded);
    }

    void pageReadsItsSettings() {
        // DEFAULT_ZOOM and GOOGLE_S_VER come straight from ZoomLevel and GSatMapTileVer; results
        // return as text, so 6 compares as "6".
        QCOMPARE(m_page.view->execJavaScript("vpx.DEFAULT_ZOOM"), "6");
        QCOMPARE(m_page.view->execJavaScript("vpx.GOOGLE_S_VER"), "999");
        QCOMPARE(m_page.view->execJavaScript("getCurrentZoom()"), "4");
        // A script error gives an empty result, never an exception.
        QCOMPARE(m_page.view->execJavaScript("noSuchFunction()"), QString());
        // With no MapSeverIndex set, this is the same default host the settings-script tests see.
        QCOMPARE(m_page.view->execJavaScript("vpx.mapsever"), "mt{0}.google.cn");
    }

    void settingTextWithQuoteAndNewlineReachesThePageIntact() {
        // The text must arrive unchanged both in the running page and in the config object last
        // handed to it, so neither the quote nor the line break is lost or altered.
        QCOMPARE(m_page.view->execJavaScript("vpx.STYLE_PARAMS_URL"), QString(kHostileText));
        QCOMPARE(m_page.view->lastPageConfig()["settings"].toObject()["STYLE_PARAMS_URL"],
                 QJsonValue(kHostileText));
        // Members the program does not send keep the page's defaults.
        QCOMPARE(m_page.view->execJavaScript("String(vpx.polyOptions.editable)"), "true");
    }

    void labelColourReachesTheStyleSheet() {
        // A probe element with the labeledMarker class shows the colour the style sheet gives it;
        // #00FF00 computes as rgb(0, 255, 0).
        m_page.view->execJavaScript(
            "var l = document.createElement('div'); l.className = 'labeledMarker'; l.id = 'probe';"
            "document.body.appendChild(l);");
        QCOMPARE(m_page.view->execJavaScript("getComputedStyle(document.getElementById('probe')).color"),
                 "rgb(0, 255, 0)");
    }

    void shipXYOverlayHostOverrideReachesThePage() {
        // Only the one user entry is handed over; in the address the page builds, the arguments 1,
        // 2 and 3 land as x, y and z, under the overridden host.
        const QJsonArray sources = m_page.view->lastPageConfig()["sources"].toArray();
        QCOMPARE(sources.size(), 1);
        QCOMPARE(sources[0].toObject()["overlayHost"], QJsonValue("127.0.0.1:8089"));
        const QString url = m_page.view->execJavaScript(
            "vpx.MAP_TYPES[vpx.SHIPXY].overlayOnline(1, 2, 3, function() { return 0; })");
        QCOMPARE(url, "http://127.0.0.1:8089/r2/sp.dll?cmd=112&scode=11111111&z=3&x=1&y=2");
    }

    void namedConstantsAndAttributionClassesAreThere() {
        QCOMPARE(m_page.view->execJavaScript("vpx.NOKIA_TOKES.join(',')"), "normal,satellite,hybrid,terrain");
        QCOMPARE(m_page.view->execJavaScript("vpx.ARCGIS_URL"), "http://map.geoq.cn/ArcGIS/rest/services/");
        QCOMPARE(m_page.view->execJavaScript("vpx.TDT_ROAD"), "37");
        QCOMPARE(m_page.view->execJavaScript(
                     "new CopyrightCollection('©').getCopyrightNotice([[0, 0], [1, 1]], 5)"),
                 QString());
    }

    void providerKeysReachTheTileAddressesButNotTheFiles() {
        // Map type 37, the value vpx.TDT_ROAD holds, puts the key into its tile address
        // percent-encoded, so "k&y" ends as k%26y; the settings script on disk must not hold the
        // key as plain text.
        const QString url =
            m_page.view->execJavaScript("vpx.MAP_TYPES[37].online(5, 6, 7, function() { return 0; })");
        QVERIFY2(url.endsWith("&tk=k%26y"), qPrintable(url));
        QFile script(m_page.view->pageFiles().settingsScript(false));
        QVERIFY(script.open(QIODevice::ReadOnly));
        QVERIFY(!script.readAll().contains("k&y"));
    }

    void rectangleReportsNorthEastThenSouthWest() {
        // The report is lng, lat of the north-east corner, then of the south-west, five decimals
        // each; both drag directions give the same text, so the corners come from the minimum and
        // maximum.
        QCOMPARE(m_page.plot("vpx.completeDrawing('rectangle', [[110, 30], [111, 31]]);"),
                 "111.00000,31.00000,110.00000,30.00000");
        // Dragged the other way round, the corners are the same.
        QCOMPARE(m_page.plot("vpx.completeDrawing('rectangle', [[111, 31], [110, 30]]);"),
                 "111.00000,31.00000,110.00000,30.00000");
    }

    void polygonReportsLastVertexFirst() {
        // Vertices are reported in reverse order: the third input point, 111,32, comes first.
        QCOMPARE(m_page.plot("vpx.completeDrawing('polygon', [[110, 30], [112, 30], [111, 32]]);"),
                 "111.00000,32.00000,112.00000,30.00000,110.00000,30.00000");
    }

    void circleReportsSixtyPointsOnItsRadius() {
        // 60 points of two numbers each give 120 values; the first is bearing 0. 10 km over a 6371
        // km radius is 0.0015696 radians, which is 0.08993 degrees of latitude, and every value
        // keeps exactly five decimals.
        const QStringList values = numbers(m_page.plot("vpx.completeDrawing('circle', [[110, 30]], 10000);"));
        QCOMPARE(values.size(), 120);
        // Bearing 0: due north by 10 km (0.08993 degree on a 6371 km sphere).
        QCOMPARE(values[0], "110.00000");
        QCOMPARE(values[1], "30.08993");
        for (const QString& value : values)
            QCOMPARE(value.section('.', 1).size(), 5);
    }

    void shownBoundaryOfTwoPointsIsARectangle() {
        // North-east corner first.
        const QString encoded = QString::fromStdString(encodePointsEx("111,31,110,30"));
        // Two encoded points come back as the same corner report as a drawn rectangle, and three
        // as the same reversed vertex list as a drawn polygon.
        QCOMPARE(m_page.plot(mapcommands::showBoundary(encoded)), "111.00000,31.00000,110.00000,30.00000");
        const QString triangle = QString::fromStdString(encodePointsEx("110,30,112,30,111,32"));
        QCOMPARE(m_page.plot(mapcommands::showBoundary(triangle)),
                 "111.00000,32.00000,112.00000,30.00000,110.00000,30.00000");
    }

    void measurementTexts_data() {
        // Each row pairs a page call with the text it must return; the second argument picks area
        // (true) or length (false).
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("text");
        // 5,000,000 m² is shown as 5.00 km² with two decimals, while 123.456 m² rounds to whole
        // square metres; 12345 m is shown in whole kilometres, 12.
        QTest::newRow("km2") << "formatCalculateResult(5000000, true)"
                             << "面积=5.00 km²";
        QTest::newRow("m2") << "formatCalculateResult(123.456, true)"
                            << "面积=123 m²";
        QTest::newRow("m") << "formatCalculateResult(999, false)"
                           << "总长度=999 m";
        QTest::newRow("km") << "formatCalculateResult(12345, false)"
                            << "总长度=12 km";
    }

    void measurementTexts() {
        QFETCH(QString, call);
        QFETCH(QString, text);
        QCOMPARE(m_page.view->execJavaScript(call), text);
    }

    void hostileMarkerNameStaysText() {
        // The name closes a string and a call; if it ran as code, the replaced alert would set
        // window.__alerted.
        const QString hostile = "\"); alert(1); //";
        m_page.view->execJavaScript(
            "window.__alerted = false; window.alert = function() { window.__alerted = true; };");
        m_page.view->execJavaScript(
            mapcommands::addNewMarker(42, 30.5, 110.5, false, hostile, "addr", "", ""));
        m_page.view->execJavaScript(
            mapcommands::addPOI(43, hostile, 30.6, 110.6, hostile, "", 0, true, false, true));
        QCOMPARE(m_page.view->execJavaScript("String(window.__alerted)"), "false");
        QCOMPARE(m_page.view->execJavaScript("getPOICount()"), "1");
        QCOMPARE(m_page.view->execJavaScript("vpx.pois[43].title"), hostile);
    }

    void offlineTilesComeFromTheOutputFolderOnly() {
        // Only this tile exists inside the output folder; secret.png lies outside it, in the
        // fixture's folder.
        writeTile(m_page.outputFolder() + "/googlemaps/roadmap/3/4/2.png", Qt::red);
        writeTile(m_page.dir.path() + "/secret.png", Qt::blue);
        // Loads the address as an image and waits for the onload or onerror result; __probe is
        // cleared first so an earlier probe's answer is not read again.
        const auto probe = [this](const QString& url) {
            m_page.view->execJavaScript(
                QStringLiteral("window.__probe = ''; (function() { var img = new Image();"
                               "img.onload = function() { window.__probe = 'loaded ' + img.naturalWidth; };"
                               "img.onerror = function() { window.__probe = 'failed'; };"
                               "img.src = %1; })();")
                    .arg(mapcommands::jsString(url)));
            return m_page.waitForValue("window.__probe");
        };
        const QString base = QStringLiteral("%1://%2").arg(kTileScheme, kTileSchemeHost);
        // The stored tile loads at its full 256 width, a tile not on disk fails, and both encoded
        // parent-folder steps, as %2F and as %2E%2E, fail to reach secret.png.
        QCOMPARE(probe(base + "/googlemaps/roadmap/3/4/2.png"), "loaded 256");
        QCOMPARE(probe(base + "/googlemaps/roadmap/3/4/3.png"), "failed");
        QCOMPARE(probe(base + "/..%2Fsecret.png"), "failed");
        QCOMPARE(probe(base + "/%2E%2E/secret.png"), "failed");
    }

    void settingsScriptIsNeverRewritten() {
        // The script on disk equals the shipped resource byte for byte, so settings reach the page
        // only through the config object, where DEFAULT_ZOOM is a number and the versions are
        // text.
        QFile script(m_page.view->pageFiles().settingsScript(false));
        QVERIFY(script.open(QIODevice::ReadOnly));
        QFile shipped(":/mappage/mapfiles/js/gmap_settings.js");
        QVERIFY(shipped.open(QIODevice::ReadOnly));
        QCOMPARE(script.readAll(), shipped.readAll());
        const QJsonObject settings = m_page.view->lastPageConfig()["settings"].toObject();
        QCOMPARE(settings["DEFAULT_ZOOM"], QJsonValue(6));
        QCOMPARE(settings["GOOGLE_S_VER"], QJsonValue("999"));
        QCOMPARE(settings["mapsever"], QJsonValue("mt{0}.google.cn"));
        // Page files keep their names from one start to the next.
        QCOMPARE(QFileInfo(m_page.view->pageFiles().googlePageFile()).fileName(),
                 pageFileName("GoogleMapHtml"));
        // The name is the MD5 hex digest of the key plus .html, so it is the same on every start.
        QCOMPARE(
            pageFileName("GoogleMapHtml"),
            QString(QCryptographicHash::hash("GoogleMapHtml", QCryptographicHash::Md5).toHex()) + ".html");
        QVERIFY(QFile::exists(m_page.view->pageFiles().googlePageFile()));
        // The page folder is the user's alone.
        QCOMPARE(QFileInfo(m_page.pageFolder()).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);
    }

    // The map type index was a rewritten script line; it now reaches the page as a number.
    void baiduTypeShowsTheNoticePage() {
        // A separate fixture, so the shared page stays on GoogleRoadMap.
        testutil::MapPage baidu;
        QVERIFY(baidu.load(MapType::Baiduredalert));
        // Baiduredalert gives index 8, as in the Baidu map-type rows of the settings-script tests;
        // the page shown is the Baidu page file, and its body text is not empty once it renders.
        QCOMPARE(baidu.view->lastPageConfig()["settings"].toObject()["DEFAULT_MAPTYPE_INDEX"], QJsonValue(8));
        QCOMPARE(baidu.view->execJavaScript("vpx.DEFAULT_MAPTYPE_INDEX"), "8");
        QCOMPARE(baidu.view->htmlFileName(), baidu.view->pageFiles().baiduPageFile());
        QVERIFY(!baidu.waitForValue("document.body.innerText").isEmpty());
    }
};
int main(int argc, char** argv) {
    // As in the program: the tile scheme is known before the application object exists.
    TileSchemeHandler::registerScheme();
    QApplication app(argc, argv);
    MapPageTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_map_page.moc"
