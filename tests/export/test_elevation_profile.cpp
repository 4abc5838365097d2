/*
 * Tests parsing of elevation text, an optional "length|" prefix followed by comma-separated
 * latitude, longitude and elevation numbers, into a length line and float samples. It also tests
 * the exports built from those samples: a positions string, an encoded polyline, spreadsheet
 * header and rows, and a KML document. The samples are treated as GCJ-02 coordinates and converted
 * to the datum chosen for each export.
 */
#include <gtest/gtest.h>

#include <QXmlStreamReader>

#include "core/datum.h"
#include "export/elevation_profile.h"

namespace korvane {
namespace {

TEST(ElevationProfile, LengthLineRoundsHalvesToEven) {
    const std::vector<std::pair<QString, QString>> cases = {
        {"1000|", QStringLiteral(" 总距离：1000 米")}, {"1001|", QStringLiteral(" 总距离：1 公里")},
        {"2500|", QStringLiteral(" 总距离：2 公里")},  {"3500|", QStringLiteral(" 总距离：4 公里")},
        {"0|", QStringLiteral(" 总距离：0 米")},       {"12.5|1,2,3", QStringLiteral(" 总距离：0 米")},
        {"1501|", QStringLiteral(" 总距离：2 公里")},
    };
    for (const auto& [text, line] : cases) {
        const ElevationResult result = parseElevationText(text);
        ASSERT_TRUE(result.lengthText.has_value()) << text.toStdString();
        EXPECT_EQ(*result.lengthText, line) << text.toStdString();
    }
    // Without a '|' there is no length, so no length line.
    EXPECT_FALSE(parseElevationText("1,2,3").lengthText.has_value());
}

// Numbers are taken three at a time, and a leftover pair or single number is ignored. For example,
// 5 numbers give 1 sample, and "1234|" gives none. Text without a '|' is read entirely as numbers.
TEST(ElevationProfile, SamplesAreTriplesAndAnIncompleteTailIsDropped) {
    const std::vector<std::pair<QString, std::size_t>> cases = {
        {"", 0},
        {"1234|", 0},
        {"1234|39.9,116.4,50.5,39.8,116.5,60.25", 2},
        {"1234|39.9,116.4,50.5,39.8,116.5", 1},
        {"39.9,116.4,50.5,39.8", 1},
    };
    for (const auto& [text, count] : cases) {
        EXPECT_EQ(parseElevationText(text).samples.size(), count) << text.toStdString();
    }
    const ElevationResult result = parseElevationText("1234|39.9,116.4,50.5,39.8,116.5,60.25");
    // Samples are stored as floats, so 236 prints 39.9F as 39.900002. Each position is latitude
    // then longitude, separated by commas, with ';' between points.
    EXPECT_FLOAT_EQ(result.samples[1].lat, 39.8F);
    EXPECT_FLOAT_EQ(result.samples[1].lng, 116.5F);
    EXPECT_FLOAT_EQ(result.samples[1].elevation, 60.25F);
    EXPECT_EQ(elevationPositionsText(result.samples), "39.900002,116.400002;39.799999,116.500000");
}

TEST(ElevationProfile, CopyTextIsLatitudeFirst) {
    // 39.9 N 116.39 E encodes latitude first as "_~orFolkeU".
    EXPECT_EQ(elevationEncodedPolyline({{39.9F, 116.39F, 10.0F}}), "_~orFolkeU");
}

TEST(ElevationProfile, ExportsInTheChosenDatum) {
    // The sample's latitude and longitude are the GCJ-02 input; only the Wgs84 and Bd09 rows
    // convert them.
    const ElevationSample sample{39.908156F, 116.397486F, 43.5F};
    const LatLng gcj{static_cast<double>(sample.lat), static_cast<double>(sample.lng)};
    struct Row {
        Datum type;
        LatLng expected;
        QString suffix;
    };
    const Row rows[] = {
        {Datum::Wgs84, gcjToWgs(gcj), QStringLiteral("(GPS坐标)")},
        {Datum::Bd09, gcjToBd(gcj), QStringLiteral("(百度坐标)")},
        {Datum::Gcj02, gcj, QStringLiteral("(谷歌坐标)")},
    };
    for (const Row& row : rows) {
        // The sheet and the KML both print coordinates with six decimals.
        const QString lng = QString::asprintf("%.6f", row.expected.lng);
        const QString lat = QString::asprintf("%.6f", row.expected.lat);
        EXPECT_EQ(elevationSheetHeader(row.type),
                  (QStringList{"序号", "经度" + row.suffix, "纬度" + row.suffix, "高程(米)"}));
        // The zero-based index 4 appears as number 5, and the elevation is given two decimals.
        EXPECT_EQ(elevationSheetRow(sample, 4, row.type), (QStringList{"5", lng, lat, "43.50"}));
        // Every KML starts with a UTF-8 byte-order mark and uses CR LF line ends. The file name
        // given as the title is XML-escaped in <name>.
        const QByteArray kml = elevationKml({sample, sample}, row.type, "a<b>.kml");
        EXPECT_TRUE(kml.startsWith("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<kml "));
        EXPECT_TRUE(kml.endsWith("</Placemark>\r\n\t</Document>\r\n</kml>\r\n")) << kml.toStdString();
        EXPECT_TRUE(kml.contains("<name>a&lt;b&gt;.kml</name>\r\n"));
        // The line's coordinates, read back: longitude first, the elevation as altitude.
        QXmlStreamReader reader(kml.mid(3));
        QString coordinates;
        while (!reader.atEnd()) {
            if (reader.readNext() == QXmlStreamReader::StartElement &&
                reader.name() == QLatin1String("coordinates")) {
                coordinates = reader.readElementText();
            }
        }
        EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
        // One "lng,lat,elevation" triple per sample, separated by a space, in the chosen datum.
        EXPECT_EQ(coordinates, lng + "," + lat + ",43.50 " + lng + "," + lat + ",43.50");
    }
}

}  // namespace
}  // namespace korvane
