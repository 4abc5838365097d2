/*
 * Tests the marker and place exporters and the marker importer by reading their output with
 * separate tools. The system unzip program reads the KMZ and xlsx archives, QXmlStreamReader reads
 * doc.kml, and GDAL reads the workbook and, when ogrinfo is installed, the KML. parse() flattens a
 * KML into style/href pairs and placemarks, which the tests compare with the markers they
 * exported. Import tests feed files back into a MarkerStore and check the stored markers and the
 * returned count of skipped placemarks. Other tests cover file naming, the archive's work folder
 * and the permissions of written files.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <sys/stat.h>

#include <functional>

#include <gdal.h>
#include <ogr_api.h>

#include "core/datum.h"
#include "places/kmz_file.h"
#include "places/marker_kmz.h"
#include "places/marker_store.h"
#include "places/poi_export.h"

namespace korvane {
namespace {

// The archive read by the system's unzip program, not by the code that wrote it.
QStringList entries(const QString& kmz) {
    // unzip -Z1 prints one entry name per line; empty lines are dropped.
    QProcess unzip;
    unzip.start("unzip", {"-Z1", kmz});
    unzip.waitForFinished();
    return QString::fromUtf8(unzip.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

// unzip -p writes the entry's bytes to standard output, which is read whole.
QByteArray entry(const QString& kmz, const QString& name) {
    QProcess unzip;
    unzip.start("unzip", {"-p", kmz, name});
    unzip.waitForFinished();
    return unzip.readAllStandardOutput();
}

struct Placemark {
    QString name;
    QString description;
    QString styleUrl;
    QString coordinates;
};

// Styles keep their order and their duplicates, so a test can count one block per marker.
struct Kml {
    std::vector<std::pair<QString, QString>> styles;  // id, href
    std::vector<Placemark> placemarks;
};

// A flat scan: each href is paired with the id of the last Style started, and name, description,
// styleUrl and coordinates go to the last Placemark started. The input must therefore open a
// Placemark before any of those elements.
Kml parse(const QByteArray& bytes) {
    Kml kml;
    QXmlStreamReader xml(bytes);
    QString styleId;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) {
            continue;
        }
        const auto name = xml.name();
        if (name == QLatin1String("Style")) {
            styleId = xml.attributes().value("id").toString();
        } else if (name == QLatin1String("href")) {
            kml.styles.emplace_back(styleId, xml.readElementText());
        } else if (name == QLatin1String("Placemark")) {
            kml.placemarks.emplace_back();
        } else if (name == QLatin1String("name")) {
            kml.placemarks.back().name = xml.readElementText();
        } else if (name == QLatin1String("description")) {
            kml.placemarks.back().description = xml.readElementText();
        } else if (name == QLatin1String("styleUrl")) {
            kml.placemarks.back().styleUrl = xml.readElementText();
        } else if (name == QLatin1String("coordinates")) {
            kml.placemarks.back().coordinates = xml.readElementText();
        }
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return kml;
}

Marker marker(std::int64_t id, const QString& name, double lat, double lng, const QString& icon) {
    Marker m;
    m.id = id;
    m.name = name;
    m.lat = lat;
    m.lng = lng;
    // The remark mixes markup, an entity and the CDATA end marker ]]>, so it reads back equal only
    // if the exporter escapes all three.
    m.content = QStringLiteral("备注 <b>&amp; ]]> 结束");
    m.iconName = icon;
    return m;
}

class PlacesExportTest : public ::testing::Test {
protected:
    QTemporaryDir m_dir;
    QString file(const QString& name) const { return m_dir.filePath(name); }
    // Creates any missing parent folders. An ASSERT in this void helper returns only from the
    // helper.
    void writeFile(const QString& path, const QByteArray& bytes) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
};

TEST_F(PlacesExportTest, MarkerKmzHoldsOneStyleBlockPerMarkerAndEachIconOnce) {
    writeFile(file("icons/pin.png"), "PNG-PIN");
    // Two markers share pin.png; the third names an icon that exists nowhere.
    const std::vector<Marker> markers{marker(1, QStringLiteral("天安门"), 39.908823, 116.39747, "pin.png"),
                                      marker(2, "Second", 31.2, 121.5, "pin.png"),
                                      marker(3, "No icon file", 30.1, 120.25, "missing.icon.png")};
    exportMarkersKmz(file("out.kmz"), markers, file("icons"));

    // The shared icon is archived once under files/; the missing one adds no entry.
    EXPECT_EQ(entries(file("out.kmz")), (QStringList{"doc.kml", "files/pin.png"}));
    EXPECT_EQ(entry(file("out.kmz"), "files/pin.png"), "PNG-PIN");
    const QByteArray doc = entry(file("out.kmz"), "doc.kml");
    // doc.kml starts with a UTF-8 byte order mark, and its lines end in CRLF with tab indentation.
    EXPECT_TRUE(doc.startsWith("\xEF\xBB\xBF<?xml")) << doc.left(20).toStdString();
    EXPECT_TRUE(doc.contains("\r\n\t<Document>\r\n"));

    const Kml kml = parse(doc);
    using Style = std::pair<QString, QString>;
    // An icon neither in the folder nor shipped with the program is not named at all.
    EXPECT_EQ(kml.styles, (std::vector<Style>{{"pin", "files/pin.png"}, {"pin", "files/pin.png"}}));
    EXPECT_TRUE(kml.placemarks.at(2).styleUrl.isEmpty());
    ASSERT_EQ(kml.placemarks.size(), 3u);
    EXPECT_EQ(kml.placemarks[0].name, QStringLiteral("天安门"));
    EXPECT_EQ(kml.placemarks[0].description, markers[0].content);  // CDATA survives "]]>" and markup
    EXPECT_EQ(kml.placemarks[0].styleUrl, "#pin");
    EXPECT_EQ(kml.placemarks[0].coordinates, "116.39747,39.908823,0");  // shortest text, as stored
    EXPECT_EQ(kml.placemarks[2].coordinates, "120.25,30.1,0");
    EXPECT_FALSE(QFileInfo::exists(file("out")));  // work folder removed

    // GDAL's KML reader finds the three placemarks too.
    const QString ogrinfo = QStandardPaths::findExecutable("ogrinfo");
    // The GDAL check runs only when ogrinfo is on the PATH; /vsizip/ lets it read doc.kml inside
    // the archive without unpacking it.
    if (!ogrinfo.isEmpty()) {
        QProcess gdal;
        gdal.start(ogrinfo, {"-ro", "-al", "-so", "/vsizip/" + file("out.kmz") + "/doc.kml"});
        gdal.waitForFinished(60000);
        const QString summary = QString::fromUtf8(gdal.readAllStandardOutput());
        EXPECT_TRUE(summary.contains("Feature Count: 3"))
            << summary.toStdString() << gdal.readAllStandardError().toStdString();
    }
}

TEST_F(PlacesExportTest, WorkFolderIsCutAtTheFirstDotAndAnExistingFolderSurvives) {
    // Worked: a.b.kmz gives folder a, not a.b.
    EXPECT_EQ(kmz::workFolderFor(file("a.b.kmz")), file("a"));
    writeFile(file("a/keep.txt"), "mine");
    // Folder a already holds a user file, and no icon folder exists in this test.
    exportMarkersKmz(file("a.b.kmz"), {marker(1, "x", 1.5, 2.5, "pin.png")}, file("icons"));
    EXPECT_EQ(entries(file("a.b.kmz")), QStringList{"doc.kml"});
    // The user's file is kept, and no exported file is left in a.
    EXPECT_EQ(QDir(file("a")).entryList(QDir::Files | QDir::NoDotAndDotDot), QStringList{"keep.txt"});
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              (QStringList{"a", "a.b.kmz"}));  // no work folder and no temporary archive left

    // Nothing is written for an empty list.
    exportMarkersKmz(file("empty.kmz"), {}, file("icons"));
    EXPECT_FALSE(QFileInfo::exists(file("empty.kmz")));
}

TEST_F(PlacesExportTest, PoiKmzConvertsFromBaiduAndCarriesTheProgramIcon) {
    writeFile(file("marker-icon.png"), "ICON");
    PoiData poi;
    poi.name = QStringLiteral("餐厅");
    poi.address = QStringLiteral("长安街 1 号");
    poi.location = {39.915, 116.404};
    std::vector<std::pair<int, int>> progress;
    // The progress callback gets (total, done) after each placemark.
    exportPoisKmz(file("pois.kmz"), {poi, poi}, Datum::Wgs84, file("marker-icon.png"),
                  [&](int total, int done) { progress.emplace_back(total, done); });

    EXPECT_EQ(entries(file("pois.kmz")), (QStringList{"doc.kml", "files/marker-icon.png"}));
    const Kml kml = parse(entry(file("pois.kmz"), "doc.kml"));
    // One style serves every place, named by the program icon.
    EXPECT_EQ(kml.styles, (std::vector<std::pair<QString, QString>>{{"icon-1073", "files/marker-icon.png"}}));
    ASSERT_EQ(kml.placemarks.size(), 2u);
    const LatLng wgs = bdToWgs(poi.location);
    // Positions are stored in BD-09 and written converted to WGS-84, longitude first, with six
    // decimals.
    EXPECT_EQ(kml.placemarks[0].coordinates, QString::asprintf("%.6f,%.6f,0", wgs.lng, wgs.lat));
    EXPECT_EQ(kml.placemarks[0].description, poi.address);
    EXPECT_EQ(kml.placemarks[1].styleUrl, "#icon-1073");
    EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{{2, 1}, {2, 2}}));
}

TEST_F(PlacesExportTest, PoiSheetRowsNameTheDatumAndConvertEachPosition) {
    PoiData poi;
    poi.uid = "u1";
    poi.name = QStringLiteral("店");
    poi.location = {39.915, 116.404};
    poi.address = "addr";
    poi.telephone = "010";
    poi.tag = QStringLiteral("美食;中餐厅");
    poi.overallRating = "4.5";
    struct Case {
        Datum type;
        const char* suffix;
        LatLng expected;
    };
    // Each datum sets the header suffix and the conversion of the stored BD-09 position; Bd09
    // writes the position unchanged.
    const Case cases[] = {{Datum::Wgs84, "(GPS)", bdToWgs(poi.location)},
                          {Datum::Bd09, "(百度)", poi.location},
                          {Datum::Gcj02, "(谷歌)", bdToGcj(poi.location)}};
    for (const Case& c : cases) {
        std::vector<std::pair<double, double>> looked;
        // The lookup receives the converted longitude and latitude, once per place, and its four
        // parts fill the province-to-town columns.
        const auto rows = poiSheetRows({poi}, c.type, [&](double lng, double lat) {
            looked.emplace_back(lng, lat);
            return AdminPathParts{QStringLiteral("北京市"), QStringLiteral("北京市"),
                                  QStringLiteral("东城区"), ""};
        });
        ASSERT_EQ(rows.size(), 2u);
        const QString suffix = QString::fromUtf8(c.suffix);
        EXPECT_EQ(rows[0], (QStringList{"编号", "经度" + suffix, "纬度" + suffix, "名称", "省/自治区",
                                        "市/地区", "县/区", "乡/镇/街道", "地址", "电话", "标签", "评分"}));
        EXPECT_EQ(rows[1],
                  (QStringList{"u1", QString::asprintf("%.6f", c.expected.lng),
                               QString::asprintf("%.6f", c.expected.lat), QStringLiteral("店"),
                               QStringLiteral("北京市"), QStringLiteral("北京市"), QStringLiteral("东城区"),
                               "", "addr", "010", QStringLiteral("美食;中餐厅"), "4.5"}));
        EXPECT_EQ(looked, (std::vector<std::pair<double, double>>{{c.expected.lng, c.expected.lat}}));
    }
}

// Every icon a KMZ names is in the archive: the user's icon folder, else the icons shipped with
// the program (the command line has no unpacked page), else none is named.
TEST_F(PlacesExportTest, KmzFilesCarryEveryIconTheyName) {
    PoiData poi;
    poi.name = "p";
    poi.location = {39.915, 116.404};
    // Each case exports one archive, then checks that the icons named by styles and the icons
    // archived are the same list.
    const struct {
        const char* what;
        std::function<void(const QString&)> write;
        QStringList icons;  // the files/ entries expected
    } cases[] = {
        {"markers, no icon folder",
         [](const QString& target) {
             // Without an icon folder, dot-red.png comes from the program's icons and is archived
             // once for two markers, while nosuch.png is named by no style.
             exportMarkersKmz(
                 target,
                 {marker(1, "a", 39.9, 116.4, "dot-red.png"), marker(2, "b", 39.8, 116.3, "nosuch.png"),
                  marker(3, "c", 39.7, 116.2, "dot-red.png")},
                 QString());
         },
         {"files/dot-red.png"}},
        {"markers, a folder without the icon",
         [this](const QString& target) {
             // The folder is empty, so MapMarker_AA.png also comes from the program's icons.
             exportMarkersKmz(target, {marker(1, "a", 39.9, 116.4, "MapMarker_AA.png")}, file("empty-icons"));
         },
         {"files/MapMarker_AA.png"}},
        {"places, no icon file",
         [poi](const QString& target) { exportPoisKmz(target, {poi}, Datum::Bd09, QString()); },
         {"files/marker-icon.png"}},
    };
    for (const auto& c : cases) {
        // &c - cases is the case's index, which gives each archive its own name.
        const QString target = file(QString("icons-%1.kmz").arg(&c - cases));
        c.write(target);
        QStringList named;
        const Kml kml = parse(entry(target, "doc.kml"));
        for (const auto& style : kml.styles) {
            named << style.second;
        }
        // Several markers can name the same icon, so duplicates are dropped before comparing.
        named.removeDuplicates();
        EXPECT_EQ(named, c.icons) << c.what;
        QStringList archived = entries(target);
        archived.removeAll("doc.kml");
        EXPECT_EQ(archived, c.icons) << c.what;
        for (const QString& icon : archived) {
            // Each archived icon must start with the PNG signature, so its bytes come from a real
            // PNG file.
            EXPECT_TRUE(entry(target, icon).startsWith("\x89PNG")) << c.what << icon.toStdString();
        }
    }
}

// Exports are the user's ordinary files: created with 0666 less the umask, like any program's
// output (only the secrets file is private).
TEST_F(PlacesExportTest, ExportsGetTheUsualPermissions) {
    PoiData poi;
    poi.uid = "u";
    poi.location = {39.915, 116.404};
    MarkerStore store{QString()};
    store.addMarker(marker(store.newMarkerId(), "m", 39.9, 116.4, "pin.png"));
    const struct {
        const char* name;
        std::function<void(const QString&)> write;
    } cases[] = {
        {"m.kmz", [&](const QString& f) { exportMarkersKmz(f, store.markers(), QString()); }},
        {"p.kmz", [&](const QString& f) { exportPoisKmz(f, {poi}, Datum::Wgs84, QString()); }},
        {"p.xlsx", [&](const QString& f) { writePoiSpreadsheet(f, poiSheetRows({poi}, Datum::Wgs84)); }},
        {"m.marker", [&](const QString& f) { store.exportTo(f); }},
    };
    // Worked: under umask 022 files must be 0644, and under 077 they must be 0600.
    for (const mode_t mask : {mode_t{022}, mode_t{077}}) {
        // umask returns the previous mask, which is restored after the inner loop.
        const mode_t previous = ::umask(mask);
        for (const auto& c : cases) {
            // The mask is part of each name, so each pass writes new files.
            const QString target = file(QString("%1-%2").arg(mask).arg(c.name));
            c.write(target);
            struct stat info {};
            ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &info), 0) << c.name;
            EXPECT_EQ(info.st_mode & 0777, 0666 & ~mask) << c.name << " under umask " << mask;
        }
        ::umask(previous);
    }
}

// What the marker manager exports it imports again: name, position, remark and icon.
TEST_F(PlacesExportTest, MarkerKmzRoundTripKeepsNamePositionRemarkAndIcon) {
    // pin.png and flag.png exist in the icon folder; gone.png does not.
    writeFile(file("icons/pin.png"), "PNG-PIN");
    writeFile(file("icons/flag.png"), "PNG-FLAG");
    MarkerStore store{QString()};
    std::vector<Marker> markers{
        marker(0, QStringLiteral("天安门 <&>"), 39.123456789012344, 116.39747, "pin.png"),
        marker(0, "Second", -33.8688197, 151.2092955, "flag.png"),
        marker(0, "third", 0.00001, -0.00002, "gone.png")};
    markers[2].content.clear();
    for (Marker& m : markers) {
        // Ids come from the store, so the batch is accepted.
        m.id = store.newMarkerId();
    }
    store.addMarkers(markers);
    exportMarkersKmz(file("round.kmz"), store.markers(), file("icons"));

    // At most 15 significant digits, never an exponent.
    const QByteArray doc = entry(file("round.kmz"), "doc.kml");
    // 39.123456789012344 is written with 15 significant digits, as 39.1234567890123.
    EXPECT_TRUE(doc.contains("<coordinates>116.39747,39.1234567890123,0</coordinates>")) << doc.toStdString();
    // Small values stay in fixed notation, signs kept.
    EXPECT_TRUE(doc.contains("<coordinates>-0.00002,0.00001,0</coordinates>")) << doc.toStdString();

    MarkerStore imported{QString()};
    MarkerImportDefaults defaults;
    defaults.iconFolder = file("icons");
    defaults.defaultIconName = "flag.png";
    // Returns the number of placemarks skipped; none are skipped here.
    EXPECT_EQ(importMarkerFile(imported, file("round.kmz"), defaults), 0);
    const std::vector<Marker> back = imported.markers();
    ASSERT_EQ(back.size(), markers.size());
    for (std::size_t i = 0; i < back.size(); ++i) {
        EXPECT_EQ(back[i].name, markers[i].name) << i;
        EXPECT_EQ(back[i].content, markers[i].content) << i;
        // The tolerance covers the digits cut from 39.123456789012344.
        EXPECT_NEAR(back[i].lat, markers[i].lat, 1e-12) << i;
        EXPECT_NEAR(back[i].lng, markers[i].lng, 1e-12) << i;
        EXPECT_NE(back[i].id, 0) << i;
    }
    EXPECT_EQ(back[0].iconName, "pin.png");
    EXPECT_EQ(back[1].iconName, "flag.png");
    EXPECT_EQ(back[1].imageIndex, 0) << "the icon's place in the folder listing (flag, pin)";
    EXPECT_EQ(back[2].iconName, "flag.png") << "an icon the folder lacks gives the default icon";
}

// Placemarks of other programs: shared and own styles, repeated names, placemarks without a
// point (skipped and counted), and a file that is no KML at all (the store stays as it was).
TEST_F(PlacesExportTest, KmlPlacemarksBecomeMarkersAndBrokenFilesChangeNothing) {
    // pin.png is the only icon in the folder.
    writeFile(file("icons/pin.png"), "PNG-PIN");
    // Covers a style shared through styleUrl, an inline style, a placemark in a Folder, a
    // LineString, a placemark without a name, and one at 0,0. The first coordinates carry spaces
    // and an altitude.
    writeFile(file("places.kml"), R"(<?xml version="1.0" encoding="UTF-8"?>
<kml xmlns="http://www.opengis.net/kml/2.2"><Document>
  <Style id="s1"><IconStyle><Icon><href>http://example.org/icons/pin.png</href></Icon></IconStyle></Style>
  <Placemark><name>Cafe</name><description>first</description><styleUrl>#s1</styleUrl>
    <Point><coordinates> 116.5,39.5,10 </coordinates></Point></Placemark>
  <Folder><Placemark><name>cafe</name>
    <Style><IconStyle><Icon><href>files/other.png</href></Icon></IconStyle></Style>
    <Point><coordinates>116.6,39.6</coordinates></Point></Placemark></Folder>
  <Placemark><name>Route</name><LineString><coordinates>1,2 3,4</coordinates></LineString></Placemark>
  <Placemark><Point><coordinates>116.7,39.7</coordinates></Point></Placemark>
  <Placemark><name>Nowhere</name><Point><coordinates>0,0</coordinates></Point></Placemark>
</Document></kml>)");
    MarkerStore store{QString()};
    MarkerImportDefaults defaults;
    defaults.iconFolder = file("icons");
    defaults.defaultIconName = "default.png";
    defaults.minZoom = 3;
    EXPECT_EQ(importMarkerFile(store, file("places.kml"), defaults), 2) << "a line, and a position of 0,0";
    const std::vector<Marker> markers = store.markers();
    ASSERT_EQ(markers.size(), 3u);
    EXPECT_EQ(markers[0].name, "Cafe");
    EXPECT_EQ(markers[0].content, "first");
    // The shared style's href is a URL; its file name, pin.png, is found in the icon folder.
    EXPECT_EQ(markers[0].iconName, "pin.png");
    EXPECT_DOUBLE_EQ(markers[0].lat, 39.5);
    EXPECT_DOUBLE_EQ(markers[0].lng, 116.5);
    EXPECT_EQ(markers[1].name, "cafe (2)") << "names stay unique, letter case ignored";
    // The inline style names files/other.png, which the folder lacks, so the default icon is used;
    // minZoom comes from the defaults.
    EXPECT_EQ(markers[1].iconName, "default.png");
    EXPECT_EQ(markers[1].minZoom, 3);
    EXPECT_EQ(markers[2].name, QStringLiteral("标记 3")) << "a placemark without a name";
    EXPECT_DOUBLE_EQ(markers[2].lng, 116.7);

    // A KML cut off mid-element, a file that only starts like a zip, and a missing file all throw.
    writeFile(file("broken.kml"), "<kml><Placemark><name>x</name>");
    writeFile(file("broken.kmz"), "PK not really");
    for (const char* name : {"broken.kml", "broken.kmz", "missing.kmz"}) {
        EXPECT_THROW(importMarkerFile(store, file(name), defaults), MarkerStoreError) << name;
        // The store is unchanged after each failure.
        EXPECT_EQ(store.markers(), markers) << name;
    }
}

// The one workbook writer of the window and the command line, read back with GDAL: the header
// row is the header, positions are numbers, the names of the places are there; 宋体 12, bold
// header.
TEST_F(PlacesExportTest, PoiWorkbookReadsBackWithHeaderAndNumericPositions) {
    PoiData poi;
    poi.uid = "u1";
    poi.name = QStringLiteral("店");
    poi.location = {39.915, 116.404};
    poi.address = "addr";
    // The lookup fills the province-to-town columns of both rows.
    const auto rows = poiSheetRows({poi, poi}, Datum::Bd09, [](double, double) {
        return AdminPathParts{QStringLiteral("北京市"), QStringLiteral("北京市"), QStringLiteral("东城区"),
                              ""};
    });
    writePoiSpreadsheet(file("pois.xlsx"), rows);

    // Drivers must be registered before GDALOpenEx can read the xlsx.
    GDALAllRegister();
    GDALDatasetH dataset = GDALOpenEx(QFile::encodeName(file("pois.xlsx")).constData(), GDAL_OF_VECTOR,
                                      nullptr, nullptr, nullptr);
    ASSERT_NE(dataset, nullptr);
    OGRLayerH layer = GDALDatasetGetLayer(dataset, 0);
    ASSERT_NE(layer, nullptr);
    OGRFeatureDefnH definition = OGR_L_GetLayerDefn(layer);
    // The twelve field names come from the header row, so that row is not counted as a feature.
    ASSERT_EQ(OGR_FD_GetFieldCount(definition), 12);
    EXPECT_STREQ(OGR_Fld_GetNameRef(OGR_FD_GetFieldDefn(definition, 1)), "经度(百度)");
    // Longitude and latitude read as reals, so they were written as numeric cells rather than
    // text.
    EXPECT_EQ(OGR_Fld_GetType(OGR_FD_GetFieldDefn(definition, 1)), OFTReal);
    EXPECT_EQ(OGR_Fld_GetType(OGR_FD_GetFieldDefn(definition, 2)), OFTReal);
    EXPECT_EQ(OGR_L_GetFeatureCount(layer, TRUE), 2);
    OGRFeatureH feature = OGR_L_GetNextFeature(layer);
    ASSERT_NE(feature, nullptr);
    EXPECT_DOUBLE_EQ(OGR_F_GetFieldAsDouble(feature, 1), 116.404);
    EXPECT_DOUBLE_EQ(OGR_F_GetFieldAsDouble(feature, 2), 39.915);
    // Field 6 is the county column of the header.
    EXPECT_STREQ(OGR_F_GetFieldAsString(feature, 6), "东城区");
    OGR_F_Destroy(feature);
    GDALClose(dataset);

    // An xlsx is a zip archive, so unzip can read its style sheet.
    const QByteArray styles = entry(file("pois.xlsx"), "xl/styles.xml");
    EXPECT_TRUE(styles.contains("宋体")) << styles.toStdString();
    EXPECT_TRUE(styles.contains("<sz val=\"12\"/>")) << styles.toStdString();
    EXPECT_TRUE(styles.contains("<b/>")) << styles.toStdString();
}

// 65535 results plus the header row fill the 65536 rows an .xls sheet holds; one more result
// switches to .xlsx.
TEST(PoiSpreadsheetFileName, SwitchesToXlsxFrom65536Results) {
    EXPECT_EQ(poiSpreadsheetFileName("/x/北京 餐厅.xls", 65535), "/x/北京 餐厅.xls");
    EXPECT_EQ(poiSpreadsheetFileName("/x/北京 餐厅.xls", 65536), "/x/北京 餐厅.xlsx");
    // Only the last extension changes: out.v2.xls becomes out.v2.xlsx.
    EXPECT_EQ(poiSpreadsheetFileName("out.v2.xls", 70000), "out.v2.xlsx");
}

}  // namespace
}  // namespace korvane
