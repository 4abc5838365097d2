#pragma once

// Exporting an area's outline: a spreadsheet or text list of its points, a KML line or a
// GeoJSON polygon, in the coordinate system the user chooses. The area's coordinates are
// GCJ-02 (the datum of the boundary store and of the map pages' areas).

#include <optional>
#include <string>

#include <QByteArray>
#include <QString>

#include "core/geo_types.h"
#include "core/image_type.h"

namespace korvane {

// In the order of the export dialog's filters.
enum class BoundaryFormat { Spreadsheet, Text, Kml, GeoJson };

// The file name extension of a format: "xlsx", "txt", "kml", "json".
const char* boundaryFormatExtension(BoundaryFormat format);
// "xlsx"/"xls", "txt", "kml", "json"/"geojson", case-insensitive; none for anything else.
std::optional<BoundaryFormat> boundaryFormatFromName(const QString& name);

// A GCJ-02 position in the chosen system (Gps: WGS-84, Baidu: BD-09, Google: unchanged).
LatLng convertForExport(const LatLng& gcj, CoordType type);

// The points of the list exports: the area text split at ",", taken in pairs (longitude,
// latitude); a field that is not a number reads as 0, a trailing single field is ignored and a
// pair with a 0 in it is skipped. Converted for `type`.
LatLngList listPointsOf(const std::string& area, CoordType type);

// The text list: one "%.6f,%.6f" line (longitude, latitude) per point, UTF-8 with a byte-order
// mark and CRLF line ends.
QByteArray boundaryTextList(const std::string& area, CoordType type);
// The KML file: a LineString of the area's points (a rectangle gives its four corners),
// named `name`; UTF-8 with a byte-order mark and CRLF line ends.
QByteArray boundaryKml(const std::string& area, const QString& name, CoordType type);
// The GeoJSON file: one MultiPolygon line followed by CRLF, UTF-8 without a byte-order mark.
QByteArray boundaryGeoJson(const std::string& area, CoordType type);

// Writes the area's outline to `fileName` in `format`, atomically. Throws FileWriteError
// naming the file when it cannot be written.
void exportBoundary(const std::string& area, const QString& fileName, BoundaryFormat format, CoordType type);

}  // namespace korvane
