/*
 * Builds KML text into an in-memory byte buffer through a Qt XML stream writer. The constructor
 * opens the root element. Callers then open and close Document and Folder elements around
 * placemarks, ground overlays and icon styles, each written whole by one call. finish() closes
 * whatever is open and turns the buffer into the final bytes. Every text value passes through
 * xmlText first, and finish() depends on that when it changes line ends.
 */
#include "io/kml_writer.h"

#include <QXmlStreamWriter>

namespace korvane {
namespace {

// `value` as XML can carry it: the characters XML 1.0 does not allow (control characters, lone
// surrogates, U+FFFE and U+FFFF) are dropped, and line breaks become "\n" as every XML reader
// reads them anyway.
QString xmlText(const QString& value) {
    QString out;
    out.reserve(value.size());
    // Walks UTF-16 code units, so a character outside the Basic Multilingual Plane arrives as a
    // high and a low surrogate that must be kept together.
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        const char16_t u = c.unicode();
        // CR and CR LF both become one LF, so "a\r\nb\rc" gives "a\nb\nc"; no CR survives, which
        // keeps finish() from turning a CR LF into CR CR LF.
        if (u == u'\r') {
            out += u'\n';
            if (i + 1 < value.size() && value[i + 1] == u'\n') {
                ++i;
            }
        } else if (c.isHighSurrogate() && i + 1 < value.size() && value[i + 1].isLowSurrogate()) {
            out += c;
            out += value[++i];
        } else if (c.isSurrogate() || u == 0xFFFE || u == 0xFFFF || (u < 0x20 && u != u'\t' && u != u'\n')) {
            continue;
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

// The writer keeps a pointer to KmlWriter::m_bytes, which is declared before m_xml, so the buffer
// is built before the writer and destroyed after it.
struct KmlWriter::Xml {
    explicit Xml(QByteArray* bytes) : writer(bytes) {}
    QXmlStreamWriter writer;
};

KmlWriter::KmlWriter(const KmlOptions& options) : m_xml(std::make_unique<Xml>(&m_bytes)) {
    QXmlStreamWriter& xml = m_xml->writer;
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(options.indent);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("kml"));
    xml.writeDefaultNamespace(options.ns);
    if (options.extensionNamespaces) {
        xml.writeNamespace(QStringLiteral("http://www.google.com/kml/ext/2.2"), QStringLiteral("gx"));
        // A plain attribute binds the kml prefix to the same namespace URI as the default
        // declaration above.
        xml.writeAttribute(QStringLiteral("xmlns:kml"), options.ns);
        xml.writeNamespace(QStringLiteral("http://www.w3.org/2005/Atom"), QStringLiteral("atom"));
    }
}

KmlWriter::~KmlWriter() = default;

// Element names are ASCII literals, so only the value needs cleaning; the XML writer escapes what
// remains.
void KmlWriter::text(const char* element, const QString& value) {
    m_xml->writer.writeTextElement(QString::fromLatin1(element), xmlText(value));
}

void KmlWriter::beginDocument() {
    m_xml->writer.writeStartElement(QStringLiteral("Document"));
}

void KmlWriter::beginFolder(const QString& name) {
    m_xml->writer.writeStartElement(QStringLiteral("Folder"));
    text("name", name);
}

// Closes the innermost open element, so each beginDocument() and beginFolder() needs its own
// end(); finish() closes any left open.
void KmlWriter::end() {
    m_xml->writer.writeEndElement();
}

void KmlWriter::iconStyle(const QString& id, const QString& href) {
    QXmlStreamWriter& xml = m_xml->writer;
    xml.writeStartElement(QStringLiteral("Style"));
    xml.writeAttribute(QStringLiteral("id"), xmlText(id));
    xml.writeStartElement(QStringLiteral("IconStyle"));
    xml.writeStartElement(QStringLiteral("Icon"));
    text("href", href);
    // Closes Icon, IconStyle and Style, innermost first.
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndElement();
}

void KmlWriter::placemark(const KmlPlacemark& placemark) {
    QXmlStreamWriter& xml = m_xml->writer;
    xml.writeStartElement(QStringLiteral("Placemark"));
    // Name and description are written even when empty; only styleUrl is left out when empty.
    text("name", placemark.name);
    text("description", placemark.description);
    if (!placemark.styleUrl.isEmpty()) {
        text("styleUrl", placemark.styleUrl);
    }
    if (placemark.lineStyle) {
        xml.writeStartElement(QStringLiteral("Style"));
        xml.writeStartElement(QStringLiteral("LineStyle"));
        text("color", placemark.lineStyle->color);
        text("width", QString::number(placemark.lineStyle->width));
        xml.writeEndElement();
        // The fill flag is written only to turn fill off, so a filled style adds no PolyStyle.
        if (!placemark.lineStyle->filled) {
            xml.writeStartElement(QStringLiteral("PolyStyle"));
            text("fill", QStringLiteral("0"));
            xml.writeEndElement();
        }
        xml.writeEndElement();
    }
    // Tuples are joined by single blanks, so {"116.3,39.9", "116.4,40.0"} becomes "116.3,39.9
    // 116.4,40.0". The result is already cleaned, so it goes to writeTextElement directly.
    const QString coordinates = xmlText(placemark.coordinates.join(QLatin1Char(' ')));
    switch (placemark.geometry) {
        case KmlGeometry::Point:
            xml.writeStartElement(QStringLiteral("Point"));
            xml.writeTextElement(QStringLiteral("coordinates"), coordinates);
            xml.writeEndElement();
            break;
        case KmlGeometry::LineString:
            xml.writeStartElement(QStringLiteral("LineString"));
            xml.writeTextElement(QStringLiteral("coordinates"), coordinates);
            xml.writeEndElement();
            break;
        case KmlGeometry::Polygon:
            xml.writeStartElement(QStringLiteral("Polygon"));
            xml.writeStartElement(QStringLiteral("outerBoundaryIs"));
            xml.writeStartElement(QStringLiteral("LinearRing"));
            xml.writeTextElement(QStringLiteral("coordinates"), coordinates);
            xml.writeEndElement();
            xml.writeEndElement();
            xml.writeEndElement();
            break;
    }
    xml.writeEndElement();
}

void KmlWriter::groundOverlay(const KmlGroundOverlay& overlay) {
    QXmlStreamWriter& xml = m_xml->writer;
    xml.writeStartElement(QStringLiteral("GroundOverlay"));
    text("name", overlay.name);
    xml.writeStartElement(QStringLiteral("Icon"));
    text("href", overlay.href);
    xml.writeEndElement();
    xml.writeStartElement(QStringLiteral("LatLonBox"));
    text("north", overlay.north);
    text("south", overlay.south);
    text("east", overlay.east);
    text("west", overlay.west);
    // The box is always written unrotated, with the edges exactly as the caller's strings give
    // them.
    text("rotation", QStringLiteral("0"));
    xml.writeEndElement();
    xml.writeEndElement();
}

QByteArray KmlWriter::finish() {
    m_xml->writer.writeEndDocument();
    // The XML writer ends lines with LF; text holds no CR (see xmlText), so every LF becomes
    // CR LF, which XML readers read back as LF.
    QByteArray document("\xEF\xBB\xBF");
    // m_bytes holds the UTF-8 text without a byte-order mark, so the mark is put in front before
    // line ends are changed.
    document += m_bytes;
    document.replace("\n", "\r\n");
    return document;
}

}  // namespace korvane
