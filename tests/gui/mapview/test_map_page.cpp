// The map page driven through the host bridge: area reports, shown boundaries, measurement
// texts, text from outside, offline tiles, and the settings and source overrides handed over
// at load. Tiles come from a fake tile server on 127.0.0.1; mouse input is simulated with
// pointer events on the map.
#include <QJsonArray>
#include <QTcpServer>
#include <QtTest>

#include "support/fake_tile_proxy.h"

#include "config/app_folders.h"
#include "core/polyline.h"
#include "support/map_page_fixture.h"
#include "gui/mapview/map_commands.h"
#include "gui/mapview/map_page_files.h"
#include "gui/mapview/tile_scheme_handler.h"

using namespace korvane;

// A setting value with a quote and a line break.
constexpr char kHostileText[] = "&style=\"x\n'y";

// Once the map has drawn all it asked for, window.__drawn lists the base tiles drawn, sorted:
// "z/x/y scheme" joined by ';' (scheme "http" from a server, "korvane-tile" from the disk).
constexpr char kDrawnTilesScript[] = R"(
(function() {
  window.__drawn = '';
  var map = vpx.map;
  map.once('rendercomplete', function() {
    var base = map.getAllLayers().filter(function(l) { return l.getZIndex() === 0; })[0];
    var tiles = base.getRenderer().renderedTiles.map(function(t) {
      return t.tileCoord.join('/') + ' ' + (t.getImage ? t.getImage() : t.getData()).src.split(':')[0];
    });
    window.__drawn = tiles.sort().join(';') || 'none';
  });
  map.render();
})();
)";

// Mouse input on the map at pixel positions of the map: a press, moves and a release.
constexpr char kPointerScript[] = R"(
window.__pointer = function(type, at, pressed) {
  var viewport = vpx.map.getViewport();
  var box = viewport.getBoundingClientRect();
  viewport.dispatchEvent(new PointerEvent(type, {clientX: box.left + at[0], clientY: box.top + at[1],
    pointerId: 1, pointerType: 'mouse', isPrimary: true, button: type === 'pointermove' ? -1 : 0,
    buttons: pressed ? 1 : 0, bubbles: true, cancelable: true, composed: true}));
};
window.__drag = function(from, to) {
  __pointer('pointerdown', from, true);
  for (var i = 1; i <= 5; ++i) {
    var at = [from[0] + (to[0] - from[0]) * i / 5, from[1] + (to[1] - from[1]) * i / 5];
    __pointer('pointermove', at, true);
  }
  __pointer('pointerup', to, false);
};
window.__click = function(at) {
  __pointer('pointerdown', at, true);
  __pointer('pointerup', at, false);
};
)";

// Pixel corners of the drawn area shape, "left,top,right,bottom".
constexpr char kAreaPixelsScript[] =
    "(function() { var e = vpx.customPolygon.getGeometry().getExtent(); var m = vpx.map;"
    "return m.getPixelFromCoordinate([e[0], e[3]]).concat(m.getPixelFromCoordinate([e[2], e[1]]))"
    ".map(Math.round).join(','); })()";

// View centre in map units, each rounded to a whole number and joined by a comma. The drawing test
// reads it before and after pointer input to tell a drawn shape from a pan.
constexpr char kViewCentreScript[] = "vpx.map.getView().getCenter().map(Math.round).join(',')";

// Most tests share one page, loaded once in initTestCase as GoogleRoadMap with the settings set
// there. The offline, tile-notice and Baidu tests build their own MapPage, so their sources, zoom
// and map type leave the shared page as it is.
class MapPageTest : public QObject {
    Q_OBJECT

    testutil::MapPage m_page;

    // Splits a comma-joined report into fields. QString::split keeps empty parts, so an empty
    // report gives one empty field, not zero. The size checks of 4 and 120 therefore also fail on
    // an empty result.
    static QStringList numbers(const QString& text) { return text.split(','); }

    // Writes a solid 256×256 PNG at path. The format follows the .png extension. The width is what
    // the image probe reads back as "loaded 256".
    static void writeTile(const QString& path, const QColor& colour) {
        // Creates the missing parent folders first, since QImage::save does not create them.
        QDir().mkpath(QFileInfo(path).path());
        QImage image(256, 256, QImage::Format_RGB32);
        image.fill(colour);
        QVERIFY(image.save(path));
    }

    // The base tiles the map draws once it has everything it asked for (see kDrawnTilesScript).
    static QString drawnTiles(testutil::MapPage& page, const QString& before = {}) {
        // The `before` text runs in the same call ahead of the script. A mode switch such as
        // offlineMode therefore takes effect before the render the script asks for. The long wait
        // leaves time for tiles from the fake server.
        page.view->execJavaScript(before + kDrawnTilesScript);
        return page.waitForValue("window.__drawn", 20000);
    }

    // sources.json sending the tiles of `type` (and its labels, where it has them) to `host`.
    static QByteArray hostOverride(MapType type, const QString& host) {
        const bool labels = !mapSource(type).overlayHost.empty();
        return QStringLiteral(R"([{"ordinal": %1, "host": "%2"%3}])")
            .arg(ordinal(type))
            .arg(host, labels ? QStringLiteral(R"(, "overlayHost": "%1")").arg(host) : QString())
            .toUtf8();
    }

private slots:
    // Settings are set before load so they are part of the config the page is handed. The later
    // tests read them back, for example ZoomLevel 6 as DEFAULT_ZOOM.
    void initTestCase() {
        m_page.settings->setText("ZoomLevel", "6");
        m_page.settings->setText("GSatMapTileVer", "999");
        m_page.settings->setText("TiandituKey", "k&y");
        m_page.settings->setText("StyleParamsURL", kHostileText);
        m_page.settings->setText("LabeledMarkerColor", "#00FF00");
        // The user's sources.json moves the sea chart's label layer to a local server.
        QVERIFY(QDir().mkpath(AppFolders::configDir()));
        QFile sources(AppFolders::sourcesFile());
        QVERIFY(sources.open(QIODevice::WriteOnly));
        sources.write(R"([{"ordinal": 43, "overlayHost": "127.0.0.1:8089"}])");
        sources.close();
        // The page receives the sources.json override during this load.
        const bool loaded = m_page.load(MapType::GoogleRoadMap);
        // The file is removed before `loaded` is checked, so a failed load still leaves no
        // sources.json for the pages built by later tests.
        QFile::remove(AppFolders::sourcesFile());
        QVERIFY(loaded);
    }

    void pageReadsItsSettings() {
        // execJavaScript returns results as text, so numbers are compared as strings. Both values
        // come from the settings set in initTestCase.
        QCOMPARE(m_page.view->execJavaScript("vpx.DEFAULT_ZOOM"), "6");
        QCOMPARE(m_page.view->execJavaScript("vpx.GOOGLE_S_VER"), "999");
        // The current zoom reported by the page is compared separately from the DEFAULT_ZOOM of 6
        // handed over.
        QCOMPARE(m_page.view->execJavaScript("getCurrentZoom()"), "4");
        // A script error gives an empty result, never an exception.
        QCOMPARE(m_page.view->execJavaScript("noSuchFunction()"), QString());
        // MapSeverIndex is never set here, so the Google host pattern is the one for index 0.
        QCOMPARE(m_page.view->execJavaScript("vpx.mapsever"), "mt{0}.google.cn");
    }

    void settingTextWithQuoteAndNewlineReachesThePageIntact() {
        // The text arrives unchanged both as the live page value and in the JSON object the view
        // last handed over. Neither path cuts it at the quote or the line break.
        QCOMPARE(m_page.view->execJavaScript("vpx.STYLE_PARAMS_URL"), QString(kHostileText));
        QCOMPARE(m_page.view->lastPageConfig()["settings"].toObject()["STYLE_PARAMS_URL"],
                 QJsonValue(kHostileText));
        // Members the program does not send keep the page's defaults.
        QCOMPARE(m_page.view->execJavaScript("String(vpx.polyOptions.editable)"), "true");
    }

    // Adds a probe element with class labeledMarker. Its computed colour shows the #00FF00 from
    // initTestCase, which the browser reports as rgb(0, 255, 0).
    void labelColourReachesTheStyleSheet() {
        m_page.view->execJavaScript(
            "var l = document.createElement('div'); l.className = 'labeledMarker'; l.id = 'probe';"
            "document.body.appendChild(l);");
        QCOMPARE(m_page.view->execJavaScript("getComputedStyle(document.getElementById('probe')).color"),
                 "rgb(0, 255, 0)");
    }

    void shipXYOverlayHostOverrideReachesThePage() {
        // Only the overridden source is sent, not the full built-in list.
        const QJsonArray sources = m_page.view->lastPageConfig()["sources"].toArray();
        QCOMPARE(sources.size(), 1);
        QCOMPARE(sources[0].toObject()["overlayHost"], QJsonValue("127.0.0.1:8089"));
        // Calls the label URL builder with x=1, y=2, z=3 and a subdomain picker that returns 0.
        // The URL must use the overridden host and carry z=3&x=1&y=2.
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

    // Source 37 is vpx.TDT_ROAD, as checked above. Its URL carries the TiandituKey "k&y"
    // percent-encoded as k%26y, while the settings script on disk never holds the raw key.
    void providerKeysReachTheTileAddressesButNotTheFiles() {
        const QString url =
            m_page.view->execJavaScript("vpx.MAP_TYPES[37].online(5, 6, 7, function() { return 0; })");
        QVERIFY2(url.endsWith("&tk=k%26y"), qPrintable(url));
        QFile script(m_page.view->pageFiles().settingsScript(false));
        QVERIFY(script.open(QIODevice::ReadOnly));
        QVERIFY(!script.readAll().contains("k&y"));
    }

    // Reports are lng,lat pairs with five decimals. A rectangle gives its north-east corner, then
    // its south-west corner.
    void rectangleReportsNorthEastThenSouthWest() {
        QCOMPARE(m_page.plot("vpx.completeDrawing('rectangle', [[110, 30], [111, 31]]);"),
                 "111.00000,31.00000,110.00000,30.00000");
        // Dragged the other way round, the corners are the same.
        QCOMPARE(m_page.plot("vpx.completeDrawing('rectangle', [[111, 31], [110, 30]]);"),
                 "111.00000,31.00000,110.00000,30.00000");
    }

    // The vertices come back reversed: input (110,30),(112,30),(111,32) reports (111,32),
    // (112,30), (110,30).
    void polygonReportsLastVertexFirst() {
        QCOMPARE(m_page.plot("vpx.completeDrawing('polygon', [[110, 30], [112, 30], [111, 32]]);"),
                 "111.00000,32.00000,112.00000,30.00000,110.00000,30.00000");
    }

    // A circle of radius 10000 m around (110,30) reports 60 lng,lat pairs, which is 120 numbers.
    // The first point is at bearing 0: longitude is kept and latitude moves by 10/6371 rad ≈
    // 0.08993°.
    void circleReportsSixtyPointsOnItsRadius() {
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
        QCOMPARE(m_page.plot(mapcommands::showBoundary(encoded)), "111.00000,31.00000,110.00000,30.00000");
        // Three points give a polygon, reported last vertex first, like a drawn one.
        const QString triangle = QString::fromStdString(encodePointsEx("110,30,112,30,111,32"));
        QCOMPARE(m_page.plot(mapcommands::showBoundary(triangle)),
                 "111.00000,32.00000,112.00000,30.00000,110.00000,30.00000");
    }

    // 5000000 m² shows as 5.00 km² with two decimals, and 123.456 m² rounds to a whole 123 m². A
    // length of 999 m stays in metres, while 12345 m shows as 12 whole km.
    void measurementTexts_data() {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("text");
        QTest::newRow("km2") << "formatCalculateResult(5000000, true)"
                             << "面积=5.00 km²";
        QTest::newRow("m2") << "formatCalculateResult(123.456, true)"
                            << "面积=123 m²";
        QTest::newRow("m") << "formatCalculateResult(999, false)"
                           << "总长度=999 m";
        QTest::newRow("km") << "formatCalculateResult(12345, false)"
                            << "总长度=12 km";
    }

    // Each row runs its call on the shared page and compares the returned text exactly.
    void measurementTexts() {
        QFETCH(QString, call);
        QFETCH(QString, text);
        QCOMPARE(m_page.view->execJavaScript(call), text);
    }

    // The name closes a double-quoted string and calls alert. The page's alert is replaced by a
    // flag first, so code run from the name would show as __alerted true instead of opening a
    // dialog.
    void hostileMarkerNameStaysText() {
        const QString hostile = "\"); alert(1); //";
        m_page.view->execJavaScript(
            "window.__alerted = false; window.alert = function() { window.__alerted = true; };");
        m_page.view->execJavaScript(
            mapcommands::addNewMarker(42, 30.5, 110.5, false, hostile, "addr", "", ""));
        m_page.view->execJavaScript(
            mapcommands::addPOI(43, hostile, 30.6, 110.6, hostile, "", 0, true, false, true));
        QCOMPARE(m_page.view->execJavaScript("String(window.__alerted)"), "false");
        // The count of 1 shows that the marker added first is not counted among the POIs.
        QCOMPARE(m_page.view->execJavaScript("getPOICount()"), "1");
        // The POI title must come back exactly as given.
        QCOMPARE(m_page.view->execJavaScript("vpx.pois[43].title"), hostile);
    }

    // secret.png sits in the fixture folder, not under the output folder. It must stay unreachable
    // even through percent-encoded ".." paths.
    void offlineTilesComeFromTheOutputFolderOnly() {
        writeTile(m_page.outputFolder() + "/googlemaps/roadmap/3/4/2.png", Qt::red);
        writeTile(m_page.dir.path() + "/secret.png", Qt::blue);
        // Each probe loads an image through the page and waits for onload or onerror. The URL is
        // quoted with jsString, so it stays one JS string.
        const auto probe = [this](const QString& url) {
            m_page.view->execJavaScript(
                QStringLiteral("window.__probe = ''; (function() { var img = new Image();"
                               "img.onload = function() { window.__probe = 'loaded ' + img.naturalWidth; };"
                               "img.onerror = function() { window.__probe = 'failed'; };"
                               "img.src = %1; })();")
                    .arg(mapcommands::jsString(url)));
            return m_page.waitForValue("window.__probe");
        };
        // Base of the disk-tile URLs. As the first probe shows, the path after it is read under
        // the output folder.
        const QString base = QStringLiteral("%1://%2").arg(kTileScheme, kTileSchemeHost);
        QCOMPARE(probe(base + "/googlemaps/roadmap/3/4/2.png"), "loaded 256");
        QCOMPARE(probe(base + "/googlemaps/roadmap/3/4/3.png"), "failed");
        QCOMPARE(probe(base + "/..%2Fsecret.png"), "failed");
        QCOMPARE(probe(base + "/%2E%2E/secret.png"), "failed");
    }

    void toolBarIconsAreImagesNotFontGlyphs() {
        const QString expected = QStringLiteral("ok,ok,ok,ok,ok,ok");
        QString icons;
        // Icons load asynchronously. The check polls up to 50 times, 100 ms apart after the first
        // try, until all six toolbar buttons have no text and hold a loaded image.
        for (int i = 0; i < 50 && icons != expected; ++i) {
            QTest::qWait(i == 0 ? 0 : 100);
            icons = m_page.view->execJavaScript(
                "Array.from(document.querySelectorAll('.korvane-drawing-toolbar button')).map(function(b) {"
                "  var img = b.querySelector('img');"
                "  return b.textContent.trim() === '' && img && img.complete && img.naturalWidth > 0 ?"
                "    'ok' : 'glyph'; }).join(',')");
        }
        QCOMPARE(icons, expected);
    }

    // Press, drag, release draws the rectangle under the pointer and the map stays put; a click,
    // a move and a second click still draw one too. Without the tool the same drag pans.
    void rectangleToolDrawsByDraggingOrByTwoClicks() {
        // Installs __pointer, __drag and __click. Their positions are pixels of the map viewport,
        // the same units kAreaPixelsScript reports.
        m_page.view->execJavaScript(kPointerScript);
        const QString centre = m_page.view->execJavaScript(kViewCentreScript);
        QVERIFY(!centre.isEmpty());

        // A drag in rectangle mode gives one rectangle, four numbers, whose pixel corners equal
        // the drag ends. The unchanged centre shows the drag did not pan.
        const QString dragged =
            m_page.plot("vpx.drawingManager.setDrawingMode('rectangle'); __drag([300, 200], [500, 350]);");
        QCOMPARE(numbers(dragged).size(), 4);
        QCOMPARE(m_page.view->execJavaScript(kAreaPixelsScript), "300,200,500,350");
        QCOMPARE(m_page.view->execJavaScript(kViewCentreScript), centre);
        // The tool switches itself off after a shape. The test waits for that before selecting it
        // again.
        QTRY_COMPARE(m_page.view->execJavaScript("String(vpx.drawingManager.getDrawingMode())"), "null");

        // Dragged from the bottom right to the top left, the same kind of rectangle.
        m_page.plot("vpx.drawingManager.setDrawingMode('rectangle'); __drag([520, 400], [420, 320]);");
        // Corners are normalised: a drag from (520,400) to (420,320) still reports left,top as
        // 420,320.
        QCOMPARE(m_page.view->execJavaScript(kAreaPixelsScript), "420,320,520,400");

        QTRY_COMPARE(m_page.view->execJavaScript("String(vpx.drawingManager.getDrawingMode())"), "null");
        // The two-click path: a click at (100,100), then a move with no button pressed, so the
        // rectangle follows the pointer.
        m_page.view->execJavaScript(
            "vpx.drawingManager.setDrawingMode('rectangle'); __click([100, 100]);"
            "__pointer('pointermove', [180, 160], false);");
        QTest::qWait(400);
        // The spy exists before the second click, so a latlngsPlotted signal sent during that call
        // is not missed. The wait only runs if none has arrived yet.
        QSignalSpy plotted(m_page.view->host(), &MapHost::latlngsPlotted);
        m_page.view->execJavaScript("__pointer('pointermove', [250, 220], false); __click([250, 220]);");
        QVERIFY(!plotted.isEmpty() || plotted.wait(10000));
        QCOMPARE(m_page.view->execJavaScript(kAreaPixelsScript), "100,100,250,220");
        QCOMPARE(m_page.view->execJavaScript(kViewCentreScript), centre);

        // The area label near the right edge stays inside the view, on one line.
        QTRY_COMPARE(m_page.view->execJavaScript("String(vpx.drawingManager.getDrawingMode())"), "null");
        // The drag ends at x 796, near the right edge. The checks below require the label to stay
        // inside the viewport. A height under two font sizes means it stays on one line.
        m_page.plot("vpx.drawingManager.setDrawingMode('rectangle'); __drag([600, 350], [796, 150]);");
        const QString label = m_page.view->execJavaScript(
            "(function() { var l = document.querySelector('.korvane-clear-button .labels');"
            "var b = l.getBoundingClientRect(); var v = vpx.map.getViewport().getBoundingClientRect();"
            "return [l.textContent.indexOf('面积=') === 0, b.left >= v.left, b.right <= v.right,"
            "b.height < 2 * parseFloat(getComputedStyle(l).fontSize)].join(','); })()");
        QCOMPARE(label, "true,true,true,true");

        QTRY_COMPARE(m_page.view->execJavaScript("String(vpx.drawingManager.getDrawingMode())"), "null");
        // With no tool selected the same drag pans, so the centre must differ from the one taken
        // at the start.
        m_page.view->execJavaScript("__drag([300, 200], [500, 350]);");
        QVERIFY(m_page.view->execJavaScript(kViewCentreScript) != centre);
    }

    // Offline viewing draws exactly the files on disk: a tile seen online but not downloaded is
    // not drawn. Back online, every tile is there again without moving the map.
    void offlineModeDrawsOnlyTheFilesOnDisk() {
        // This test uses its own page and fake server at zoom 4, so every tile drawn online is a
        // zoom-4 tile fetched over http.
        testutil::FakeTileProxy server;
        testutil::MapPage page;
        page.settings->setText("ZoomLevel", "4");
        const QString host = QString::fromStdString(server.hostAndPort());
        QVERIFY(page.loadWithSources(MapType::OsmRoadMap, hostOverride(MapType::OsmRoadMap, host)));
        const QString online = drawnTiles(page);
        const QStringList tiles = online.split(';');
        QVERIFY2(tiles.size() >= 4, qPrintable(online));
        for (const QString& tile : tiles)
            QVERIFY2(tile.endsWith(" http") && tile.startsWith("4/"), qPrintable(online));
        QCOMPARE(page.view->execJavaScript(
                     "getComputedStyle(document.querySelector('.korvane-offline-badge')).display"),
                 "none");

        // Only the second tile is on disk.
        const QString onDisk = tiles[1].section(' ', 0, 0);
        // The disk path is OSM/roadmap/z/x/y.png under the output folder, built from the second
        // "z/x/y" in sorted order. For example, 4/8/5 becomes OSM/roadmap/4/8/5.png.
        writeTile(QStringLiteral("%1/OSM/roadmap/%2.png").arg(page.outputFolder(), onDisk), Qt::red);
        // Offline, only that one tile is drawn, read through the korvane-tile scheme.
        QCOMPARE(drawnTiles(page, mapcommands::offlineMode(true)), onDisk + " korvane-tile");
        QCOMPARE(page.view->execJavaScript("document.querySelector('.korvane-offline-badge').innerText"),
                 "离线浏览：只显示已下载的瓦片");
        // Files missing offline are no fault to report.
        QCOMPARE(page.view->execJavaScript("tileNotice()"), QString());

        // Back online, the drawn list equals the first one, so the view did not move.
        QCOMPARE(drawnTiles(page, mapcommands::offlineMode(false)), online);
        QCOMPARE(page.view->execJavaScript(
                     "getComputedStyle(document.querySelector('.korvane-offline-badge')).display"),
                 "none");
    }

    void tileNoticeSaysWhyTilesFail_data() {
        // The rows cover three causes: a TDT source with no TiandituKey set, a server that answers
        // 403 with HTML, and a port that refuses connections.
        QTest::addColumn<MapType>("type");
        QTest::addColumn<bool>("serverRuns");
        QTest::addColumn<QString>("expected");
        QTest::newRow("key missing") << MapType::TDTRoadMap << true
                                     << "地图瓦片无法加载：“天地图地图”需要密钥 TiandituKey，尚未设置。";
        QTest::newRow("server refuses")
            << MapType::OsmRoadMap << true << "地图瓦片无法加载：瓦片服务器拒绝了请求（回答的不是图片）。";
        QTest::newRow("nothing answers")
            << MapType::OsmRoadMap << false
            << "地图瓦片无法加载：连不上瓦片服务器（没有网络，或服务器没有响应）。";
    }

    void tileNoticeSaysWhyTilesFail() {
        QFETCH(MapType, type);
        QFETCH(bool, serverRuns);
        QFETCH(QString, expected);
        testutil::FakeTileProxy server;
        // Every request gets 403 with an HTML body, so tiles fail as answers that are not images.
        server.setDefaultAnswer(testutil::FakeAnswer::error(403, "<html>forbidden</html>"));
        QString host = QString::fromStdString(server.hostAndPort());
        if (!serverRuns) {
            // Listening only picks a free local port. `closed` is destroyed at the end of the
            // block, so the port then has no listener and connections to it fail.
            QTcpServer closed;
            QVERIFY(closed.listen(QHostAddress::LocalHost));
            host = QStringLiteral("127.0.0.1:%1").arg(closed.serverPort());
        }
        testutil::MapPage page;
        QVERIFY(page.loadWithSources(type, hostOverride(type, host)));
        // Alert is replaced by a flag so the test can show that the notice appears in the page,
        // not as a dialog.
        page.view->execJavaScript(
            "window.__alerted = false; window.alert = function() { window.__alerted = true; };");
        const QString notice = page.waitForValue("tileNotice()", 20000);
        // startsWith allows further text after the cause.
        QVERIFY2(notice.startsWith(expected), qPrintable(notice));
        QCOMPARE(page.view->execJavaScript("String(window.__alerted)"), "false");
        QCOMPARE(page.view->execJavaScript(
                     "getComputedStyle(document.querySelector('.korvane-tile-notice')).display"),
                 "block");
    }

    void settingsScriptIsNeverRewritten() {
        QFile script(m_page.view->pageFiles().settingsScript(false));
        QVERIFY(script.open(QIODevice::ReadOnly));
        // The script the page loads must equal the shipped resource byte for byte. The settings
        // therefore reach the page only through the config object checked below.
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
        // The name is the MD5 hex of the key plus ".html", so it is the same on every start.
        QCOMPARE(
            pageFileName("GoogleMapHtml"),
            QString(QCryptographicHash::hash("GoogleMapHtml", QCryptographicHash::Md5).toHex()) + ".html");
        QVERIFY(QFile::exists(m_page.view->pageFiles().googlePageFile()));
        // The page folder is the user's alone.
        QCOMPARE(QFileInfo(m_page.pageFolder()).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);
    }

    // The map type index was a rewritten script line; it now reaches the page as a number.
    void baiduTypeLoadsTheBaiduPageWithItsMapTypeIndex() {
        testutil::MapPage baidu;
        QVERIFY(baidu.load(MapType::Baiduredalert));
        // Baiduredalert maps to index 8 (see baiduMapTypeIndexes in the other file).
        QCOMPARE(baidu.view->lastPageConfig()["settings"].toObject()["DEFAULT_MAPTYPE_INDEX"], QJsonValue(8));
        QCOMPARE(baidu.view->execJavaScript("vpx.DEFAULT_MAPTYPE_INDEX"), "8");
        // The view loads the Baidu page file, not the Google one.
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
