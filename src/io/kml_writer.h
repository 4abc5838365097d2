#pragma once

// KML documents (Google Earth and every other KML reader) built element by element on Qt's XML
// writer: every name, description and reference is escaped by the XML writer, never by hand.
// The document is UTF-8 with a byte-order mark, one element per line, indented by level, lines
// ended by CR LF.

#include <memory>
#include <optional>
#include <vector>

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace korvane {

// The namespace of KML 2.2, and the older one Google Earth's own files use.
inline constexpr const char* kKml22Namespace = "http://www.opengis.net/kml/2.2";
inline constexpr const char* kGoogleEarthKml20Namespace = "http://earth.google.com/kml/2.0";

// The line (and fill) of a placemark's own style.
struct KmlLineStyle {
    QString color;       // "aabbggrr"
    int width = 1;       // pixels
    bool filled = true;  // false: a polygon is drawn as its outline only
};

enum class KmlGeometry { Point, LineString, Polygon };

struct KmlPlacemark {
    QString name;
    QString description;
    QString styleUrl;                       // "#id" of a shared style; none when empty
    std::optional<KmlLineStyle> lineStyle;  // the placemark's own style
    KmlGeometry geometry = KmlGeometry::Point;
    // "lng,lat[,alt]" tuples, written in the caller's precision; a polygon's outer ring.
    QStringList coordinates;
};

// An image laid on the ground inside the box of its four edges (degrees, as written).
struct KmlGroundOverlay {
    QString name;
    QString href;
    QString north;
    QString south;
    QString east;
    QString west;
};

struct KmlOptions {
    QString ns = QString::fromLatin1(kKml22Namespace);
    // Also declares the gx, kml and atom prefixes Google Earth writes.
    bool extensionNamespaces = false;
    int indent = -1;  // spaces per level; negative: one tab
};

class KmlWriter {
public:
    // Starts the document with its root element.
    explicit KmlWriter(const KmlOptions& options = {});
    ~KmlWriter();
    KmlWriter(const KmlWriter&) = delete;
    KmlWriter& operator=(const KmlWriter&) = delete;

    // <Document> and <Folder> (with its name) around what follows, up to their end.
    void beginDocument();
    void beginFolder(const QString& name);
    void end();

    // A shared style whose icon is the image `href`, for placemarks naming "#id".
    void iconStyle(const QString& id, const QString& href);
    void placemark(const KmlPlacemark& placemark);
    void groundOverlay(const KmlGroundOverlay& overlay);

    // The finished document: what is still open is closed. The writer takes nothing more.
    QByteArray finish();

private:
    void text(const char* element, const QString& value);

    QByteArray m_bytes;
    struct Xml;
    std::unique_ptr<Xml> m_xml;
};

}  // namespace korvane
