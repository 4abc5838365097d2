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

// The icon files that ship inside the program (the page's marker icons), for writers that must
// carry an icon where the user's icon folder is missing (the command line, a closed window).
// The file an icon of this name comes from: `folder`'s when it has it, else the shipped one;
// empty when neither has it or the name is not a plain file name.
QString markerIconSource(const QString& folder, const QString& iconName);
// The folder of the shipped marker icons (a resource folder: read with QDir and QFile).
QString shippedIconFolder();
// The program's one icon of POI results ("marker-icon.png"), shipped inside the program.
QString shippedPoiIconFile();

}  // namespace korvane
