/*
 * Builds the JSON description of the map catalogue for the map page. It holds a constants object,
 * the page map type count, and one object per source from mapSources(), in that sequence's order.
 * Strings from the string_view table are decoded as UTF-8, and folder paths lose their leading and
 * trailing slashes. The ArcGIS prefix is cut from the ArcGIS_Community source's path.
 * catalogueJson serializes the whole object as indented text.
 */
#include "core/catalogue_json.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace korvane {
namespace {

QString text(std::string_view value) {
    return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
}

// "/a/b/" becomes "a/b", and a folder made only of slashes becomes empty.
QString trimmedFolder(std::string_view folder) {
    QString out = text(folder);
    while (out.startsWith('/')) {
        out.remove(0, 1);
    }
    while (out.endsWith('/')) {
        out.chop(1);
    }
    return out;
}

// The ArcGIS China online services share one prefix: the host and the path up to the service.
QString arcgisUrl() {
    const MapSource& source = mapSource(MapType::ArcGIS_Community);
    const std::string_view path = source.pathTemplate;
    constexpr std::string_view kServices = "/ArcGIS/rest/services/";
    // Keeps the path through the end of the marker, so the result ends in "/ArcGIS/rest/services/"
    // after the scheme and host.
    const std::size_t end = path.find(kServices) + kServices.size();
    return QString(source.https ? "https://" : "http://") + text(source.host) + text(path.substr(0, end));
}

}  // namespace

QJsonObject sourceJson(const MapSource& source) {
    // A source without a page overlay folder falls back to its overlayFolder.
    const std::string_view pageOverlay =
        source.pageOverlayFolder.empty() ? source.overlayFolder : source.pageOverlayFolder;
    return QJsonObject{
        {"ordinal", ordinal(source.type)},
        {"enumerator", text(source.enumerator)},
        {"id", text(source.pageId)},
        {"constant", text(source.pageConstant)},
        {"name", text(source.displayName)},
        {"folder", trimmedFolder(source.tileFolder)},
        {"overlayFolder", trimmedFolder(pageOverlay)},
        {"extension", text(imageExtension(source.pageTileType))},
        {"minZoom", source.pageMinZoom},
        {"maxZoom", source.pageMaxZoom},
        {"host", text(source.host)},
        {"https", source.https},
        {"overlayHost", text(source.overlayHost)},
        {"variant", text(source.variant)},
        {"copyright", text(source.credit)},
    };
}

QJsonObject catalogueJsonObject() {
    QJsonArray schemes;
    // Each scheme name becomes a string in the array stored under the NOKIA_TOKES constant.
    for (std::string_view scheme : nokiaSchemes()) {
        schemes.append(text(scheme));
    }
    QJsonArray sources;
    for (const MapSource& source : mapSources()) {
        sources.append(sourceJson(source));
    }
    return QJsonObject{
        {"constants", QJsonObject{{"NOKIA_TOKES", schemes},
                                  {"STYLEMAP_NOLABEL", text(kGoogleNoLabelStyle)},
                                  {"ARCGIS_URL", arcgisUrl()}}},
        {"pageMapTypeCount", kPageMapTypeCount},
        {"sources", sources},
    };
}

QByteArray catalogueJson() {
    // Indented formatting is applied to the whole object built above.
    return QJsonDocument(catalogueJsonObject()).toJson(QJsonDocument::Indented);
}

}  // namespace korvane
