/*
 * Lists the PNG icons a folder offers and resolves an icon name to a file, trying the user's
 * folder before the icons built into the program as Qt resources (":/" paths). The listing is
 * sorted by name with letter case ignored, and a marker's imageIndex points into that order.
 */
#include "places/marker_icons.h"

#include <QDir>
#include <QFileInfo>

namespace korvane {

std::vector<MarkerIconData> markerIconFiles(const QString& folder) {
    std::vector<MarkerIconData> icons;
    if (folder.isEmpty()) {
        return icons;
    }
    const QDir dir(folder);
    const QFileInfoList files = dir.entryInfoList({QStringLiteral("*.png")}, QDir::Files | QDir::Readable,
                                                  QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& file : files) {
        icons.push_back({file.fileName(), file.absoluteFilePath()});
    }
    return icons;
}

QString markerIconSource(const QString& folder, const QString& iconName) {
    // This is the same plain-name test the marker checks apply, so a name cannot reach outside
    // either folder.
    if (iconName.isEmpty() || iconName == "." || iconName == ".." || iconName.contains('/') ||
        iconName.contains('\\')) {
        return {};
    }
    if (!folder.isEmpty()) {
        const QString own = QDir(folder).filePath(iconName);
        if (QFileInfo(own).isFile()) {
            return own;
        }
    }
    const QString shipped = QDir(shippedIconFolder()).filePath(iconName);
    return QFileInfo(shipped).isFile() ? shipped : QString();
}

QString shippedIconFolder() {
    return QStringLiteral(":/markericons/icons");
}

QString shippedPoiIconFile() {
    return QStringLiteral(":/markericons/markers2/marker-icon.png");
}

}  // namespace korvane
