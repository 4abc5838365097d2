/*
 * Turns an area's GCJ-02 coordinate text into export files in a chosen datum. Points take one of
 * two paths. listPointsOf parses pairs leniently and does no rounding; it feeds the spreadsheet
 * and the text list. polygonRingOf parses with strToArray, rounds, drops repeats, orients the ring
 * and closes it; it feeds KML and GeoJSON. exportBoundary picks the path by format and writes the
 * result.
 */
#include "boundary/boundary_export.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <QFileInfo>
#include <QList>

#include "core/area.h"
#include "core/datum.h"
#include "io/atomic_file_writer.h"
#include "io/kml_writer.h"
#include "io/spreadsheet_writer.h"

namespace korvane {

namespace {

const QByteArray kBom("\xEF\xBB\xBF");

std::string format(const char* pattern, double a, double b) {
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, pattern, a, b);
    return buffer;
}

// Surrounding whitespace is ignored; text that is not a number reads as 0.
double numberOrZero(const QByteArray& field) {
    bool ok = false;
    const double value = field.trimmed().toDouble(&ok);
    return ok ? value : 0.0;
}

}  // namespace

LatLngList polygonRingOf(const std::string& area, Datum datum, int decimals) {
    // With 5 decimals the scale is 100000: a longitude of 116.123456 becomes round(11612345.6) /
    // 100000 = 116.12346.
    const double scale = std::pow(10.0, decimals);
    LatLngList ring;
    for (const LatLng& gcj : strToArray(area)) {
        const LatLng p = convertDatum(gcj, Datum::Gcj02, datum);
        const LatLng rounded{std::round(p.lat * scale) / scale, std::round(p.lng * scale) / scale};
        // Only a point equal to the one before it is dropped, compared after rounding, so points
        // that differ only past `decimals` merge.
        if (ring.empty() || !(ring.back() == rounded)) {
            ring.push_back(rounded);
        }
    }
    // Trailing points equal to the first are dropped, so an already closed input is not closed a
    // second time.
    while (ring.size() > 1 && ring.front() == ring.back()) {
        ring.pop_back();
    }
    if (ring.size() < 3) {
        return {};
    }
    // Twice the signed area (longitude as x, latitude as y): negative for a clockwise ring.
    double twiceArea = 0;
    // This is the shoelace sum. The square (0,0), (1,0), (1,1), (0,1), taken as (lng, lat) in that
    // order, gives +2, which is counterclockwise.
    for (std::size_t i = 0; i < ring.size(); ++i) {
        const LatLng& a = ring[i];
        const LatLng& b = ring[(i + 1) % ring.size()];
        twiceArea += a.lng * b.lat - b.lng * a.lat;
    }
    if (twiceArea < 0) {
        std::reverse(ring.begin() + 1, ring.end());  // the first point stays first
    }
    // The ring is closed only after orientation, so the closing point is always the first point.
    ring.push_back(ring.front());
    return ring;
}

namespace {

// The points of a ring as the tuples of KML coordinates.
QStringList kmlCoordinates(const LatLngList& ring) {
    QStringList points;
    for (const LatLng& p : ring) {
        points << QString::fromStdString(format("%.6f,%.6f", p.lng, p.lat));
    }
    return points;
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
    // Reached only for a value outside the enumerators.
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

LatLngList listPointsOf(const std::string& area, Datum datum) {
    const QList<QByteArray> fields = QByteArray::fromStdString(area).split(',');
    LatLngList points;
    // The `i + 1` bound drops a trailing single field.
    for (qsizetype i = 0; i + 1 < fields.size(); i += 2) {
        const double lng = numberOrZero(fields[i]);
        const double lat = numberOrZero(fields[i + 1]);
        // A pair is skipped when either value is exactly 0, so a pair that failed to parse never
        // becomes a point.
        if (lng == 0.0 || lat == 0.0) {
            continue;
        }
        points.push_back(convertDatum(LatLng{lat, lng}, Datum::Gcj02, datum));
    }
    return points;
}

QByteArray boundaryTextList(const std::string& area, Datum datum) {
    QByteArray out = kBom;
    for (const LatLng& p : listPointsOf(area, datum)) {
        // Each line goes through the two-number `format` helper with longitude first; the CRLF is
        // appended before the line joins the byte array.
        out += format("%.6f,%.6f", p.lng, p.lat) + "\r\n";
    }
    return out;
}

QByteArray boundaryKml(const std::string& area, const QString& name, Datum datum) {
    KmlWriter kml({.extensionNamespaces = true});
    kml.beginDocument();
    KmlPlacemark outline;
    outline.name = name;
    outline.description = QStringLiteral("创建者：Korvane");
    // The outline is three wide, and `false` is the unfilled polygon.
    outline.lineStyle = KmlLineStyle{QStringLiteral("ff0000FF"), 3, false};
    outline.geometry = KmlGeometry::Polygon;
    outline.coordinates = kmlCoordinates(polygonRingOf(area, datum, 6));
    kml.placemark(outline);
    return kml.finish();
}

QByteArray boundaryGeoJson(const std::string& area, Datum datum) {
    const LatLngList ring = polygonRingOf(area, datum, 5);
    if (ring.empty()) {
        // Even an area without a ring gives valid JSON.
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

void exportBoundary(const std::string& area, const QString& fileName, BoundaryFormat format, Datum datum) {
    switch (format) {
        case BoundaryFormat::Spreadsheet: {
            // Longitude and latitude as numbers, with the same six decimals as the text list.
            std::vector<QStringList> rows;
            for (const LatLng& p : listPointsOf(area, datum)) {
                rows.push_back({QString::asprintf("%.6f", p.lng), QString::asprintf("%.6f", p.lat)});
            }
            writeSpreadsheet(fileName, rows, {.numberColumns = {0, 1}});
            return;
        }
        case BoundaryFormat::Text:
            writeFileAtomically(fileName, boundaryTextList(area, datum));
            return;
        case BoundaryFormat::Kml:
            // The placemark is named after the file name, extension included.
            writeFileAtomically(fileName, boundaryKml(area, QFileInfo(fileName).fileName(), datum));
            return;
        case BoundaryFormat::GeoJson:
            writeFileAtomically(fileName, boundaryGeoJson(area, datum));
            return;
    }
}

}  // namespace korvane
