#pragma once

// The user's markers as a KMZ file for Google Earth and other KML viewers, and the placemarks
// of such a file (or of a KML file) read back as markers.

#include <vector>

#include <QByteArray>
#include <QSet>
#include <QString>

#include "places/marker.h"

namespace korvane {

class MarkerStore;

// The KML document of the markers: one style block per marker whose icon is in `iconsCarried`
// (markers sharing an icon repeat the same block, named after the icon up to its first "."),
// then one placemark per marker, both in list order; a marker whose icon is not carried refers
// to no style. Positions are written as stored, with at most 15 significant digits.
QByteArray markersKml(const std::vector<Marker>& markers, const QSet<QString>& iconsCarried);

// Writes the markers as `target` (nothing for an empty list) with each marker's icon under
// files/: from `iconFolder` when it is there, else the icon of that name shipped with the
// program; a marker whose icon is in neither refers to no icon. Throws IoError naming the file.
void exportMarkersKmz(const QString& target, const std::vector<Marker>& markers, const QString& iconFolder);

// What placemarks become when they are read as markers.
struct MarkerImportDefaults {
    // A placemark's icon is kept when this folder (or, when it holds no icon at all, the program's
    // shipped icons) has an icon of its name.
    QString iconFolder;
    QString defaultIconName;  // else the marker gets this icon
    int defaultImageIndex = 0;
    int minZoom = 0;
};

struct KmlMarkers {
    std::vector<Marker> markers;  // without ids, in document order
    int skipped = 0;              // placemarks without a usable position
};

// The point placemarks of a KML text as markers: the name (cut to the marker's width; a
// placemark without one is named "标记 N"), the description as remark (cut likewise), the
// position of its Point ("lng,lat[,alt]", taken as stored: no datum is converted) and, when its
// style (shared by "#id" or its own) names an icon file the icon folder has, that icon. Names
// that repeat, letter case ignored, get " (2)", " (3)", … Throws MarkerStoreError for text that
// is not KML.
KmlMarkers readMarkersKml(const QByteArray& kml, const MarkerImportDefaults& defaults);

// Replaces the store's markers with those of a file: a ".kmz" (its first ".kml" entry) or
// ".kml" file read as readMarkersKml does, any other name as a ".marker" exchange file. All or
// nothing: a file that cannot be read changes nothing. Returns the placemarks skipped.
// Throws MarkerStoreError naming the file, MarkerError naming a marker the store refuses.
int importMarkerFile(MarkerStore& store, const QString& fileName, const MarkerImportDefaults& defaults);

}  // namespace korvane
