// The one KML writer: whatever a name, description or reference holds, the document reads back
// with the same texts (XML readers and GDAL's), and its layout is that of every KML file the
// program writes.

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include "io/kml_writer.h"

namespace korvane {
namespace {

// One placemark's texts as an XML reader returns them, with escapes resolved.
struct ReadPlacemark {
    QString name;
    QString description;
    QString styleUrl;
    QString geometry;  // the element holding the coordinates: Point, LineString or LinearRing
    QString coordinates;
};

// Each href is paired with the id of the Style element read most recently before it.
struct ReadDocument {
    std::vector<std::pair<QString, QString>> styles;  // id, href
    std::vector<ReadPlacemark> placemarks;
};

// Looks only at start elements. Style sets the current style id, and href adds a pair with it.
// Placemark opens a new entry, and the name, description, styleUrl and coordinates that follow
// fill the newest entry. parent holds the name of the previous start element, so at coordinates it
// names the geometry element that directly encloses them.
ReadDocument read(const QByteArray& bytes) {
    ReadDocument document;
    QXmlStreamReader xml(bytes);
    QString styleId;
    QString parent;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) {
            continue;
        }
        const QString name = xml.name().toString();
        if (name == "Style") {
            styleId = xml.attributes().value("id").toString();
        } else if (name == "href") {
            document.styles.emplace_back(styleId, xml.readElementText());
        } else if (name == "Placemark") {
            document.placemarks.emplace_back();
        } else if (name == "name") {
            document.placemarks.back().name = xml.readElementText();
        } else if (name == "description") {
            document.placemarks.back().description = xml.readElementText();
        } else if (name == "styleUrl") {
            document.placemarks.back().styleUrl = xml.readElementText();
        } else if (name == "coordinates") {
            document.placemarks.back().geometry = parent;
            // readElementText consumes the text up to the matching end element, so the next start
            // element read is the one after it.
            document.placemarks.back().coordinates = xml.readElementText();
        }
        // Updated after every start element, including those whose text was just read.
        parent = name;
    }
    // A non-fatal check, so a parse error still returns what was read so far.
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return document;
}

TEST(KmlWriter, EveryTextReadsBackAsWrittenWhateverItHolds) {
    struct Case {
        QString written;
        QString read;  // what an XML reader gives back
    };
    // Markup characters, CJK text and curly quotes, CDATA delimiters, an entity that must stay
    // literal text, mixed line ends normalised to "\n", control characters and U+FFFE dropped, and
    // a character outside the basic plane (a surrogate pair in QString).
    const Case cases[] = {
        {"A & B <c> \"d\" 'e'", "A & B <c> \"d\" 'e'"},
        {QStringLiteral("天安门广场 <北京> & “引号”"), QStringLiteral("天安门广场 <北京> & “引号”")},
        {"]]> ends no section <![CDATA[ x", "]]> ends no section <![CDATA[ x"},
        {"&amp; stays text", "&amp; stays text"},
        // Line ends read as "\n" in XML; characters XML cannot carry are left out.
        {"one\r\ntwo\rthree\nfour", "one\ntwo\nthree\nfour"},
        {QString("bell\x07 nul") + QChar(0) + "\ttab" + QChar(0xFFFE), "bell nul\ttab"},
        {QStringLiteral("𠀀 outside the basic plane"), QStringLiteral("𠀀 outside the basic plane")},
    };
    // Used in turn by i % 3, so the seven cases give Point, LineString, Polygon, Point and so on;
    // a Polygon reads back as LinearRing.
    const KmlGeometry geometries[] = {KmlGeometry::Point, KmlGeometry::LineString, KmlGeometry::Polygon};
    const QString geometryElements[] = {"Point", "LineString", "LinearRing"};

    KmlWriter writer;
    writer.beginDocument();
    // Case 0 is the style id and case 1 sits inside the href, so escaping is tested in an
    // attribute and in element text.
    writer.iconStyle(cases[0].written, "files/" + cases[1].written);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        KmlPlacemark placemark;
        placemark.name = cases[i].written;
        // Each description takes the next case and wraps around, so case 6 gets case 0's text and
        // every case appears in two different elements.
        placemark.description = cases[(i + 1) % std::size(cases)].written;
        placemark.styleUrl = "#" + cases[0].written;
        placemark.geometry = geometries[i % 3];
        // The first and last of the four points are equal, which closes the ring; a Point keeps
        // only the first.
        placemark.coordinates = {"116.397470,39.908823,0", "116.5,39.9,0", "116.4,40,0",
                                 "116.397470,39.908823,0"};
        if (placemark.geometry == KmlGeometry::Point) {
            placemark.coordinates = placemark.coordinates.mid(0, 1);
        }
        if (i == 1) {
            // The one line style is not read back; it only has to leave the document well formed
            // and in the CR LF layout.
            placemark.lineStyle = KmlLineStyle{"ff0000FF", 3, false};
        }
        writer.placemark(placemark);
    }
    const QByteArray bytes = writer.finish();

    // The default layout is a UTF-8 byte order mark, the XML declaration, the KML 2.2 namespace,
    // CR LF line ends and tabs for indentation.
    EXPECT_TRUE(
        bytes.startsWith("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                         "<kml xmlns=\"http://www.opengis.net/kml/2.2\">\r\n\t<Document>\r\n"))
        << bytes.left(120).toStdString();
    EXPECT_TRUE(bytes.endsWith("\t</Document>\r\n</kml>\r\n"));
    // Equal counts of "\n" and "\r\n" mean that no line ends with a bare LF.
    EXPECT_EQ(bytes.count("\n"), bytes.count("\r\n")) << "every line ends with CR LF";

    const ReadDocument document = read(bytes);
    ASSERT_EQ(document.styles.size(), 1u);
    EXPECT_EQ(document.styles[0], (std::pair<QString, QString>{cases[0].read, "files/" + cases[1].read}));
    ASSERT_EQ(document.placemarks.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const ReadPlacemark& placemark = document.placemarks[i];
        EXPECT_EQ(placemark.name, cases[i].read);
        EXPECT_EQ(placemark.description, cases[(i + 1) % std::size(cases)].read);
        EXPECT_EQ(placemark.styleUrl, "#" + cases[0].read);
        EXPECT_EQ(placemark.geometry, geometryElements[i % 3]);
        // Only the first point is compared, as Points carry one point and the other shapes four.
        EXPECT_TRUE(placemark.coordinates.startsWith("116.397470,39.908823,0"))
            << placemark.coordinates.toStdString();
    }

    // GDAL's KML reader finds every placemark.
    const QString ogrinfo = QStandardPaths::findExecutable("ogrinfo");
    // The GDAL check runs only when ogrinfo is found on the search path; otherwise it is skipped
    // without a failure.
    if (!ogrinfo.isEmpty()) {
        QTemporaryDir dir;
        QFile file(dir.filePath("names.kml"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        QProcess gdal;
        // Read-only access to all layers with a summary per layer, which includes the layer's
        // feature count.
        gdal.start(ogrinfo, {"-ro", "-al", "-so", file.fileName()});
        // Gives ogrinfo at most 60 seconds before the test fails.
        ASSERT_TRUE(gdal.waitForFinished(60000));
        const QString summary = QString::fromUtf8(gdal.readAllStandardOutput());
        EXPECT_TRUE(summary.contains(QString("Feature Count: %1").arg(std::size(cases))))
            << summary.toStdString() << gdal.readAllStandardError().toStdString();
    }
}

// Google Earth's own layout: the older namespace, a folder and ground overlays, four spaces a
// level; the extension namespaces when asked for.
TEST(KmlWriter, FolderOfGroundOverlaysAndTheExtensionNamespaces) {
    // No beginDocument here, so the Folder sits directly under kml, and each level is indented by
    // four spaces instead of a tab.
    KmlWriter overlays({.ns = kGoogleEarthKml20Namespace, .indent = 4});
    overlays.beginFolder("a<b");
    // The values are the name, href, north, south, east and west; the output below shows the
    // writer adding a rotation of 0 itself.
    overlays.groundOverlay({"Tile", "1/0/0.png", "85.05", "0", "0", "-180"});
    // finish closes the open Folder, and the folder name comes out escaped as "a&lt;b".
    EXPECT_EQ(overlays.finish(),
              "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
              "<kml xmlns=\"http://earth.google.com/kml/2.0\">\r\n"
              "    <Folder>\r\n"
              "        <name>a&lt;b</name>\r\n"
              "        <GroundOverlay>\r\n"
              "            <name>Tile</name>\r\n"
              "            <Icon>\r\n"
              "                <href>1/0/0.png</href>\r\n"
              "            </Icon>\r\n"
              "            <LatLonBox>\r\n"
              "                <north>85.05</north>\r\n"
              "                <south>0</south>\r\n"
              "                <east>0</east>\r\n"
              "                <west>-180</west>\r\n"
              "                <rotation>0</rotation>\r\n"
              "            </LatLonBox>\r\n"
              "        </GroundOverlay>\r\n"
              "    </Folder>\r\n"
              "</kml>\r\n");

    // Only the extension flag is set, so the default KML 2.2 namespace comes first, followed by
    // the gx, kml and atom namespaces.
    KmlWriter extended({.extensionNamespaces = true});
    const QByteArray bytes = extended.finish();
    EXPECT_TRUE(
        bytes.contains("<kml xmlns=\"http://www.opengis.net/kml/2.2\" "
                       "xmlns:gx=\"http://www.google.com/kml/ext/2.2\" "
                       "xmlns:kml=\"http://www.opengis.net/kml/2.2\" "
                       "xmlns:atom=\"http://www.w3.org/2005/Atom\""))
        << bytes.toStdString();
    // An empty document with the extra namespaces must still parse without error.
    QXmlStreamReader xml(bytes);
    while (!xml.atEnd()) {
        xml.readNext();
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
}

}  // namespace
}  // namespace korvane
