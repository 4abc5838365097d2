#include "boundary/boundary_export.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <QFileInfo>
#include <QList>

#include "core/area.h"
#include "core/datum.h"
#include "io/atomic_file_writer.h"
#include "io/spreadsheet_writer.h"

namespace korvane {

namespace {

const QByteArray kBom("\xEF\xBB\xBF");

std::string format(const char* pattern, double a, double b) {
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, pattern, a, b);
    return buffer;
}

double numberOrZero(const QByteArray& field) {
    bool ok = false;
    const double value = field.trimmed().toDouble(&ok);
    return ok ? value : 0.0;
}

}  // namespace

LatLngList polygonRingOf(const std::string& area, CoordType type, int decimals) {
    const double scale = std::pow(10.0, decimals);
    LatLngList ring;
    for (const LatLng& gcj : strToArray(area)) {
        const LatLng p = convertForExport(gcj, type);
        const LatLng rounded{std::round(p.lat * scale) / scale, std::round(p.lng * scale) / scale};
        if (ring.empty() || !(ring.back() == rounded)) {
            ring.push_back(rounded);
        }
    }
    while (ring.size() > 1 && ring.front() == ring.back()) {
        ring.pop_back();
    }
    if (ring.size() < 3) {
        return {};
    }
    // Twice the signed area (longitude as x, latitude as y): negative for a clockwise ring.
    double twiceArea = 0;
    for (std::size_t i = 0; i < ring.size(); ++i) {
        const LatLng& a = ring[i];
        const LatLng& b = ring[(i + 1) % ring.size()];
        twiceArea += a.lng * b.lat - b.lng * a.lat;
    }
    if (twiceArea < 0) {
        std::reverse(ring.begin() + 1, ring.end());  // the first point stays first
    }
    ring.push_back(ring.front());
    return ring;
}

namespace {

// The points of a polygon ring in the text of a KML coordinates element.
QString kmlCoordinates(const LatLngList& ring) {
    QStringList points;
    for (const LatLng& p : ring) {
        points << QString::fromStdString(format("%.6f,%.6f", p.lng, p.lat));
    }
    return points.join(QLatin1Char(' '));
}

}  // namespace

const char* boundaryFormatExtension(BoundaryFormat format) {
    switch (format) {
        case BoundaryFormat::Spreadsheet:
            return "xlsx";
        case BoundaryFormat::Text:
            return "txt";
        case BoundaryFormat::Kml:
            return "kml";
        case BoundaryFormat::GeoJson:
            return "json";
    }
    return "txt";
}

std::optional<BoundaryFormat> boundaryFormatFromName(const QString& name) {
    const QString n = name.toLower();
    if (n == QLatin1String("xlsx") || n == QLatin1String("xls")) {
        return BoundaryFormat::Spreadsheet;
    }
    if (n == QLatin1String("txt")) {
        return BoundaryFormat::Text;
    }
    if (n == QLatin1String("kml")) {
        return BoundaryFormat::Kml;
    }
    if (n == QLatin1String("json") || n == QLatin1String("geojson")) {
        return BoundaryFormat::GeoJson;
    }
    return std::nullopt;
}

LatLng convertForExport(const LatLng& gcj, CoordType type) {
    switch (type) {
        case CoordType::Gps:
            return gcjToWgs(gcj);
        case CoordType::Baidu:
            return gcjToBd(gcj.lat, gcj.lng);
        case CoordType::Google:
            return gcj;
    }
    return gcj;
}

LatLngList listPointsOf(const std::string& area, CoordType type) {
    const QList<QByteArray> fields = QByteArray::fromStdString(area).split(',');
    LatLngList points;
    for (qsizetype i = 0; i + 1 < fields.size(); i += 2) {
        const double lng = numberOrZero(fields[i]);
        const double lat = numberOrZero(fields[i + 1]);
        if (lng == 0.0 || lat == 0.0) {
            continue;
        }
        points.push_back(convertForExport(LatLng{lat, lng}, type));
    }
    return points;
}

QByteArray boundaryTextList(const std::string& area, CoordType type) {
    QByteArray out = kBom;
    for (const LatLng& p : listPointsOf(area, type)) {
        out += format("%.6f,%.6f", p.lng, p.lat) + "\r\n";
    }
    return out;
}

QByteArray boundaryKml(const std::string& area, const QString& name, CoordType type) {
    const QString escapedName = name.toHtmlEscaped();
    const QStringList lines = {
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"),
        QStringLiteral(
            "<kml xmlns=\"http://www.opengis.net/kml/2.2\" xmlns:gx=\"http://www.google.com/kml/ext/2.2\" "
            "xmlns:kml=\"http://www.opengis.net/kml/2.2\" xmlns:atom=\"http://www.w3.org/2005/Atom\">"),
        QStringLiteral("<Document>"),
        QStringLiteral("\t<Placemark>"),
        QStringLiteral("\t<name>%1</name>").arg(escapedName),
        QStringLiteral("\t<description>创建者：Korvane</description>"),
        QStringLiteral("\t<Style><LineStyle><color>ff0000FF</color><width>3</width></LineStyle>"
                       "<PolyStyle><fill>0</fill></PolyStyle></Style>"),
        QStringLiteral("\t\t<Polygon>"),
        QStringLiteral("\t\t\t<outerBoundaryIs><LinearRing><coordinates>"),
        QStringLiteral("\t\t\t\t") + kmlCoordinates(polygonRingOf(area, type, 6)),
        QStringLiteral("\t\t\t</coordinates></LinearRing></outerBoundaryIs>"),
        QStringLiteral("\t\t</Polygon>"),
        QStringLiteral("\t</Placemark>"),
        QStringLiteral("</Document>"),
        QStringLiteral("</kml>"),
    };
    return kBom + (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8();
}

QByteArray boundaryGeoJson(const std::string& area, CoordType type) {
    const LatLngList ring = polygonRingOf(area, type, 5);
    if (ring.empty()) {
        return QByteArrayLiteral("{\"type\": \"Polygon\",\"coordinates\": []}\r\n");
    }
    std::string out = "{\"type\": \"Polygon\",\"coordinates\": [[";
    bool first = true;
    for (const LatLng& p : ring) {
        out += (first ? "" : ",") + format("[%.5f,%.5f]", p.lng, p.lat);
        first = false;
    }
    out += "]]}\r\n";
    return QByteArray::fromStdString(out);
}

void exportBoundary(const std::string& area, const QString& fileName, BoundaryFormat format, CoordType type) {
    switch (format) {
        case BoundaryFormat::Spreadsheet: {
            SpreadsheetWriter sheet(fileName);
            for (const LatLng& p : listPointsOf(area, type)) {
                // The same six decimals as the text list.
                sheet.addRow({std::round(p.lng * 1e6) / 1e6, std::round(p.lat * 1e6) / 1e6});
            }
            sheet.commit();
            return;
        }
        case BoundaryFormat::Text:
            writeFileAtomically(fileName, boundaryTextList(area, type));
            return;
        case BoundaryFormat::Kml:
            writeFileAtomically(fileName, boundaryKml(area, QFileInfo(fileName).fileName(), type));
            return;
        case BoundaryFormat::GeoJson:
            writeFileAtomically(fileName, boundaryGeoJson(area, type));
            return;
    }
}

}  // namespace korvane
