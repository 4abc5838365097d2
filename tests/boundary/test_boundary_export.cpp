// Exporting an area's outline: the texts of the list, KML and GeoJSON files, the datum
// conversions, and the workbook of the spreadsheet format.

#include <gtest/gtest.h>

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

TEST(BoundaryExport, GeoJsonOfARectangleHoldsItsFourCornersOnOneLine) {
    EXPECT_EQ(boundaryGeoJson(kRectangle, CoordType::Google),
              QByteArray(
                  "{\"type\": \"MultiPolygon\",\"coordinates\": [[[[110.56641,25.41847],[110.56641,25.02091],"
                  "[109.93469,25.02091],[109.93469,25.41847]]]]}\r\n"));
}

TEST(BoundaryExport, KmlIsALineStringOfTheConvertedPoints) {
    const QStringList lines =
        QString::fromUtf8(boundaryKml(kRectangle, QStringLiteral("a&b.kml"), CoordType::Gps).mid(3))
            .split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 16);  // fifteen lines, each ended by CRLF
    EXPECT_EQ(lines[0], QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    EXPECT_EQ(lines[4], QStringLiteral("\t<name>a&amp;b.kml</name>"));
    const LatLng first = gcjToWgs(25.41847, 110.56641);
    EXPECT_TRUE(lines[9].startsWith(
        QStringLiteral("\t\t\t\t%1,%2 ").arg(first.lng, 0, 'f', 6).arg(first.lat, 0, 'f', 6)))
        << lines[9].toStdString();
    EXPECT_EQ(lines[9].count(QLatin1Char(' ')), 3);  // four points, not closed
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
