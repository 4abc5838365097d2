#include "places/marker_icons.h"

#include <QDir>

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

}  // namespace korvane
