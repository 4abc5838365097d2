/*
 * Builds the script texts for the map page. Most are fixed calls. The rest put in numbers with a
 * set count of decimals and pass every outside text through jsValue, which serialises it with Qt's
 * JSON writer. addPOI first flattens its title and content to one line, and baiduMapType picks a
 * page constant or the catalogue's text for a map type.
 */
#include "gui/mapview/map_commands.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>

#include "core/vocabulary.h"

namespace korvane::mapcommands {
namespace {

QString boolText(bool value) {
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

QString number(double value, int decimals) {
    return QString::number(value, 'f', decimals);
}

// CRLF is replaced first so that it becomes one space, not two.
QString singleLine(QString text) {
    text.replace("\r\n", " ");
    text.replace('\r', ' ');
    text.replace('\n', ' ');
    return text;
}

}  // namespace

QString jsValue(const QJsonValue& value) {
    // Qt writes a JSON document only around an array or an object: the value goes into an array
    // of one and the brackets are taken off again.
    QString json = QString::fromUtf8(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact));
    // E.g. the text a"b is written as ["a\"b"] and becomes "a\"b" once the first and last
    // characters are cut.
    json = json.mid(1, json.size() - 2);
    // Escaped after serialising, so the script text never holds these two separators raw.
    json.replace(QChar(0x2028), "\\u2028");
    json.replace(QChar(0x2029), "\\u2029");
    return json;
}

QString jsString(const QString& text) {
    return jsValue(text);
}

QString fullView() {
    return QStringLiteral("fullView();");
}
QString clearAllOverlays() {
    return QStringLiteral("clearAllOverlays();");
}
QString showBoundary(const QString& encodedPolyline) {
    QString plain = encodedPolyline;
    // Undoes the doubling first so that jsString escapes each backslash once: a\\b becomes a\b,
    // which is written as "a\\b".
    plain.replace("\\\\", "\\");
    return QStringLiteral("showBoundary(%1)").arg(jsString(plain));
}
QString showCoordGrid() {
    return QStringLiteral("addCoordGrid();");
}
QString hideCoordGrid() {
    return QStringLiteral("removeCoordGrid();");
}
QString showCurrentView() {
    return QStringLiteral("showCurrentView();");
}

std::optional<QString> setCenterAndZoom(const QString& value) {
    const QStringList parts = value.split(',');
    // Anything but exactly three comma-separated parts, e.g. "1,2", gives no command.
    if (value.trimmed().isEmpty() || parts.size() != 3)
        return std::nullopt;
    bool latOk = false;
    bool lngOk = false;
    bool zoomOk = false;
    const double lat = parts[0].trimmed().toDouble(&latOk);
    const double lng = parts[1].trimmed().toDouble(&lngOk);
    const int zoom = parts[2].trimmed().toInt(&zoomOk);
    // A part that is not a number, such as the abc in "30,abc,5", also gives nullopt.
    if (!latOk || !lngOk || !zoomOk)
        return std::nullopt;
    // Latitude and longitude are written with up to 17 significant digits, so the page gets the
    // parsed double without rounding.
    return QStringLiteral("setCenterAndZoom(%1,%2,%3)")
        .arg(QString::number(lat, 'g', 17), QString::number(lng, 'g', 17))
        .arg(zoom);
}

QString addNewMarker(qint64 id, double lat, double lng, bool center, const QString& name,
                     const QString& address, const QString& telephone, const QString& tag) {
    // Coordinates go in with 6 decimals and the four texts as JSON strings, in one arg call.
    return QStringLiteral("addNewMarker(%1,%2,%3,%4,%5,%6,%7,%8);")
        .arg(id)
        .arg(number(lat, 6), number(lng, 6), boolText(center), jsString(name), jsString(address),
             jsString(telephone), jsString(tag));
}

QString addPOI(qint64 id, const QString& title, double lat, double lng, const QString& content,
               const QString& iconName, int minZoom, bool isTemp, bool center, bool labelVisible) {
    // Title and content are flattened to one line before quoting; %1 is the id, %2 to %6 the texts
    // and coordinates, %7 the zoom and %8 to %10 the flags.
    return QStringLiteral("addPOI(%1,%2,%3,%4,%5,%6,%7,%8,%9,%10);")
        .arg(id)
        .arg(jsString(singleLine(title)), number(lat, 6), number(lng, 6), jsString(singleLine(content)),
             jsString(iconName))
        .arg(minZoom)
        .arg(boolText(isTemp), boolText(center), boolText(labelVisible));
}

QString addMarker(double lat, double lng, int zoom, const QString& title) {
    // Coordinates get 8 decimals here, against 6 in the marker and POI calls.
    return QStringLiteral("addMarker(%1,%2,%3,%4);")
        .arg(number(lat, 8), number(lng, 8))
        .arg(zoom)
        .arg(jsString(title));
}

QString drawMarkerMode(bool baiduMap) {
    if (baiduMap)
        return QStringLiteral(
            "vpx.drawingManager.setDrawingMode(BMAP_DRAWING_MARKER);vpx.drawingManager.open();");
    return QStringLiteral("vpx.drawingManager.setDrawingMode(google.maps.drawing.OverlayType.MARKER);");
}
QString trafficLayer(bool on) {
    return on ? QStringLiteral("addTrafficTileLayer();") : QStringLiteral("removeTrafficTileLayer();");
}
QString offlineMode(bool on) {
    return on ? QStringLiteral("setOfflineMode();") : QStringLiteral("setOnlineMode();");
}
QString changeMapType(const QString& pageId) {
    return QStringLiteral("changeMapType(%1);").arg(jsString(pageId));
}

QString baiduMapType(MapType type, std::size_t city3D) {
    const auto text = [](std::string_view view) {
        return QString::fromUtf8(view.data(), static_cast<qsizetype>(view.size()));
    };
    QString constant;
    switch (type) {
        case MapType::BaiduRoadMap:
            constant = QStringLiteral("BMAP_NORMAL_MAP");
            break;
        case MapType::BaiduSatellite:
            constant = QStringLiteral("BMAP_SATELLITE_MAP");
            break;
        case MapType::BaiduHybrid:
            constant = QStringLiteral("BMAP_HYBRID_MAP");
            break;
        case MapType::Baidu3D: {
            const auto& cities = baidu3DCities();
            // An index beyond the city list, e.g. 99, picks the first city instead.
            const Baidu3DCity& city = cities[city3D < cities.size() ? city3D : 0];
            // The city name is quoted, but the centre text goes into the call unquoted, as the
            // arguments of setCenterAndZoom.
            return QStringLiteral(
                       "vpx.map.setMapType(BMAP_PERSPECTIVE_MAP);vpx.map.setCurrentCity(%1);"
                       "setCenterAndZoom(%2);")
                .arg(jsString(text(city.name)), text(city.centre));
        }
        default:
            // The styled maps are named on the page as in the catalogue.
            constant = text(mapSource(type).pageId);
            break;
    }
    return QStringLiteral("vpx.map.setMapType(%1);").arg(constant);
}

QString addNavigationMarker(double lat, double lng, int satellites, double altitude, const QString& time,
                            const QString& label) {
    // Altitude goes in with 2 decimals, and the time and the label as JSON strings.
    return QStringLiteral("addNavigationMarker(%1,%2,%3,%4,%5,%6);")
        .arg(number(lat, 8), number(lng, 8))
        .arg(satellites)
        .arg(number(altitude, 2), jsString(time), jsString(label));
}
QString clearNavigationMarker() {
    return QStringLiteral("clearNavigationMarker()");
}
QString deleteTempPOIMarkers() {
    return QStringLiteral("deleteTempPOIMarkers();");
}
QString deletePOIMarker(qint64 id) {
    return QStringLiteral("deletePOIMarker(%1);").arg(id);
}
QString deleteAllPOIMarkers() {
    return QStringLiteral("deleteAllPOIMarkers();");
}

}  // namespace korvane::mapcommands
