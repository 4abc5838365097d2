#pragma once

// The icons a marker can carry: the PNG files of the icon folder (the MapIconFilePath setting).
// A marker keeps its icon's file name and the icon's position in this listing.

#include <vector>

#include <QString>

namespace korvane {

struct MarkerIconData {
    QString name;      // the file name with its extension ("pin.png")
    QString fileName;  // the full path
};

// Every "*.png" file of `folder` (letter case of the extension ignored), in file-name order, so
// that an icon's position stays the same from run to run. A missing folder gives no icons.
std::vector<MarkerIconData> markerIconFiles(const QString& folder);

}  // namespace korvane
