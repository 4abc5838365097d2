// What the page is handed at load, the style sheet rewrite, and the page commands built from
// outside text.
#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

#include "config/settings.h"
#include "core/datum.h"
#include "gui/mapview/map_commands.h"
#include "gui/mapview/page_settings_script.h"
#include "platform/secret_store.h"

using namespace korvane;

// Each test builds its own Settings, so values set in one test never reach another.
class PageSettingsScriptTest : public QObject {
    Q_OBJECT

private:
    // A fresh Settings with an empty path and an in-memory secret store. Nothing here reads or
    // writes a user's stored secrets.
    std::unique_ptr<Settings> makeSettings() {
        return std::make_unique<Settings>(QString(), makeMemorySecretStore());
    }

private slots:
    // Percentages become fractions (25 → 0.25, 80 → 0.8). Latitude is rounded to five decimals
    // (30.123456 → 30.12346). OutPutDirectory gains a trailing slash as TILE_PATH.
    void googleSettingsAreHandedOverAsData() {
        auto settings = makeSettings();
        settings->setText("GRoadMapTileVer", "m1");
        settings->setText("GSatMapTileVer", "s2");
        settings->setText("MapTypeIndex", "11");
        settings->setText("Latitude", "30.123456");
        settings->setText("Longitude", "110.5");
        settings->setText("ZoomLevel", "9");
        settings->setText("OfflineMode", "true");
        settings->setText("PolygonFillOpacity", "25");
        settings->setText("PolygonStrokeOpacity", "80");
        settings->setText("PolygonStrokeWeight", "4");
        settings->setText("PolygonStrokeColor", "#112233");
        settings->setText("OutPutDirectory", "/data/maps");
        settings->setText("MarkerLabelVisible", "false");
        const QJsonObject out = googlePageSettings(*settings);
        QCOMPARE(out["offlineMode"], QJsonValue(true));
        QCOMPARE(out["GOOGLE_M_VER"], QJsonValue("m1"));
        // The label layer version is the road version.
        QCOMPARE(out["GOOGLE_H_VER"], QJsonValue("m1"));
        QCOMPARE(out["GOOGLE_S_VER"], QJsonValue("s2"));
        QCOMPARE(out["DEFAULT_MAPTYPE_INDEX"], QJsonValue(11));
        QCOMPARE(out["DEFAULT_LATITUDE"], QJsonValue(30.12346));
        QCOMPARE(out["DEFAULT_LONGITUDE"], QJsonValue(110.5));
        QCOMPARE(out["DEFAULT_ZOOM"], QJsonValue(9));
        QCOMPARE(out["TILE_PATH"], QJsonValue("/data/maps/"));
        const QJsonObject style = out["polyOptions"].toObject();
        QCOMPARE(style["strokeColor"], QJsonValue("#112233"));
        QCOMPARE(style["fillOpacity"], QJsonValue(0.25));
        QCOMPARE(style["strokeWeight"], QJsonValue(4));
        QCOMPARE(style["strokeOpacity"], QJsonValue(0.8));
        QCOMPARE(out["labelVisible"], QJsonValue(false));
    }

    void googleHostFollowsServerChoice() {
        auto settings = makeSettings();
        // With MapSeverIndex unset the .cn host is chosen, and index 1 picks the .com one. {0} is
        // left as a placeholder in the text.
        QCOMPARE(googlePageSettings(*settings)["mapsever"], QJsonValue("mt{0}.google.cn"));
        settings->setText("MapSeverIndex", "1");
        QCOMPARE(googlePageSettings(*settings)["mapsever"], QJsonValue("mts{0}.google.com"));
    }

    void highDefinitionIsNeverHandedOverAndClearsBigFontMode() {
        auto settings = makeSettings();
        settings->setText("BigFontMode", "true");
        // Building the Google settings resets BigFontMode to false in the store itself, and
        // GOOGLE_HD_VER is empty.
        QCOMPARE(googlePageSettings(*settings)["GOOGLE_HD_VER"], QJsonValue(""));
        QCOMPARE(settings->boolValue("BigFontMode"), false);
    }

    void baiduMapTypeIndexes_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("bigFont");
        QTest::addColumn<int>("index");
        QTest::newRow("road") << ordinal(MapType::BaiduRoadMap) << false << 0;
        QTest::newRow("satellite") << ordinal(MapType::BaiduSatellite) << false << 2;
        // Hybrid with BigFontMode true still gives 3, because the setting is cleared before the
        // index is chosen.
        QTest::newRow("hybrid") << ordinal(MapType::BaiduHybrid) << true << 3;
        QTest::newRow("3d") << ordinal(MapType::Baidu3D) << false << 5;
        QTest::newRow("light") << ordinal(MapType::Baidulight) << false << 6;
        QTest::newRow("redalert") << ordinal(MapType::Baiduredalert) << false << 8;
        QTest::newRow("hardedge") << ordinal(MapType::Baiduhardedge) << false << 16;
    }

    // The index used to be a rewritten script line (without a semicolon after the later types);
    // it is now a number in the object the page gets.
    void baiduMapTypeIndexes() {
        QFETCH(int, type);
        QFETCH(bool, bigFont);
        QFETCH(int, index);
        auto settings = makeSettings();
        settings->setText("BigFontMode", bigFont ? "true" : "false");
        // The ordinals come from named map types, so mapTypeFromOrdinal always finds one here.
        const QJsonObject out = baiduPageSettings(*settings, *mapTypeFromOrdinal(type));
        // The big-font variants never appear: the setting is cleared first.
        QCOMPARE(out["DEFAULT_MAPTYPE_INDEX"], QJsonValue(index));
        QCOMPARE(settings->boolValue("BigFontMode"), false);
    }

    void baiduStartPointIsGivenInBd09WithItsVersions() {
        auto settings = makeSettings();
        settings->setText("Latitude", "39.90000");
        settings->setText("Longitude", "116.40000");
        settings->setText("BNormalVer", "099");
        const QJsonObject out = baiduPageSettings(*settings, MapType::BaiduRoadMap);
        // The stored start point is treated as GCJ-02 and converted with gcjToBd. The conversion
        // moves latitude by more than 0.001°, so an unconverted value fails the comparison below.
        const LatLng bd = gcjToBd(39.9, 116.4);
        QVERIFY(std::abs(bd.lat - 39.9) > 0.001);
        // The expected value is rounded to five decimals the same way, so the double comparison is
        // exact.
        QCOMPARE(out["DEFAULT_LATITUDE"].toDouble(), QString::number(bd.lat, 'f', 5).toDouble());
        QCOMPARE(out["DEFAULT_LONGITUDE"].toDouble(), QString::number(bd.lng, 'f', 5).toDouble());
        QCOMPARE(out["normalVer"], QJsonValue("099"));
        // The Baidu page has no minimum marker zoom.
        QVERIFY(!out.contains("markerMinZoom"));
    }

    // Every switch between a Baidu map and another one starts the page from the stored centre and
    // stores the centre the page reports. The Baidu page reports BD-09: stored as it came, it was
    // shifted again at the next start, and the map crept north-east by some 700 m a switch.
    void theStoredCentreStaysPutOverManySwitches() {
        struct Case {
            const char* what;
            MapType type;
            double lat, lng;
        };
        const Case cases[] = {
            {"Baidu road map over Beijing", MapType::BaiduRoadMap, 39.9, 116.4},
            {"Baidu imagery over Shenzhen", MapType::BaiduSatellite, 22.54321, 114.05789},
            {"Baidu style far west", MapType::Baidudark, 43.81234, 87.61234},
            {"Google page", MapType::GoogleRoadMap, 39.9, 116.4},
        };
        // Each case gets fresh settings and twenty rounds in which the page starts from the stored
        // centre and the reported centre is stored again.
        for (const Case& c : cases) {
            auto settings = makeSettings();
            LatLng stored{c.lat, c.lng};
            for (int round = 0; round < 20; ++round) {
                // Seventeen significant digits write every bit of the double, so the stored text
                // adds no rounding of its own.
                settings->setText("Latitude", QString::number(stored.lat, 'g', 17));
                settings->setText("Longitude", QString::number(stored.lng, 'g', 17));
                const QJsonObject page =
                    isBaiduMap(c.type) ? baiduPageSettings(*settings, c.type) : googlePageSettings(*settings);
                // The page, left alone, reports the centre it started at.
                stored = viewCentreToStore(c.type, page["DEFAULT_LATITUDE"].toDouble(),
                                           page["DEFAULT_LONGITUDE"].toDouble());
                // Within the start point's five decimals, and no further at the twentieth switch.
                QVERIFY2(std::abs(stored.lat - c.lat) < 1e-5 && std::abs(stored.lng - c.lng) < 1e-5,
                         qPrintable(QStringLiteral("%1, switch %2: %3,%4")
                                        .arg(c.what)
                                        .arg(round)
                                        .arg(stored.lat, 0, 'f', 8)
                                        .arg(stored.lng, 0, 'f', 8)));
            }
        }
    }

    // Between Baidu map types the page switches in place with the texts the page knows.
    void baiduMapTypeTexts() {
        const std::pair<MapType, QString> cases[] = {
            {MapType::BaiduRoadMap, "vpx.map.setMapType(BMAP_NORMAL_MAP);"},
            {MapType::BaiduSatellite, "vpx.map.setMapType(BMAP_SATELLITE_MAP);"},
            {MapType::BaiduHybrid, "vpx.map.setMapType(BMAP_HYBRID_MAP);"},
            {MapType::Baidulight, "vpx.map.setMapType(BMAP_STYLE_LIGHT);"},
            {MapType::Baidugrayscale, "vpx.map.setMapType(BMAP_STYLE_GRAYSCALE);"},
            {MapType::Baiduhardedge, "vpx.map.setMapType(BMAP_STYLE_HARDEDGE);"},
            {MapType::Baidu3D,
             "vpx.map.setMapType(BMAP_PERSPECTIVE_MAP);vpx.map.setCurrentCity(\"北京\");"
             "setCenterAndZoom(39.914889,116.403874,16);"},
        };
        // Baidu3D with no second argument and with argument 3 give different city names and
        // centres, both at zoom 16.
        for (const auto& [type, text] : cases)
            QCOMPARE(mapcommands::baiduMapType(type), text);
        QCOMPARE(mapcommands::baiduMapType(MapType::Baidu3D, 3),
                 QStringLiteral("vpx.map.setMapType(BMAP_PERSPECTIVE_MAP);vpx.map.setCurrentCity(\"深圳\");"
                                "setCenterAndZoom(22.546054,114.025974,16);"));
    }

    void settingTextWithQuoteAndNewlineStaysData() {
        auto settings = makeSettings();
        // The text holds a quote, a newline, a closing script tag and U+2028. The last is a line
        // break in JavaScript source even though JSON allows it raw.
        const QString hostile = "#fff\"; alert(1); //\n</script>" + QString(QChar(0x2028));
        settings->setText("PolygonStrokeColor", hostile);
        settings->setText("StyleParamsURL", hostile);
        const QString script =
            pageConfigScript(pageConfig(*settings, MapType::GoogleRoadMap, builtInSourceTemplates()));
        QVERIFY(script.startsWith("window.vpxConfig = {"));
        QVERIFY(script.endsWith("};"));
        QVERIFY(!script.contains('\n'));
        QVERIFY(!script.contains(QChar(0x2028)));
        // mid drops the "window.vpxConfig = " prefix and chopped(1) drops the final ';'. What is
        // left must parse back to the exact text.
        const QString json = script.mid(QString("window.vpxConfig = ").size()).chopped(1);
        const QJsonObject back = QJsonDocument::fromJson(json.toUtf8()).object();
        QCOMPARE(back["settings"].toObject()["STYLE_PARAMS_URL"].toString(), hostile);
        QCOMPARE(back["settings"].toObject()["polyOptions"].toObject()["strokeColor"].toString(), hostile);
    }

    void sourceOverridesReachThePageConfig() {
        auto settings = makeSettings();
        // With unchanged built-in templates, no source is sent.
        QCOMPARE(pageConfig(*settings, MapType::ShipXY, builtInSourceTemplates())["sources"].toArray().size(),
                 0);
        SourceTemplates templates = builtInSourceTemplates();
        // The ShipXY change is sent with its untouched host copied from the built-in template. The
        // Baidulight change is left out because it is not the page's map type.
        templates[ordinal(MapType::ShipXY)].overlayHost = "127.0.0.1:8089";
        templates[ordinal(MapType::Baidulight)].host = "baidu.example.org";  // not on this page
        const QJsonArray sources = pageConfig(*settings, MapType::ShipXY, templates)["sources"].toArray();
        QCOMPARE(sources.size(), 1);
        QCOMPARE(sources[0].toObject()["ordinal"], QJsonValue(ordinal(MapType::ShipXY)));
        QCOMPARE(sources[0].toObject()["overlayHost"], QJsonValue("127.0.0.1:8089"));
        QCOMPARE(sources[0].toObject()["host"], QJsonValue("m12.shipxy.com"));
    }

    // The HD road and HD label hosts come from sources.json's service entries, and only the Baidu
    // page gets them.
    void baiduPageHostsComeFromTheServiceEntries() {
        auto settings = makeSettings();
        std::vector<std::string> problems;
        // One service entry overrides baiduRoadImage. Valid input leaves `problems` empty.
        const ServiceHosts hosts = ServiceHosts::fromJson(
            R"([{"services": {"baiduRoadImage": {"host": "road{s}.example.org:81", "https": true}}}])",
            "sources.json", problems);
        QVERIFY(problems.empty());
        const QJsonObject baidu =
            pageConfig(*settings, MapType::BaiduRoadMap, builtInSourceTemplates(), hosts);
        const QJsonObject pageHosts = baidu["settings"].toObject()["pageHosts"].toObject();
        QCOMPARE(pageHosts["baiduRoadImage"].toObject(),
                 (QJsonObject{{"host", "road{s}.example.org:81"}, {"https", true}}));
        // The label entry, not overridden, keeps its built-in host and https false.
        QCOMPARE(pageHosts["baiduLabelImage"].toObject(),
                 (QJsonObject{{"host", "shangetu{s}.map.bdimg.com"}, {"https", false}}));
        // A Google page gets no pageHosts member at all.
        QVERIFY(!pageConfig(*settings, MapType::GoogleRoadMap, builtInSourceTemplates(), hosts)["settings"]
                     .toObject()
                     .contains("pageHosts"));
    }

    // The colour used to be written into the style sheet's labeledMarker block; the page now
    // gets it as a value and sets it as the block's colour property.
    void labeledMarkerColourIsHandedOver() {
        auto settings = makeSettings();
        settings->setText("LabeledMarkerColor", "#00FF00");
        // The colour is handed over unchanged to both the Google and the Baidu page.
        QCOMPARE(googlePageSettings(*settings)["labeledMarkerColor"], QJsonValue("#00FF00"));
        QCOMPARE(baiduPageSettings(*settings, MapType::BaiduRoadMap)["labeledMarkerColor"],
                 QJsonValue("#00FF00"));
    }

    void textArgumentsCannotEscapeTheirString() {
        const QString hostile = "\"); alert(1); //";
        // Quotes and line breaks inside text arguments become escapes, while "</script>" passes
        // through as is.
        const QString command =
            mapcommands::addNewMarker(7, 30.5, 110.25, true, hostile, "a\nb", "", "</script>");
        QCOMPARE(command,
                 "addNewMarker(7,30.500000,110.250000,true,\"\\\"); alert(1); "
                 "//\",\"a\\nb\",\"\",\"</script>\");");
        // Coordinates are written with six decimals. addPOI turns CR LF and LF in its texts into
        // one space.
        QCOMPARE(mapcommands::addPOI(1, "a\r\nb", 1, 2, "c\nd", "x.png", 3, true, false, true),
                 "addPOI(1,\"a b\",1.000000,2.000000,\"c d\",\"x.png\",3,true,false,true);");
        QCOMPARE(mapcommands::jsString(QString(QChar(0x2028))), "\"\\u2028\"");
    }

    void setCenterAndZoomSendsOnlyNumbers() {
        // Only three comma-separated numbers give a command. Empty input, a non-number, or code
        // after the numbers gives nullopt.
        QCOMPARE(mapcommands::setCenterAndZoom(""), std::nullopt);
        QCOMPARE(mapcommands::setCenterAndZoom("30.5,abc,4"), std::nullopt);
        QCOMPARE(mapcommands::setCenterAndZoom("1,2);alert(1"), std::nullopt);
        QCOMPARE(mapcommands::setCenterAndZoom("30.5,110.25,7"), QString("setCenterAndZoom(30.5,110.25,7)"));
    }
};

// No page is loaded here, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(PageSettingsScriptTest)
#include "test_page_settings_script.moc"
