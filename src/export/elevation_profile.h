#pragma once

// The elevation profile's result text and what is made of it: the samples, the length line,
// the positions text, the encoded polyline and the KML line of the samples.

#include <optional>
#include <vector>

#include <QString>
#include <QStringList>

#include "core/datum.h"
#include "core/geo_types.h"

namespace korvane {

// One sample along the route: a position in GCJ-02 (the road map's datum) and its elevation.
struct ElevationSample {
    float lat = 0.0F;
    float lng = 0.0F;
    float elevation = 0.0F;  // metres
};

struct ElevationResult {
    // " 总距离：%d 米" up to 1000 m, else the kilometres rounded half to even with "公里";
    // nullopt when the text carried no length (the length line keeps its text then).
    std::optional<QString> lengthText;
    std::vector<ElevationSample> samples;
};

// Reads "L|lat,lng,ele,lat,lng,ele,...": L the length in whole metres (0 when not an integer);
// without "|" the whole text is samples. Consecutive triples become samples; an incomplete
// last triple is dropped, a field that is not a number counts as 0. Never throws.
ElevationResult parseElevationText(const QString& text);

// The length line for `metres`.
QString elevationLengthText(long long metres);

// "lat,lng;lat,lng;..." with six decimals, latitude first.
QString elevationPositionsText(const std::vector<ElevationSample>& samples);

// The encoded polyline of the positions text, latitude first in each pair.
QString elevationEncodedPolyline(const std::vector<ElevationSample>& samples);

// The sample's position (GCJ-02) in the export datum.
LatLng elevationExportPosition(const ElevationSample& sample, Datum datum);

// The KML document of the samples as a red line (longitude first, the elevation as altitude),
// named `fileName` (the file's name without its folder), as KmlWriter gives it.
QByteArray elevationKml(const std::vector<ElevationSample>& samples, Datum datum, const QString& fileName);

// The spreadsheet's header row: "序号", "经度" + suffix, "纬度" + suffix, "高程(米)".
QStringList elevationSheetHeader(Datum datum);
// The row of sample `index` (from 0): the number, longitude, latitude (6 decimals) and the
// elevation (2 decimals), all as text.
QStringList elevationSheetRow(const ElevationSample& sample, int index, Datum datum);

}  // namespace korvane
