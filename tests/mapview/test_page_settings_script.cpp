// The settings script and style sheet rewrites, and the page commands built from outside text.
#include <QtTest>

#include "config/settings.h"
#include "core/datum.h"
#include "mapview/map_commands.h"
#include "mapview/page_settings_script.h"
#include "platform/secret_store.h"

using namespace korvane;

class PageSettingsScriptTest : public QObject {
    Q_OBJECT

private:
    // Settings with no file path and a memory secret store, so each test starts from the defaults.
    std::unique_ptr<Settings> makeSettings() {
        return std::make_unique<Settings>(QString(), makeMemorySecretStore());
    }

private slots:
    void googleRulesReplaceWholeLinesInOrder() {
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
        const QStringList in = {
            "// the page's settings",
            "var vpx = {};",
            "vpx.offlineMode = false;",
            "vpx.GOOGLE_M_VER = \"306\";",
            "vpx.GOOGLE_H_VER = \"306\";",
            "vpx.GOOGLE_S_VER = \"174\";",
            "vpx.DEFAULT_MAPTYPE_INDEX = 4;",
            "vpx.DEFAULT_LATITUDE = 23.540307;",
            "vpx.DEFAULT_LONGITUDE = 111.772463;",
            "vpx.DEFAULT_ZOOM = 4;",
            "vpx.TILE_PATH = \"C:\\\\GPSCache\\\\\";",
            "    strokeColor: \"#009ad6\",",
            "    fillOpacity: 0.15,",
            "    strokeWeight: 3,",
            "    strokeOpacity: 0.85,",
            "vpx.labelVisible = true;",
            "vpx.NOKIA_TOKES = [\"normal\",\"satellite\",\"hybrid\",\"terrain\"];",
        };
        // Each known line is replaced whole by the form its rule writes; lines no rule matches,
        // such as the comment and NOKIA_TOKES, pass through unchanged.
        const QStringList out = rewriteGooglePageSettings(in, *settings);
        // Traced values: Latitude 30.123456 is written with five decimals as 30.12346 and 110.5 as
        // 110.50000; percent opacities become fractions, 25 as 0.25 and 80 as 0.80; GOOGLE_H_VER
        // takes the road version m1; TILE_PATH is the output folder with a slash added. Replaced
        // lines lose their indentation, and exact spacing, such as the space after DEFAULT_ZOOM's
        // semicolon, is part of the result.
        const QStringList expected = {
            "// the page's settings",
            "var vpx = {};",
            "vpx.offlineMode = true;",
            "vpx.GOOGLE_M_VER = \"m1\";",
            "vpx.GOOGLE_H_VER = \"m1\";",
            "vpx.GOOGLE_S_VER = \"s2\";",
            "vpx.DEFAULT_MAPTYPE_INDEX = 11;",
            "vpx.DEFAULT_LATITUDE = 30.12346;",
            "vpx.DEFAULT_LONGITUDE = 110.50000;",
            "vpx.DEFAULT_ZOOM = 9; ",
            "vpx.TILE_PATH = \"/data/maps/\";",
            "strokeColor: \"#112233\",",
            "fillOpacity: 0.25,",
            "strokeWeight: 4,",
            "strokeOpacity:0.80,",
            "vpx.labelVisible=false;",
            "vpx.NOKIA_TOKES = [\"normal\",\"satellite\",\"hybrid\",\"terrain\"];",
        };
        QCOMPARE(out, expected);
    }

    void googleHostFollowsServerChoice() {
        auto settings = makeSettings();
        const QStringList in = {"vpx.mapsever = \"x\";"};
        // With no MapSeverIndex the host is mt{0}.google.cn; index 1 picks mts{0}.google.com.
        QCOMPARE(rewriteGooglePageSettings(in, *settings).first(), "vpx.mapsever = \"mt{0}.google.cn\";");
        settings->setText("MapSeverIndex", "1");
        QCOMPARE(rewriteGooglePageSettings(in, *settings).first(), "vpx.mapsever = \"mts{0}.google.com\";");
    }

    void highDefinitionLineClearsBigFontMode() {
        auto settings = makeSettings();
        settings->setText("BigFontMode", "true");
        // Rewriting the high-definition line also writes false back into BigFontMode, a change the
        // caller's settings keep.
        const QStringList out = rewriteGooglePageSettings({"vpx.GOOGLE_HD_VER = \"&scale=2\";"}, *settings);
        QCOMPARE(out.first(), "vpx.GOOGLE_HD_VER = \"\";");
        QCOMPARE(settings->boolValue("BigFontMode"), false);
    }

    void baiduMapTypeLines_data() {
        // Each row gives a Baidu map type, the big-font setting and the line both input lines must
        // become; the light, redalert and hardedge lines carry no semicolon.
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("bigFont");
        QTest::addColumn<QString>("line");
        QTest::newRow("road") << ordinal(MapType::BaiduRoadMap) << false << "vpx.DEFAULT_MAPTYPE_INDEX = 0;";
        QTest::newRow("satellite") << ordinal(MapType::BaiduSatellite) << false
                                   << "vpx.DEFAULT_MAPTYPE_INDEX = 2;";
        QTest::newRow("hybrid") << ordinal(MapType::BaiduHybrid) << true << "vpx.DEFAULT_MAPTYPE_INDEX = 3;";
        QTest::newRow("3d") << ordinal(MapType::Baidu3D) << false << "vpx.DEFAULT_MAPTYPE_INDEX = 5;";
        QTest::newRow("light") << ordinal(MapType::Baidulight) << false << "vpx.DEFAULT_MAPTYPE_INDEX = 6";
        QTest::newRow("redalert") << ordinal(MapType::Baiduredalert) << false
                                  << "vpx.DEFAULT_MAPTYPE_INDEX = 8";
        QTest::newRow("hardedge") << ordinal(MapType::Baiduhardedge) << false
                                  << "vpx.DEFAULT_MAPTYPE_INDEX = 16";
    }

    void baiduMapTypeLines() {
        QFETCH(int, type);
        QFETCH(bool, bigFont);
        QFETCH(QString, line);
        auto settings = makeSettings();
        settings->setText("BigFontMode", bigFont ? "true" : "false");
        const QStringList in = {"vpx.DEFAULT_MAPTYPE = 1;", "vpx.DEFAULT_MAPTYPE_INDEX = 0;"};
        // The DEFAULT_MAPTYPE line and the DEFAULT_MAPTYPE_INDEX line both end as the same index
        // line; hybrid gives 3 even with big fonts on.
        const QStringList out = rewriteBaiduPageSettings(in, *settings, *mapTypeFromOrdinal(type));
        // The big-font variants never appear: the setting is cleared before the lines are read.
        QCOMPARE(out, QStringList({line, line}));
        QCOMPARE(settings->boolValue("BigFontMode"), false);
    }

    void baiduStartPointIsWrittenInBd09AndOtherLinesFollowTheirRules() {
        auto settings = makeSettings();
        settings->setText("Latitude", "39.90000");
        settings->setText("Longitude", "116.40000");
        settings->setText("BNormalVer", "099");
        const QStringList in = {"vpx.DEFAULT_LATITUDE = 0;",
                                "vpx.DEFAULT_LONGITUDE = 0;",
                                "vpx.scaledDrawingBar = 1; // strokeColor",
                                "vpx.normalVer = \"088\";",
                                "vpx.markerMinZoom = 3;",
                                "// untouched"};
        const QStringList out = rewriteBaiduPageSettings(in, *settings, MapType::BaiduRoadMap);
        // The start point is converted from GCJ to BD09 and written with five decimals; the check
        // that the latitude moves by more than 0.001 keeps the test from passing on an unconverted
        // value.
        const LatLng bd = gcjToBd(39.9, 116.4);
        QVERIFY(std::abs(bd.lat - 39.9) > 0.001);
        QCOMPARE(out[0], "vpx.DEFAULT_LATITUDE = " + QString::number(bd.lat, 'f', 5) + ";");
        QCOMPARE(out[1], "vpx.DEFAULT_LONGITUDE = " + QString::number(bd.lng, 'f', 5) + ";");
        // The strokeColor in this line's comment does not trigger the Google stroke rule;
        // normalVer takes BNormalVer and is written without spaces; markerMinZoom and the comment
        // line stay as they were.
        QCOMPARE(out[2], in[2]);
        QCOMPARE(out[3], "vpx.normalVer=\"099\";");
        QCOMPARE(out[4], in[4]);
        QCOMPARE(out[5], in[5]);
    }

    void labeledMarkerColourOnlyInsideItsBlock() {
        auto settings = makeSettings();
        settings->setText("LabeledMarkerColor", "#00FF00");
        // Three blocks set a colour, but only the one inside div.labeledMarker is replaced, and
        // that line is written without indentation or spaces.
        const QStringList in = {"div.labels {",
                                "  color: black;",
                                "}",
                                "div.labeledMarker {",
                                "  font-size: 12px;",
                                "  color: #FF0000;",
                                "}",
                                "div.other {",
                                "  color: blue;",
                                "}"};
        QStringList expected = in;
        expected[5] = "color:#00FF00;";
        QCOMPARE(rewriteLabeledMarkerColor(in, *settings), expected);
    }

    void textArgumentsCannotEscapeTheirString() {
        const QString hostile = "\"); alert(1); //";
        // A double quote is escaped as \" and a line break as \n, while </script> stays as it is
        // inside the JavaScript string; numbers carry six decimals.
        const QString command =
            mapcommands::addNewMarker(7, 30.5, 110.25, true, hostile, "a\nb", "", "</script>");
        QCOMPARE(command,
                 "addNewMarker(7,30.500000,110.250000,true,\"\\\"); alert(1); "
                 "//\",\"a\\nb\",\"\",\"</script>\");");
        // addPOI turns a CR LF pair and a lone LF each into a single space.
        QCOMPARE(mapcommands::addPOI(1, "a\r\nb", 1, 2, "c\nd", "x.png", 3, true, false, true),
                 "addPOI(1,\"a b\",1.000000,2.000000,\"c d\",\"x.png\",3,true,false,true);");
        // U+2028 is escaped because older JavaScript ends a string literal at it.
        QCOMPARE(mapcommands::jsString(QString(QChar(0x2028))), "\"\\u2028\"");
    }

    void setCenterAndZoomSendsOnlyNumbers() {
        // Only three comma-separated numbers give a command; empty text, a non-number or trailing
        // script text gives nullopt, and numbers keep the form they came in, so 30.5 stays 30.5.
        QCOMPARE(mapcommands::setCenterAndZoom(""), std::nullopt);
        QCOMPARE(mapcommands::setCenterAndZoom("30.5,abc,4"), std::nullopt);
        QCOMPARE(mapcommands::setCenterAndZoom("1,2);alert(1"), std::nullopt);
        QCOMPARE(mapcommands::setCenterAndZoom("30.5,110.25,7"), QString("setCenterAndZoom(30.5,110.25,7)"));
    }
};

// A GUI-less main: these checks need no widgets and no page.
QTEST_GUILESS_MAIN(PageSettingsScriptTest)
#include "test_page_settings_script.moc"
