#pragma once

// Exporting an area's outline: a spreadsheet or text list of its points, a KML or GeoJSON
// polygon (usable as a cut line), in the coordinate system the user chooses. The area's coordinates are
// GCJ-02 (the datum of the boundary store and of the map pages' areas).

#include <optional>
#include <string>

#include <QByteArray>
#include <QString>

#include "core/datum.h"
#include "core/geo_types.h"

namespace korvane {

// In the order of the export dialog's filters.
enum class BoundaryFormat { Spreadsheet, Text, Kml, GeoJson };

// The file name extension of a format: "xlsx", "txt", "kml", "json".
const char* boundaryFormatExtension(BoundaryFormat format);
// "xlsx"/"xls", "txt", "kml", "json"/"geojson", case-insensitive; none for anything else.
std::optional<BoundaryFormat> boundaryFormatFromName(const QString& name);

// The points of the list exports: the area text split at ",", taken in pairs (longitude,
// latitude); a field that is not a number reads as 0, a trailing single field is ignored and a
// pair with a 0 in it is skipped. Converted to `datum`.
LatLngList listPointsOf(const std::string& area, Datum datum);

// The ring of the polygon exports: the points of the area (a rectangle gives its four corners)
// converted to `datum` and rounded to `decimals`, without repeated points, counterclockwise
// (longitude as x; a clockwise ring is turned round its first point) and closed, its last
// point repeating the first. Empty when fewer than three distinct points are left.
LatLngList polygonRingOf(const std::string& area, Datum datum, int decimals);

// The text list: one "%.6f,%.6f" line (longitude, latitude) per point, UTF-8 with a byte-order
// mark and CRLF line ends.
QByteArray boundaryTextList(const std::string& area, Datum datum);
// The KML file: a Placemark named `name` holding a Polygon of the area's ring (six decimals),
// drawn as a red outline without fill; UTF-8 with a byte-order mark and CRLF line ends.
QByteArray boundaryKml(const std::string& area, const QString& name, Datum datum);
// The GeoJSON file: one Polygon of the area's ring (five decimals) on one line followed by
// CRLF, UTF-8 without a byte-order mark; a Polygon without rings when there is no ring.
QByteArray boundaryGeoJson(const std::string& area, Datum datum);

// Writes the area's outline to `fileName` in `format`, atomically. Throws FileWriteError
// naming the file when it cannot be written.
void exportBoundary(const std::string& area, const QString& fileName, BoundaryFormat format, Datum datum);

}  // namespace korvane
