// Exporting an area's outline: the texts of the list, KML and GeoJSON files and their closed
// polygon ring, the datum conversions, and the workbook of the spreadsheet format.

#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include "boundary/boundary_export.h"
#include "core/datum.h"
#include "io/atomic_file_writer.h"

namespace korvane {
namespace {

const std::string kRectangle = "110.56641,25.41847,109.93469,25.02091";

// The text of each element of an XML document by its path ("kml/Document/Placemark/name"); the
// document must read without error.
std::map<QString, QString> elementTexts(const QByteArray& xml) {
    std::map<QString, QString> texts;
    QStringList path;
    QXmlStreamReader reader(xml);
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            path << reader.name().toString();
        } else if (reader.isEndElement()) {
            path.removeLast();
        } else if (reader.isCharacters() && !reader.isWhitespace()) {
            texts[path.join('/')] += reader.text().toString();
        }
    }
    EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    return texts;
}

QByteArray readAll(const QString& fileName) {
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(BoundaryExport, TextListOfARectangleHoldsItsTwoCorners) {
    EXPECT_EQ(boundaryTextList(kRectangle, Datum::Gcj02),
              QByteArray("\xEF\xBB\xBF"
                         "110.566410,25.418470\r\n109.934690,25.020910\r\n"));
    // Fields that are not numbers read as 0 and their pairs are skipped; a single last field
    // is ignored.
    EXPECT_EQ(boundaryTextList("x,25,110,0,110.5,25.5,7", Datum::Gcj02),
              QByteArray("\xEF\xBB\xBF"
                         "110.500000,25.500000\r\n"));
}

TEST(BoundaryExport, GeoJsonOfARectangleIsOneClosedCounterclockwisePolygon) {
    // The rectangle's corners come clockwise; the ring turns round its first corner and closes.
    EXPECT_EQ(
        boundaryGeoJson(kRectangle, Datum::Gcj02),
        QByteArray("{\"type\": \"Polygon\",\"coordinates\": [[[110.56641,25.41847],[109.93469,25.41847],"
                   "[109.93469,25.02091],[110.56641,25.02091],[110.56641,25.41847]]]}\r\n"));
    EXPECT_EQ(boundaryGeoJson("116.4,39.9", Datum::Gcj02),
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
        EXPECT_EQ(polygonRingOf(c.area, Datum::Gcj02, c.decimals), c.ring) << c.area;
    }
    // Converted points are rounded to the written decimals.
    const LatLngList gps = polygonRingOf("116.4,39.9,116.5,39.9,116.5,40", Datum::Wgs84, 6);
    ASSERT_EQ(gps.size(), 4U);
    const LatLng first = gcjToWgs(39.9, 116.4);
    EXPECT_EQ(gps.front(), (LatLng{std::round(first.lat * 1e6) / 1e6, std::round(first.lng * 1e6) / 1e6}));
    EXPECT_EQ(gps.back(), gps.front());
}

TEST(BoundaryExport, KmlIsAPolygonOfTheConvertedRing) {
    const QByteArray kml = boundaryKml(kRectangle, QStringLiteral("a&b.kml"), Datum::Wgs84);
    EXPECT_TRUE(kml.startsWith("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));
    EXPECT_TRUE(kml.endsWith("</kml>\r\n"));
    EXPECT_EQ(kml.count("\n"), kml.count("\r\n"));  // every line ended by CRLF
    const std::map<QString, QString> texts = elementTexts(kml.mid(3));
    EXPECT_EQ(texts.at("kml/Document/Placemark/name"), QStringLiteral("a&b.kml"));
    EXPECT_EQ(texts.at("kml/Document/Placemark/Style/LineStyle/color"), QStringLiteral("ff0000FF"));
    EXPECT_EQ(texts.at("kml/Document/Placemark/Style/PolyStyle/fill"), QStringLiteral("0"));
    const QString ring = texts.at("kml/Document/Placemark/Polygon/outerBoundaryIs/LinearRing/coordinates");
    const LatLng first = gcjToWgs(25.41847, 110.56641);
    const QString firstText = QStringLiteral("%1,%2").arg(first.lng, 0, 'f', 6).arg(first.lat, 0, 'f', 6);
    EXPECT_TRUE(ring.startsWith(firstText + QLatin1Char(' '))) << ring.toStdString();
    EXPECT_TRUE(ring.endsWith(QLatin1Char(' ') + firstText)) << ring.toStdString();
    EXPECT_EQ(ring.count(QLatin1Char(' ')), 4);  // four corners and the closing point
}

TEST(BoundaryExport, ConvertsToTheChosenDatum) {
    // The area's GCJ-02 points: "116.4,39.9" is one point of the list exports.
    const LatLng gcj{39.9, 116.4};
    EXPECT_EQ(listPointsOf("116.4,39.9", Datum::Gcj02), LatLngList{gcj});
    EXPECT_EQ(listPointsOf("116.4,39.9", Datum::Wgs84), LatLngList{gcjToWgs(gcj)});
    EXPECT_EQ(listPointsOf("116.4,39.9", Datum::Bd09), LatLngList{gcjToBd(gcj)});
}

TEST(BoundaryExport, WritesEveryFormatUnderItsNameWithoutLeftovers) {
    QTemporaryDir dir;
    for (BoundaryFormat format :
         {BoundaryFormat::Spreadsheet, BoundaryFormat::Text, BoundaryFormat::Kml, BoundaryFormat::GeoJson}) {
        const QString file = dir.filePath(QStringLiteral("out.") + boundaryFormatExtension(format));
        exportBoundary(kRectangle, file, format, Datum::Gcj02);
        EXPECT_TRUE(QFile::exists(file)) << file.toStdString();
    }
    EXPECT_TRUE(readAll(dir.filePath("out.xlsx")).startsWith("PK"));  // a real workbook (zip)
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 4);
    EXPECT_THROW(exportBoundary(kRectangle, dir.filePath("missing/out.xlsx"), BoundaryFormat::Spreadsheet,
                                Datum::Gcj02),
                 FileWriteError);
    EXPECT_THROW(
        exportBoundary(kRectangle, dir.filePath("missing/out.kml"), BoundaryFormat::Kml, Datum::Gcj02),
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
