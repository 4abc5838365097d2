#include "places/marker_kmz.h"

#include <charconv>

#include <QDir>

#include "places/kmz_file.h"

namespace korvane {
namespace {

QString shortest(double value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

QString styleId(const QString& iconName) {
    const qsizetype dot = iconName.indexOf('.');
    return dot < 0 ? iconName : iconName.left(dot);
}

QString styleBlock(const Marker& marker) {
    return QStringLiteral(
               "\t\t\t<Style "
               "id=\"%1\">\r\n\t\t\t<IconStyle>\r\n\t\t\t<Icon>\r\n\t\t\t<href>files/%2</href>\r\n"
               "\t\t\t</Icon>\r\n\t\t\t</IconStyle>\r\n\t\t\t</Style>")
        .arg(kmz::escaped(styleId(marker.iconName)), kmz::escaped(marker.iconName));
}

QString placemark(const Marker& marker) {
    return QStringLiteral(
               "\t\t<Placemark>\r\n\t\t\t<name>%1</name>\r\n\t\t\t<description>%2</description>\r\n"
               "\t\t\t<styleUrl>#%3</styleUrl>\r\n\t\t\t<Point>\r\n\t\t\t\t<coordinates>%4,%5,0</"
               "coordinates>\r\n"
               "\t\t\t</Point>\r\n\t\t</Placemark>")
        .arg(kmz::cdata(marker.name), kmz::cdata(marker.content), kmz::escaped(styleId(marker.iconName)),
             shortest(marker.lng), shortest(marker.lat));
}

}  // namespace

QString markersKml(const std::vector<Marker>& markers) {
    QStringList blocks;
    for (const Marker& marker : markers) {
        blocks << styleBlock(marker);
    }
    for (const Marker& marker : markers) {
        blocks << placemark(marker);
    }
    return kmz::document(blocks);
}

void exportMarkersKmz(const QString& target, const std::vector<Marker>& markers, const QString& iconFolder) {
    if (markers.empty()) {
        return;
    }
    std::vector<kmz::IconFile> icons;
    for (const Marker& marker : markers) {
        icons.push_back({marker.iconName, QDir(iconFolder).filePath(marker.iconName)});
    }
    kmz::write(target, markersKml(markers), icons);
}

}  // namespace korvane
