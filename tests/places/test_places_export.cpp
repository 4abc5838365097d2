#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include "core/datum.h"
#include "places/kmz_file.h"
#include "places/marker_kmz.h"
#include "places/poi_export.h"

namespace korvane {
namespace {

// The archive read by the system's unzip program, not by the code that wrote it.
QStringList entries(const QString& kmz) {
    QProcess unzip;
    unzip.start("unzip", {"-Z1", kmz});
    unzip.waitForFinished();
    return QString::fromUtf8(unzip.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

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

struct Kml {
    std::vector<std::pair<QString, QString>> styles;  // id, href
    std::vector<Placemark> placemarks;
};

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
    m.content = QStringLiteral("备注 <b>&amp; ]]> 结束");
    m.iconName = icon;
    return m;
}

class PlacesExportTest : public ::testing::Test {
protected:
    QTemporaryDir m_dir;
    QString file(const QString& name) const { return m_dir.filePath(name); }
    void writeFile(const QString& path, const QByteArray& bytes) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
};

TEST_F(PlacesExportTest, MarkerKmzHoldsOneStyleBlockPerMarkerAndEachIconOnce) {
    writeFile(file("icons/pin.png"), "PNG-PIN");
    const std::vector<Marker> markers{marker(1, QStringLiteral("天安门"), 39.908823, 116.39747, "pin.png"),
                                      marker(2, "Second", 31.2, 121.5, "pin.png"),
                                      marker(3, "No icon file", 30.1, 120.25, "missing.icon.png")};
    exportMarkersKmz(file("out.kmz"), markers, file("icons"));

    EXPECT_EQ(entries(file("out.kmz")), (QStringList{"doc.kml", "files/pin.png"}));
    EXPECT_EQ(entry(file("out.kmz"), "files/pin.png"), "PNG-PIN");
    const QByteArray doc = entry(file("out.kmz"), "doc.kml");
    EXPECT_TRUE(doc.startsWith("\xEF\xBB\xBF<?xml")) << doc.left(20).toStdString();
    EXPECT_TRUE(doc.contains("\r\n\t<Document>\r\n"));

    const Kml kml = parse(doc);
    using Style = std::pair<QString, QString>;
    EXPECT_EQ(kml.styles, (std::vector<Style>{{"pin", "files/pin.png"},
                                              {"pin", "files/pin.png"},
                                              {"missing", "files/missing.icon.png"}}));
    ASSERT_EQ(kml.placemarks.size(), 3u);
    EXPECT_EQ(kml.placemarks[0].name, QStringLiteral("天安门"));
    EXPECT_EQ(kml.placemarks[0].description, markers[0].content);  // CDATA survives "]]>" and markup
    EXPECT_EQ(kml.placemarks[0].styleUrl, "#pin");
    EXPECT_EQ(kml.placemarks[0].coordinates, "116.39747,39.908823,0");  // shortest text, as stored
    EXPECT_EQ(kml.placemarks[2].coordinates, "120.25,30.1,0");
    EXPECT_FALSE(QFileInfo::exists(file("out")));  // work folder removed

    // GDAL's KML reader finds the three placemarks too.
    const QString ogrinfo = QStandardPaths::findExecutable("ogrinfo");
    if (!ogrinfo.isEmpty()) {
        QProcess gdal;
        gdal.start(ogrinfo, {"-ro", "-al", "-so", "/vsizip/" + file("out.kmz") + "/doc.kml"});
        gdal.waitForFinished(60000);
        const QString summary = QString::fromUtf8(gdal.readAllStandardOutput());
        EXPECT_TRUE(summary.contains("Feature Count: 3")) << summary.toStdString()
                                                          << gdal.readAllStandardError().toStdString();
    }
}

TEST_F(PlacesExportTest, WorkFolderIsCutAtTheFirstDotAndAnExistingFolderSurvives) {
    EXPECT_EQ(kmz::workFolderFor(file("a.b.kmz")), file("a"));
    writeFile(file("a/keep.txt"), "mine");
    exportMarkersKmz(file("a.b.kmz"), {marker(1, "x", 1.5, 2.5, "pin.png")}, file("icons"));
    EXPECT_EQ(entries(file("a.b.kmz")), QStringList{"doc.kml"});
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
    exportPoisKmz(file("pois.kmz"), {poi, poi}, CoordType::Gps, file("marker-icon.png"),
                  [&](int total, int done) { progress.emplace_back(total, done); });

    EXPECT_EQ(entries(file("pois.kmz")), (QStringList{"doc.kml", "files/marker-icon.png"}));
    const Kml kml = parse(entry(file("pois.kmz"), "doc.kml"));
    EXPECT_EQ(kml.styles, (std::vector<std::pair<QString, QString>>{{"icon-1073", "files/marker-icon.png"}}));
    ASSERT_EQ(kml.placemarks.size(), 2u);
    const LatLng wgs = bdToWgs(poi.location);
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
        CoordType type;
        const char* suffix;
        LatLng expected;
    };
    const Case cases[] = {{CoordType::Gps, "(GPS)", bdToWgs(poi.location)},
                          {CoordType::Baidu, "(百度)", poi.location},
                          {CoordType::Google, "(谷歌)", bdToGcj(poi.location)}};
    for (const Case& c : cases) {
        std::vector<std::pair<double, double>> looked;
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

TEST(PoiSpreadsheetFileName, SwitchesToXlsxFrom65536Results) {
    EXPECT_EQ(poiSpreadsheetFileName("/x/北京 餐厅.xls", 65535), "/x/北京 餐厅.xls");
    EXPECT_EQ(poiSpreadsheetFileName("/x/北京 餐厅.xls", 65536), "/x/北京 餐厅.xlsx");
    EXPECT_EQ(poiSpreadsheetFileName("out.v2.xls", 70000), "out.v2.xlsx");
}

}  // namespace
}  // namespace korvane
