#pragma once

// The user's markers as a KMZ file for Google Earth and other KML viewers.

#include <vector>

#include <QString>

#include "places/marker.h"

namespace korvane {

// The KML text of the markers: one style block per marker (markers sharing an icon repeat the
// same block, named after the icon up to its first "."), then one placemark per marker, both in
// list order. Positions are written as stored, in the shortest text that reads back as the same
// number.
QString markersKml(const std::vector<Marker>& markers);

// Writes the markers as `target` (nothing for an empty list), with each marker's icon from
// `iconFolder` under files/ when it exists there. Throws IoError naming the file.
void exportMarkersKmz(const QString& target, const std::vector<Marker>& markers, const QString& iconFolder);

}  // namespace korvane
