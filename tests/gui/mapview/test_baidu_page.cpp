// The Baidu map page driven through the host bridge: Baidu tiles requested from a fake tile
// server on 127.0.0.1 by Baidu's own numbering for the view shown, the tile-number functions
// agreeing with the engine, Baidu tiles shown from the download folder in offline mode, and the
// page's own drawing, marker, credit and traffic rules.
#include <QtTest>

#include <cmath>
#include <numbers>

#include "support/fake_tile_proxy.h"

#include "core/baidu_projection.h"
#include "support/map_page_fixture.h"
#include "gui/mapview/map_commands.h"
#include "gui/mapview/map_host.h"
#include "gui/mapview/tile_scheme_handler.h"

using namespace korvane;
using namespace korvane::testutil;

class BaiduPageTest : public QObject {
    Q_OBJECT

    FakeTileProxy m_server;
    testutil::MapPage m_page;

    // The BD-09 position at the centre of the view (the view is spherical Mercator metres).
    LatLng viewCentre() {
        const QStringList xy =
            m_page.view->execJavaScript("vpx.map.getView().getCenter().join(',')").split(',');
        constexpr double kRadius = 6378137.0;
        const double lng = xy.value(0).toDouble() / kRadius * 180.0 / std::numbers::pi;
        const double lat = std::atan(std::sinh(xy.value(1).toDouble() / kRadius)) * 180.0 / std::numbers::pi;
        return {lat, lng};
    }

    bool requested(const std::string& target) const {
        for (const FakeRequest& r : m_server.requests()) {
            if (r.target == target)
                return true;
        }
        return false;
    }

    bool requestedLike(const QRegularExpression& pattern) const {
        for (const FakeRequest& r : m_server.requests()) {
            if (pattern.match(QString::fromStdString(r.target)).hasMatch())
                return true;
        }
        return false;
    }

    QString js(const QString& code) { return m_page.view->execJavaScript(code); }

    // The shapes the user can edit: those of the page's edit interaction.
    static constexpr char kEditableCount[] =
        "String(vpx.map.getInteractions().getArray()"
        "  .filter(function(i) { return i.hasListener('modifyend'); })[0].features_.length)";

    // The vertices of the current shape in the view's metres, exactly as the map holds them.
    static constexpr char kAreaVertices[] =
        "vpx.customPolygon.getGeometry().getCoordinates()[0].map(function(p) { return p.join(' '); })"
        ".join(';')";

    // The address of one tile of the base layer (zIndex 0) and of the label layer (zIndex 2) at
    // zoom 12 near Beijing, as the map type shown asks for it; "" for a layer that is not there.
    QString tileAddress(int zIndex) {
        return js(
            QStringLiteral("(function() { var l = vpx.map.getAllLayers().filter(function(l) {"
                           "  return l.getZIndex() === %1; })[0];"
                           "  return l ? l.getSource().getTileUrlFunction()([12, 790, -295]) || '' : ''; "
                           "})()")
                .arg(zIndex));
    }

    QString viewZoom() { return js("String(Math.round(vpx.map.getView().getZoom()))"); }

    // The types of the shapes on the map, oldest first.
    QString shapeTypes() {
        return js(
            "vpx.map.getAllLayers().filter(function(l) { return l.getZIndex() === 10; })[0].getSource()"
            ".getFeatures().map(function(f) { return f.type; }).join(',')");
    }

    // A drawing finished on the page's tool bar, given as [lng, lat] points.
    QString draw(const QString& type, const QString& points) {
        return m_page.plot(QStringLiteral("vpx.completeDrawing('%1', %2);").arg(type, points));
    }

    // The user has moved the current shape's outline to `ring` ([lng, lat] degrees, closed).
    QString editCurrentShape(const QList<QPointF>& ring) {
        QStringList metres;
        for (const QPointF& p : ring) {
            constexpr double kRadius = 6378137.0;
            const double x = kRadius * p.x() * std::numbers::pi / 180.0;
            const double y =
                kRadius * std::log(std::tan(std::numbers::pi / 4.0 + p.y() * std::numbers::pi / 360.0));
            metres << QStringLiteral("[%1,%2]").arg(x, 0, 'g', 17).arg(y, 0, 'g', 17);
        }
        const QString isRing = ring.first() == ring.last() ? "true" : "false";
        return m_page.plot(QStringLiteral("(function() { var f = vpx.customPolygon; var c = [%1];"
                                          "  f.getGeometry().setCoordinates(%2 ? [c] : c);"
                                          "  vpx.map.getInteractions().getArray()"
                                          "    .filter(function(i) { return i.hasListener('modifyend'); })[0]"
                                          "    .dispatchEvent({type: 'modifyend', features: [f]}); })();")
                               .arg(metres.join(','), isRing));
    }

    void backToTheStartView() {
        js("clearAllOverlays(); setCenterAndZoom(39.9, 116.4, 12);");
        QCOMPARE(m_page.waitForValue("Math.round(vpx.map.getView().getZoom()) === 12 ? 'yes' : ''"), "yes");
    }

private slots:
    void initTestCase() {
        m_server.setDefaultAnswer(FakeAnswer::image(tinyPng()));
        m_page.settings->setText("ZoomLevel", "12");
        m_page.settings->setText("Latitude", "39.9");
        m_page.settings->setText("Longitude", "116.4");
        const QString server = QString::fromStdString(m_server.hostAndPort());
        // Every Baidu map type the tests show asks the fake server: road and labels, imagery,
        // the styles, the HD road map and the HD labels.
        const QByteArray sources = QStringLiteral(R"([{"ordinal": %1, "host": "%4"},
                                                     {"ordinal": %2, "host": "%4"},
                                                     {"ordinal": %3, "host": "%4"},
                                                     {"services": {"baiduRoadImage": {"host": "%4"},
                                                                   "baiduLabelImage": {"host": "%4"}}}])")
                                       .arg(ordinal(MapType::BaiduRoadMap))
                                       .arg(ordinal(MapType::BaiduSatellite))
                                       .arg(ordinal(MapType::Baidulight))
                                       .arg(server)
                                       .toUtf8();
        QVERIFY(m_page.loadWithSources(MapType::BaiduRoadMap, sources));
        QCOMPARE(m_page.waitForValue("vpx.map ? 'ready' : ''"), "ready");
    }

    // The tile under the centre of the view is asked for by the number the engine gives it.
    void tilesOfTheViewAreAskedForByBaiduNumbers() {
        QCOMPARE(m_page.view->execJavaScript("String(Math.round(vpx.map.getView().getZoom()))"), "12");
        const LatLng centre = viewCentre();
        QVERIFY(std::abs(centre.lat - 39.9) < 0.1 && std::abs(centre.lng - 116.4) < 0.1);
        const TilePoint tile = baidu::latLngToTile(centre.lat, centre.lng, 12);
        const std::string target = "/onlinelabel/?qt=tile&x=" + std::to_string(tile.x) +
                                   "&y=" + std::to_string(tile.y) +
                                   "&z=12&styles=pl&udt=" + m_page.settings->text("BNormalUDT").toStdString();
        QElapsedTimer timer;
        timer.start();
        // The event loop runs while waiting: the page reaches the network through it.
        while (!requested(target) && timer.elapsed() < 30000)
            QTest::qWait(100);
        QVERIFY2(requested(target), target.c_str());
    }

    // The page's tile-number functions answer what the engine computes; a tile's corner is its
    // north-west corner, which is the south-west corner of the tile above (rows grow northward).
    void tileNumbersRoundTripThroughThePage() {
        struct Case {
            double lat, lng;
            int zoom;
        };
        for (const Case c :
             {Case{39.915, 116.404, 18}, Case{-33.8688, 151.2093, 10}, Case{51.5074, -0.1278, 7}}) {
            const TilePoint tile = baidu::latLngToTile(c.lat, c.lng, c.zoom);
            const QString text = QStringLiteral("%1,%2").arg(tile.x).arg(tile.y);
            QCOMPARE(m_page.view->execJavaScript(QStringLiteral("latlngToTile(%1, %2, %3)")
                                                     .arg(c.lat, 0, 'g', 17)
                                                     .arg(c.lng, 0, 'g', 17)
                                                     .arg(c.zoom)),
                     text);
            const LatLng corner = baidu::tileToLatLng(tile.x, tile.y + 1, c.zoom);
            QVERIFY(corner.lat > baidu::tileToLatLng(tile.x, tile.y, c.zoom).lat);
            const QStringList back =
                m_page.view->execJavaScript(QStringLiteral("tileToLatlng('%1', %2)").arg(text).arg(c.zoom))
                    .split(',');
            QCOMPARE(back.size(), 2);
            QVERIFY(std::abs(back[0].toDouble() - corner.lat) < 1e-9);
            QVERIFY(std::abs(back[1].toDouble() - corner.lng) < 1e-9);
        }
    }

    // Offline, the tile under the centre comes from the download folder by its Baidu numbers.
    void offlineTilesComeFromTheDownloadFolder() {
        const LatLng centre = viewCentre();
        const TilePoint tile = baidu::latLngToTile(centre.lat, centre.lng, 12);
        const QString relative = QStringLiteral("baidumaps/roadmap/12/%1/%2.png").arg(tile.x).arg(tile.y);
        const QString file = m_page.outputFolder() + "/" + relative;
        QVERIFY(QDir().mkpath(QFileInfo(file).path()));
        QImage image(256, 256, QImage::Format_RGB32);
        image.fill(Qt::red);
        QVERIFY(image.save(file));
        m_page.view->execJavaScript(
            mapcommands::offlineMode(true) +
            "window.__loaded = [];"
            "vpx.map.getAllLayers().filter(function(l) { return l.getZIndex() === 0; })[0].getSource()"
            "  .on('tileloadend', function(e) { window.__loaded.push(e.tile.src_ || ''); });");
        const QString expected = QStringLiteral("%1://%2/%3").arg(kTileScheme, kTileSchemeHost, relative);
        QString loaded;
        QElapsedTimer timer;
        timer.start();
        while (!loaded.split(';').contains(expected) && timer.elapsed() < 15000) {
            QTest::qWait(100);
            loaded = m_page.view->execJavaScript("window.__loaded.join(';')");
        }
        QVERIFY2(loaded.split(';').contains(expected), qPrintable(loaded));
        QCOMPARE(m_page.view->execJavaScript(
                     "getComputedStyle(document.querySelector('.korvane-offline-badge')).display") != "none",
                 true);
        m_page.view->execJavaScript(mapcommands::offlineMode(false));
    }

    // Outlines of three points or fewer are not drawn; two points make a rectangle.
    void boundaryOfATriangleIsRefused() {
        QCOMPARE(m_page.view->execJavaScript("String(showBoundary('_p~iF~ps|U_ulLnnqC_mqNvxq`@'))"), "false");
        QCOMPARE(shapeTypes(), "");
        // The host hears back the points it sent; the map shows their rectangle.
        QCOMPARE(m_page.plot("showBoundary('_p~iF~ps|U_ulLnnqC')"), "-120.2,38.5,-120.95,40.7");
        QCOMPARE(js("vpx.customPolygon.getGeometry().getCoordinates()[0].length"), "5");
        backToTheStartView();
    }

    // A new shape takes the place of the earlier one, which is neither shown nor editable any
    // more: the host knows one area only. User markers stay.
    void aNewShapeReplacesTheEarlierOne() {
        js("addPOI(501, 'kept', 39.9, 116.4, '', 'MapMarker_AA.png', 0, false, false, true);");
        struct Step {
            const char* type;
            const char* points;
            const char* report;
        };
        const Step steps[] = {
            {"rectangle", "[[110, 30], [111, 31]]", "111.00000,31.00000,110.00000,30.00000"},
            {"polygon", "[[110, 30], [111, 31], [110.5, 31.25]]",
             "110.50000,31.25000,111.00000,31.00000,110.00000,30.00000"},
            {"line", "[[112, 30], [112.5, 30.5]]", "112.50000,30.50000,112.00000,30.00000"},
            {"polygon", "[[113, 30], [114, 31], [113.5, 31.5]]",
             "113.50000,31.50000,114.00000,31.00000,113.00000,30.00000"},
        };
        for (const Step& step : steps) {
            QCOMPARE(draw(step.type, step.points), QString(step.report));
            QCOMPARE(shapeTypes(), QString(step.type));
            QCOMPARE(js(kEditableCount), "1");
            QCOMPARE(js("vpx.customPolygon.type"), QString(step.type));
        }
        // The area shown by the host replaces a drawn one too.
        m_page.plot("showBoundary('_p~iF~ps|U_ulLnnqC')");
        QCOMPARE(shapeTypes(), "polygon");
        QCOMPARE(js(kEditableCount), "1");
        QCOMPARE(js("String(getPOICount())"), "1");
        js("deletePOIMarker(501);");
        backToTheStartView();
        QCOMPARE(shapeTypes(), "");
        QCOMPARE(js(kEditableCount), "0");
    }

    // A drawn rectangle reports two corners; after an edit the host hears all four as a polygon,
    // last to first. An edited line reports nothing.
    void editedRectangleReportsItsFourCorners() {
        QCOMPARE(draw("rectangle", "[[111, 31], [110, 30]]"), "111.00000,31.00000,110.00000,30.00000");
        // The north-east corner dragged to (111.5, 31.5).
        QCOMPARE(editCurrentShape({{111.5, 31.5}, {111, 30}, {110, 30}, {110, 31}, {111.5, 31.5}}),
                 "110.00000,31.50000,110.00000,30.00000,111.50000,30.00000,111.50000,31.50000");
        QCOMPARE(draw("line", "[[112, 30], [112.5, 30.5]]"), "112.50000,30.50000,112.00000,30.00000");
        QCOMPARE(editCurrentShape({{112, 30}, {112.25, 30.75}, {112.5, 30.5}}), "");
        backToTheStartView();
    }

    // "添加标记" on a Baidu map opens the marker tool; a click on the map places a new marker that
    // shows at every zoom.
    void markerModePlacesANewMarkerVisibleAtEveryZoom() {
        js("vpx.markerMinZoom = 15;");
        m_page.view->runJavaScript(mapcommands::drawMarkerMode(true));
        QCOMPARE(m_page.waitForValue("vpx.drawingManager.getDrawingMode() || ''"), "marker");
        QSignalSpy completed(m_page.view->host(), &MapHost::markerCompleted);
        QWidget* surface = m_page.view->focusProxy() ? m_page.view->focusProxy() : m_page.view.get();
        const QPoint middle(surface->width() / 2, surface->height() / 2);
        QTest::mousePress(surface, Qt::LeftButton, {}, middle);
        QTest::mouseRelease(surface, Qt::LeftButton, {}, middle, 20);
        if (completed.isEmpty())
            QVERIFY(completed.wait(10000));
        const QList<QVariant> marker = completed.first();
        const LatLng centre = viewCentre();
        QVERIFY(std::abs(marker[1].toDouble() - centre.lat) < 0.01);
        QVERIFY(std::abs(marker[2].toDouble() - centre.lng) < 0.01);
        QCOMPARE(marker[6].toInt(), 0);
        QCOMPARE(marker[7].toBool(), true);
        const QString id = marker[0].toString();
        QCOMPARE(m_page.waitForValue("vpx.drawingManager.getDrawingMode() === null ? 'done' : ''"), "done");
        js("setCenterAndZoom(39.9, 116.4, 3);");
        QCOMPARE(m_page.waitForValue(
                     QStringLiteral("Math.round(vpx.map.getView().getZoom()) === 3 && vpx.pois['%1'].overlay"
                                    ".getPosition() ? 'shown' : ''")
                         .arg(id)),
                 "shown");
        js("deleteTempPOIMarkers();");
        backToTheStartView();
    }

    // Stored markers: shown whatever their minimum zoom, names in red beside them, centred at
    // zoom 16 or closer; the go-to marker takes exactly the zoom asked for and clears the shapes.
    void markersFollowTheBaiduRules() {
        js("addPOI(601, 'named', 39.9, 116.4, '', 'MapMarker_AA.png', 18, false, false, true);");
        QCOMPARE(js("vpx.pois['601'].overlay.getPosition() ? 'shown' : 'hidden'"), "shown");
        QCOMPARE(js("getComputedStyle(vpx.pois['601'].label).color"), "rgb(255, 0, 0)");
        QCOMPARE(js("getComputedStyle(vpx.pois['601'].label).fontWeight"), "700");
        QCOMPARE(js("vpx.pois['601'].image.width + 'x' + vpx.pois['601'].image.height"), "32x32");
        js("addPOI(601, 'named', 39.9, 116.4, '', 'MapMarker_AA.png', 18, false, true, false);");
        QCOMPARE(m_page.waitForValue("Math.round(vpx.map.getView().getZoom()) === 16 ? 'yes' : ''"), "yes");
        QCOMPARE(js("getComputedStyle(vpx.pois['601'].label).display"), "none");
        js("deletePOIMarker(601);");

        draw("polygon", "[[116.3, 39.8], [116.5, 39.8], [116.4, 40.0]]");
        js("addMarker(39.9, 116.4, 8, 'a title');");
        QCOMPARE(m_page.waitForValue("Math.round(vpx.map.getView().getZoom()) === 8 ? 'yes' : ''"), "yes");
        QCOMPARE(shapeTypes(), "");
        QCOMPARE(js("vpx.marker.element.title"), "39.90000000,116.40000000");
        backToTheStartView();
    }

    // Result markers gather into one cluster up to the cluster zoom; a centred one is shown one
    // zoom beyond it.
    void resultMarkersClusterUpToTheClusterZoom() {
        const int clusterZoom = js("String(vpx.markerClustererMaxZoom)").toInt();
        QCOMPARE(clusterZoom, m_page.settings->intValue("MarkerClustererMaxZoom"));
        js("addNewMarker(1, 39.9, 116.4, false, 'a', '', '', ''); addNewMarker(2, 39.9001, 116.4001, false, "
           "'b', '', '', '');");
        QCOMPARE(
            m_page.waitForValue("document.querySelectorAll('.korvane-cluster').length === 1 ? 'one' : ''"),
            "one");
        js("addNewMarker(2, 39.9001, 116.4001, true, 'b', '', '', '');");
        QCOMPARE(
            m_page.waitForValue(QStringLiteral("Math.round(vpx.map.getView().getZoom()) === %1 && "
                                               "!document.querySelector('.korvane-cluster') ? 'apart' : ''")
                                    .arg(clusterZoom + 1)),
            "apart");
        backToTheStartView();
        QCOMPARE(js("String(Object.keys(vpx.markers).length)"), "0");
    }

    // The credit line sits at the bottom right over China and says nothing elsewhere.
    void creditLineOverChinaOnly() {
        QCOMPARE(m_page.settings->boolValue("ShowCopyright"), true);
        QCOMPARE(m_page.waitForValue("document.getElementById('copyright-control').textContent"),
                 "© 百度地图");
        QCOMPARE(js("getComputedStyle(document.getElementById('copyright-control')).right"), "135px");
        js("setCenterAndZoom(51.5, -0.12, 8);");
        QCOMPARE(m_page.waitForValue(
                     "document.getElementById('copyright-control').textContent === '' ? 'none' : ''"),
                 "none");
        backToTheStartView();
    }

    // No traffic tiles line up with Baidu's grid: asking for them shows a notice, no layer.
    void trafficIsRefusedWithANotice() {
        m_page.view->runJavaScript(mapcommands::trafficLayer(true));
        QVERIFY(m_page.waitForValue("tileNotice()").contains(QStringLiteral("实时路况")));
        QCOMPARE(js("String(vpx.map.getAllLayers().some(function(l) { return l.getZIndex() === 1; }))"),
                 "false");
        QCOMPARE(js("String(vpx.hasTrafficTileLayer)"), "false");
        m_page.view->runJavaScript(mapcommands::trafficLayer(false));
        QCOMPARE(m_page.waitForValue("tileNotice() === '' ? 'gone' : ''"), "gone");
    }

    // The HD road map asks the host named in sources.json's "baiduRoadImage" entry.
    void hdRoadTilesComeFromTheirOwnHost() {
        js("changeMapType('BMAP_NORMAL_MAP_HD');");
        const QRegularExpression hd("^/it/u=x=-?\\d+;y=-?\\d+;z=12;v=[^;]*;type=web&fm=41&udt=");
        QElapsedTimer timer;
        timer.start();
        while (!requestedLike(hd) && timer.elapsed() < 30000)
            QTest::qWait(100);
        QVERIFY(requestedLike(hd));
        js("changeMapType('BMAP_NORMAL_MAP');");
    }

    // The host's texts switch between Baidu map types inside the page: the page is not loaded
    // again, the drawn area and the view stay exactly where they were, and the tiles of the new
    // type are asked for.
    void mapTypesSwitchInPlaceKeepingTheAreaAndTheView() {
        backToTheStartView();
        QCOMPARE(draw("polygon", "[[116.3, 39.85], [116.5, 39.85], [116.4, 39.95]]"),
                 "116.40000,39.95000,116.50000,39.85000,116.30000,39.85000");
        js("window.__samePage = 'yes';");
        const QString area = js(kAreaVertices);
        const LatLng centre = viewCentre();
        QSignalSpy loaded(m_page.view.get(), &MapView::pageLoaded);
        QSignalSpy plotted(m_page.view->host(), &MapHost::latlngsPlotted);
        struct Case {
            MapType type;
            const char* base;    // in the address of a base tile
            const char* labels;  // in the address of a label tile, "" without labels
            const char* asked;   // a tile request of this view the server sees, "" when not looked for
        };
        const Case cases[] = {
            {MapType::BaiduSatellite, ";type=sate&fm=46&", "",
             "^/it/u=x=\\d+;y=\\d+;z=12;v=[^;]*;type=sate&fm=46&"},
            {MapType::BaiduHybrid, ";type=sate&fm=46&", "&styles=sl&", ""},
            {MapType::Baidulight, "&customid=light&", "", "&x=\\d+&y=\\d+&z=12&customid=light&"},
            {MapType::Baiduhardedge, "&customid=hardedge&", "", ""},
            {MapType::BaiduRoadMap, "&styles=pl&", "", ""},
        };
        for (const Case& c : cases) {
            const std::string_view shown = mapSource(c.type).displayName;
            const QString name = QString::fromUtf8(shown.data(), static_cast<qsizetype>(shown.size()));
            m_page.view->runJavaScript(mapcommands::baiduMapType(c.type));
            QCOMPARE(m_page.waitForValue(
                         QStringLiteral("(function() { var l = vpx.map.getAllLayers()"
                                        ".filter(function(l) { return l.getZIndex() === 0; })[0];"
                                        "var u = l.getSource().getTileUrlFunction()([12, 790, -295]);"
                                        "return u && u.indexOf('%1') >= 0 ? 'shown' : ''; })()")
                             .arg(c.base)),
                     "shown");
            QVERIFY2(tileAddress(2).contains(c.labels) && tileAddress(2).isEmpty() == (*c.labels == 0),
                     qPrintable(name + ": " + tileAddress(2)));
            QCOMPARE(js("window.__samePage"), "yes");
            QCOMPARE(js(kAreaVertices), area);
            const LatLng now = viewCentre();
            QVERIFY2(
                std::abs(now.lat - centre.lat) < 1e-6 && std::abs(now.lng - centre.lng) < 1e-6,
                qPrintable(
                    QStringLiteral("%1: %2,%3").arg(name).arg(now.lat, 0, 'f', 8).arg(now.lng, 0, 'f', 8)));
            QCOMPARE(viewZoom(), "12");
            // The new tiles are asked for on the network too.
            if (*c.asked != 0)
                QTRY_VERIFY_WITH_TIMEOUT(requestedLike(QRegularExpression(c.asked)), 30000);
        }
        QVERIFY(loaded.isEmpty());
        QVERIFY(plotted.isEmpty());

        // The 3D view is drawn as the road map with a notice, at its city; leaving it takes the
        // notice away.
        m_page.view->runJavaScript(mapcommands::baiduMapType(MapType::Baidu3D));
        QCOMPARE(m_page.waitForValue("Math.round(vpx.map.getView().getZoom()) === 16 ? 'yes' : ''"), "yes");
        QVERIFY(js("tileNotice()").contains(QStringLiteral("三维")));
        const LatLng beijing = viewCentre();
        QVERIFY(std::abs(beijing.lat - 39.914889) < 1e-6 && std::abs(beijing.lng - 116.403874) < 1e-6);
        QCOMPARE(js(kAreaVertices), area);
        m_page.view->runJavaScript(mapcommands::baiduMapType(MapType::BaiduRoadMap));
        QCOMPARE(m_page.waitForValue("tileNotice() === '' ? 'gone' : ''"), "gone");
        QCOMPARE(js("window.__samePage"), "yes");
        QVERIFY(loaded.isEmpty());
        backToTheStartView();
    }

    // The HD road map and the HD labels end at zoom 18, the other types at 19: neither the host
    // nor the zoom button takes an HD map past 18, and the host hears of the zoom the map shows.
    void highDefinitionTypesStopAtTheirLastZoom() {
        backToTheStartView();
        QSignalSpy zooms(m_page.view->host(), &MapHost::mapZoomChanged);
        const std::pair<const char*, int> cases[] = {
            {"BMAP_NORMAL_MAP", 19},    {"BMAP_NORMAL_MAP_HD", 18}, {"BMAP_SATELLITE_MAP", 19},
            {"BMAP_HYBRID_MAP_HD", 18}, {"BMAP_STYLE_DARK", 19},
        };
        for (const auto& [type, last] : cases) {
            // From the deepest zoom of all, the map type's own last zoom is shown.
            js("vpx.map.setMapType(BMAP_NORMAL_MAP); setCenterAndZoom(39.9, 116.4, 19);");
            QCOMPARE(m_page.waitForValue("Math.round(vpx.map.getView().getZoom()) === 19 ? 'yes' : ''"),
                     "yes");
            js(QStringLiteral("vpx.map.setMapType(%1);").arg(type));
            const QString expected = QString::number(last);
            QCOMPARE(
                m_page.waitForValue(
                    QStringLiteral("String(Math.round(vpx.map.getView().getZoom())) === '%1' ? 'yes' : ''")
                        .arg(expected)),
                "yes");
            js("setCenterAndZoom(39.9, 116.4, 19);");
            QCOMPARE(viewZoom(), expected);
            // The zoom button animates the view; where the animation ends counts.
            js("document.querySelector('.ol-zoom-in').click();");
            QCOMPARE(m_page.waitForValue("vpx.map.getView().getAnimating() ? '' : "
                                         "String(Math.round(vpx.map.getView().getZoom()))"),
                     expected);
            QTRY_VERIFY(!zooms.isEmpty() && zooms.last().first().toInt() == last);
        }
        js("vpx.map.setMapType(BMAP_NORMAL_MAP);");
        backToTheStartView();
    }

    // The area label of a shown outline stands beside its button at the outline's first point,
    // also when the outline lay outside the view it was asked for from.
    void theShownOutlinesLabelStandsAtItsShape() {
        backToTheStartView();
        QVERIFY(js("String(vpx.showAreaLabel)") == "true");
        // From Beijing to an area in California, and back to one in Beijing.
        const std::pair<const char*, const char*> outlines[] = {
            {"_p~iF~ps|U_ulLnnqC", "-120.2,38.5,-120.95,40.7"},
            {"_{srF_nieUo}@ozD", "116.38,39.92,116.41,39.93"},
        };
        for (const auto& [encoded, points] : outlines) {
            QCOMPARE(m_page.plot(QStringLiteral("showBoundary('%1')").arg(encoded)), QString(points));
            // The distance in pixels from the button's anchor to the label's box.
            const QString distance = m_page.waitForValue(
                "(function() { var b = vpx.clearButton; if (!b) return '';"
                "var p = vpx.map.getPixelFromCoordinate(b.overlay.getPosition());"
                "var v = vpx.map.getViewport().getBoundingClientRect();"
                "var l = b.label.getBoundingClientRect(); var x = v.left + p[0], y = v.top + p[1];"
                "var dx = Math.max(l.left - x, x - l.right, 0), dy = Math.max(l.top - y, y - l.bottom, 0);"
                "return Math.hypot(dx, dy) < 40 ? 'near' : ''; })()");
            QVERIFY2(distance == "near", encoded);
        }
        backToTheStartView();
    }
};

int main(int argc, char** argv) {
    TileSchemeHandler::registerScheme();
    QApplication app(argc, argv);
    BaiduPageTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_baidu_page.moc"
