// The Baidu map page driven through the host bridge: Baidu tiles requested from a fake tile
// server on 127.0.0.1 by Baidu's own numbering for the view shown, the tile-number functions
// agreeing with the engine, and Baidu tiles shown from the download folder in offline mode.
#include <QtTest>

#include <cmath>
#include <numbers>

#include "../download/fake_tile_proxy.h"

#include "core/baidu_projection.h"
#include "map_page_fixture.h"
#include "mapview/map_commands.h"
#include "mapview/tile_scheme_handler.h"

using namespace korvane;
using namespace korvane::testutil;

class BaiduPageTest : public QObject {
    Q_OBJECT

    FakeTileProxy m_server;
    testutil::MapPage m_page;

    // The BD-09 position at the centre of the view (the view is spherical Mercator metres).
    LatLng viewCentre() {
        const QStringList xy = m_page.view->execJavaScript("vpx.map.getView().getCenter().join(',')").split(',');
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

private slots:
    void initTestCase() {
        m_server.setDefaultAnswer(FakeAnswer::image(tinyPng()));
        m_page.settings->setText("ZoomLevel", "12");
        m_page.settings->setText("Latitude", "39.9");
        m_page.settings->setText("Longitude", "116.4");
        const QByteArray sources =
            QStringLiteral(R"([{"ordinal": %1, "host": "%2"}])")
                .arg(ordinal(MapType::BaiduRoadMap))
                .arg(QString::fromStdString(m_server.hostAndPort()))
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
        const std::string target = "/onlinelabel/?qt=tile&x=" + std::to_string(tile.x) + "&y=" +
                                   std::to_string(tile.y) + "&z=12&styles=pl&udt=" +
                                   m_page.settings->text("BNormalUDT").toStdString();
        QElapsedTimer timer;
        timer.start();
        // The event loop runs while waiting: the page reaches the network through it.
        while (!requested(target) && timer.elapsed() < 30000)
            QTest::qWait(100);
        QVERIFY2(requested(target), target.c_str());
    }

    // The page's tile-number functions answer what the engine computes.
    void tileNumbersRoundTripThroughThePage() {
        struct Case {
            double lat, lng;
            int zoom;
        };
        for (const Case c : {Case{39.915, 116.404, 18}, Case{-33.8688, 151.2093, 10}, Case{51.5074, -0.1278, 7}}) {
            const TilePoint tile = baidu::latLngToTile(c.lat, c.lng, c.zoom);
            const QString text = QStringLiteral("%1,%2").arg(tile.x).arg(tile.y);
            QCOMPARE(m_page.view->execJavaScript(
                         QStringLiteral("latlngToTile(%1, %2, %3)").arg(c.lat, 0, 'g', 17).arg(c.lng, 0, 'g', 17).arg(c.zoom)),
                     text);
            const LatLng corner = baidu::tileToLatLng(tile.x, tile.y, c.zoom);
            const QStringList back = m_page.view->execJavaScript(
                QStringLiteral("tileToLatlng('%1', %2)").arg(text).arg(c.zoom)).split(',');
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
        QCOMPARE(m_page.plot("showBoundary('_p~iF~ps|U_ulLnnqC')").split(',').size(), 4);
    }
};

int main(int argc, char** argv) {
    TileSchemeHandler::registerScheme();
    QApplication app(argc, argv);
    BaiduPageTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_baidu_page.moc"
