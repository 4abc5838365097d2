// Exporting an area's outline: the texts of the list, KML and GeoJSON files and their closed
// polygon ring, the datum conversions, and the workbook of the spreadsheet format.

#include <gtest/gtest.h>

#include <cmath>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "boundary/boundary_export.h"
#include "core/datum.h"
#include "io/atomic_file_writer.h"

namespace korvane {
namespace {

const std::string kRectangle = "110.56641,25.41847,109.93469,25.02091";

QByteArray readAll(const QString& fileName) {
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(BoundaryExport, TextListOfARectangleHoldsItsTwoCorners) {
    EXPECT_EQ(boundaryTextList(kRectangle, CoordType::Google),
              QByteArray("\xEF\xBB\xBF"
                         "110.566410,25.418470\r\n109.934690,25.020910\r\n"));
    // Fields that are not numbers read as 0 and their pairs are skipped; a single last field
    // is ignored.
    EXPECT_EQ(boundaryTextList("x,25,110,0,110.5,25.5,7", CoordType::Google),
              QByteArray("\xEF\xBB\xBF"
                         "110.500000,25.500000\r\n"));
}

TEST(BoundaryExport, GeoJsonOfARectangleIsOneClosedCounterclockwisePolygon) {
    // The rectangle's corners come clockwise; the ring turns round its first corner and closes.
    EXPECT_EQ(
        boundaryGeoJson(kRectangle, CoordType::Google),
        QByteArray("{\"type\": \"Polygon\",\"coordinates\": [[[110.56641,25.41847],[109.93469,25.41847],"
                   "[109.93469,25.02091],[110.56641,25.02091],[110.56641,25.41847]]]}\r\n"));
    EXPECT_EQ(boundaryGeoJson("116.4,39.9", CoordType::Google),
              QByteArray("{\"type\": \"Polygon\",\"coordinates\": []}\r\n"));
}

TEST(BoundaryExport, PolygonRingsAreClosedCounterclockwiseAndFreeOfRepeats) {
    const LatLng a{20.0, 10.0};
    const LatLng b{20.0, 11.0};
    const LatLng c{21.0, 11.0};
    const struct {
        const char* area;
        int decimals;
        LatLngList ring;
    } cases[] = {
        {"10,20,11,20,11,21", 5, {a, b, c, a}},                      // counterclockwise as given
        {"10,20,11,21,11,20", 5, {a, b, c, a}},                      // clockwise: turned round
        {"10,20,11,20,11,20,11,21,10,20", 5, {a, b, c, a}},          // repeats and a closing point
        {"10,20,11,20,11.000001,20.000001,11,21", 5, {a, b, c, a}},  // equal once rounded
        {"10,20,11,20,10,20", 5, {}},                                // fewer than three points
        {"", 5, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(polygonRingOf(c.area, CoordType::Google, c.decimals), c.ring) << c.area;
    }
    // Converted points are rounded to the written decimals.
    const LatLngList gps = polygonRingOf("116.4,39.9,116.5,39.9,116.5,40", CoordType::Gps, 6);
    ASSERT_EQ(gps.size(), 4U);
    const LatLng first = gcjToWgs(39.9, 116.4);
    EXPECT_EQ(gps.front(), (LatLng{std::round(first.lat * 1e6) / 1e6, std::round(first.lng * 1e6) / 1e6}));
    EXPECT_EQ(gps.back(), gps.front());
}

TEST(BoundaryExport, KmlIsAPolygonOfTheConvertedRing) {
    const QStringList lines =
        QString::fromUtf8(boundaryKml(kRectangle, QStringLiteral("a&b.kml"), CoordType::Gps).mid(3))
            .split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 16);  // fifteen lines, each ended by CRLF
    EXPECT_EQ(lines[0], QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    EXPECT_EQ(lines[4], QStringLiteral("\t<name>a&amp;b.kml</name>"));
    EXPECT_EQ(lines[7], QStringLiteral("\t\t<Polygon>"));
    EXPECT_EQ(lines[8], QStringLiteral("\t\t\t<outerBoundaryIs><LinearRing><coordinates>"));
    const LatLng first = gcjToWgs(25.41847, 110.56641);
    const QString firstText = QStringLiteral("%1,%2").arg(first.lng, 0, 'f', 6).arg(first.lat, 0, 'f', 6);
    EXPECT_TRUE(lines[9].startsWith(QStringLiteral("\t\t\t\t") + firstText + QLatin1Char(' ')))
        << lines[9].toStdString();
    EXPECT_TRUE(lines[9].endsWith(QLatin1Char(' ') + firstText)) << lines[9].toStdString();
    EXPECT_EQ(lines[9].count(QLatin1Char(' ')), 4);  // four corners and the closing point
    EXPECT_EQ(lines[10], QStringLiteral("\t\t\t</coordinates></LinearRing></outerBoundaryIs>"));
    EXPECT_EQ(lines[11], QStringLiteral("\t\t</Polygon>"));
    EXPECT_EQ(lines[14], QStringLiteral("</kml>"));
}

TEST(BoundaryExport, ConvertsToTheChosenDatum) {
    const LatLng gcj{39.9, 116.4};
    EXPECT_EQ(convertForExport(gcj, CoordType::Google), gcj);
    EXPECT_EQ(convertForExport(gcj, CoordType::Gps), gcjToWgs(gcj));
    EXPECT_EQ(convertForExport(gcj, CoordType::Baidu), gcjToBd(gcj));
}

TEST(BoundaryExport, WritesEveryFormatUnderItsNameWithoutLeftovers) {
    QTemporaryDir dir;
    for (BoundaryFormat format :
         {BoundaryFormat::Spreadsheet, BoundaryFormat::Text, BoundaryFormat::Kml, BoundaryFormat::GeoJson}) {
        const QString file = dir.filePath(QStringLiteral("out.") + boundaryFormatExtension(format));
        exportBoundary(kRectangle, file, format, CoordType::Google);
        EXPECT_TRUE(QFile::exists(file)) << file.toStdString();
    }
    EXPECT_TRUE(readAll(dir.filePath("out.xlsx")).startsWith("PK"));  // a real workbook (zip)
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 4);
    EXPECT_THROW(exportBoundary(kRectangle, dir.filePath("missing/out.xlsx"), BoundaryFormat::Spreadsheet,
                                CoordType::Google),
                 FileWriteError);
    EXPECT_THROW(
        exportBoundary(kRectangle, dir.filePath("missing/out.kml"), BoundaryFormat::Kml, CoordType::Google),
        FileWriteError);
}

TEST(BoundaryExport, FormatNames) {
    EXPECT_EQ(boundaryFormatFromName(QStringLiteral("KML")), BoundaryFormat::Kml);
    EXPECT_EQ(boundaryFormatFromName(QStringLiteral("xls")), BoundaryFormat::Spreadsheet);
    EXPECT_EQ(boundaryFormatFromName(QStringLiteral("geojson")), BoundaryFormat::GeoJson);
    EXPECT_EQ(boundaryFormatFromName(QStringLiteral("shp")), std::nullopt);
}

}  // namespace
}  // namespace korvane
