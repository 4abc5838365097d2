/*
 * Builds the JSON object the map page reads as window.vpxConfig. googlePageSettings or
 * baiduPageSettings turn settings into the page's members, and pageSourceOverrides adds only the
 * sources that differ from the built-in catalogue. pageConfig joins the two, and pageConfigScript
 * wraps the result as one assignment statement. Both settings builders write BigFontMode, so they
 * take Settings non-const.
 */
#include "gui/mapview/page_settings_script.h"

#include <QDir>
#include <QJsonArray>

#include "config/settings.h"
#include "core/datum.h"
#include "gui/mapview/map_commands.h"

namespace korvane {
namespace {

// Numbers the page shows as they were always written: coordinates with 5 decimals, opacities
// with 2.
double rounded(double value, int decimals) {
    // Rounds through fixed-point text, e.g. 0.456 with 2 decimals gives "0.46" and then 0.46.
    return QString::number(value, 'f', decimals).toDouble();
}

QJsonObject shapeStyle(const Settings& s) {
    // Opacities are stored as percentages, e.g. 45 becomes 0.45.
    return QJsonObject{
        {"strokeColor", s.text("PolygonStrokeColor")},
        {"fillColor", s.text("PolygonFillColor")},
        {"fillOpacity", rounded(s.intValue("PolygonFillOpacity") / 100.0, 2)},
        {"strokeWeight", s.intValue("PolygonStrokeWeight")},
        {"strokeOpacity", rounded(s.intValue("PolygonStrokeOpacity") / 100.0, 2)},
    };
}

void addMarkerDefaults(QJsonObject& out, const Settings& s, bool withMinZoom) {
    out.insert("defaultIconName", s.text("DefaultIconName"));
    // Only the Google page gets markerMinZoom.
    if (withMinZoom) {
        out.insert("markerMinZoom", s.intValue("MarkerMinZoom"));
    }
    out.insert("markerClustererMaxZoom", s.intValue("MarkerClustererMaxZoom"));
    out.insert("labelVisible", s.boolValue("MarkerLabelVisible"));
    out.insert("labeledMarkerColor", s.text("LabeledMarkerColor"));
}

QString tilePath(const Settings& s) {
    // Converts to native separators and ensures one trailing separator, e.g. C:/tiles on Windows
    // becomes C:\tiles\; an existing trailing separator is not doubled.
    QString folder = QDir::toNativeSeparators(s.text("OutPutDirectory"));
    if (!folder.endsWith(QDir::separator())) {
        folder += QDir::separator();
    }
    return folder;
}

int baiduMapTypeIndex(MapType type, bool bigFont) {
    // Road and hybrid have a second index for big-font tiles. Any other type maps to its ordinal
    // minus 46.
    switch (type) {
        case MapType::BaiduRoadMap:
            return bigFont ? 1 : 0;
        case MapType::BaiduSatellite:
            return 2;
        case MapType::BaiduHybrid:
            return bigFont ? 4 : 3;
        case MapType::Baidu3D:
            return 5;
        default:
            return ordinal(type) - 46;
    }
}

// The provider keys the page's tile addresses carry; never written into the page's files.
QJsonObject serviceKeys(const Settings& s) {
    QJsonObject keys;
    // Each key's text is read through SettingKey::named and kept as given, even when empty.
    for (const char* key : {"AppleVendorKey", "NokiaAppId", "NokiaToken", "TiandituKey"}) {
        keys.insert(key, s.text(SettingKey::named(key)));
    }
    return keys;
}

}  // namespace

QJsonObject googlePageSettings(Settings& s) {
    // Written before anything is read, so the stored setting is false whenever this page is built.
    s.setText("BigFontMode", "false");
    // mapsever picks the China host for a MapSeverIndex of 0 or less, and the international host
    // otherwise.
    QJsonObject out{
        {"showCopyright", s.boolValue("ShowCopyright")},
        {"showResolutionMapScale", s.boolValue("ShowResolutionMapScale")},
        {"offlineMode", s.boolValue("OfflineMode")},
        {"showCoordGrid", s.boolValue("ShowCoordGrid")},
        {"GOOGLE_M_VER", s.text("GRoadMapTileVer")},
        {"GOOGLE_H_VER", s.text("GRoadMapTileVer")},
        {"GOOGLE_S_VER", s.text("GSatMapTileVer")},
        {"bingMapsTilegeneration", s.text("BingMapsTilegeneration")},
        {"DEFAULT_MAPTYPE_INDEX", s.intValue("MapTypeIndex")},
        {"DEFAULT_LATITUDE", rounded(s.floatValue("Latitude"), 5)},
        {"DEFAULT_LONGITUDE", rounded(s.floatValue("Longitude"), 5)},
        {"DEFAULT_ZOOM", s.intValue("ZoomLevel")},
        {"languageCode", s.text("MapLanguageCode")},
        {"mapsever", s.intValue("MapSeverIndex") < 1 ? kGoogleChinaHost : kGoogleInternationalHost},
        {"GOOGLE_HD_VER", ""},
        {"STYLE_PARAMS_URL", s.text("StyleParamsURL")},
        {"showAreaLabel", s.boolValue("ShowAreaLabel")},
        {"TILE_PATH", tilePath(s)},
        {"polyOptions", shapeStyle(s)},
        {"serviceKeys", serviceKeys(s)},
    };
    addMarkerDefaults(out, s, true);
    return out;
}

QJsonObject baiduPageSettings(Settings& s, MapType type) {
    // Because BigFontMode is false here, DEFAULT_MAPTYPE_INDEX uses the plain variants, e.g.
    // BaiduRoadMap gives 0 and BaiduHybrid gives 3.
    s.setText("BigFontMode", "false");
    // The stored start point is in GCJ-02, but the Baidu page takes BD-09, so it is converted
    // before rounding to 5 decimals.
    const LatLng start = gcjToBd(s.floatValue("Latitude"), s.floatValue("Longitude"));
    QJsonObject out{
        {"showCopyright", s.boolValue("ShowCopyright")},
        {"DEFAULT_LATITUDE", rounded(start.lat, 5)},
        {"DEFAULT_LONGITUDE", rounded(start.lng, 5)},
        {"DEFAULT_ZOOM", s.intValue("ZoomLevel")},
        {"DEFAULT_MAPTYPE_INDEX", baiduMapTypeIndex(type, s.boolValue("BigFontMode"))},
        {"showAreaLabel", s.boolValue("ShowAreaLabel")},
        {"showResolutionMapScale", s.boolValue("ShowResolutionMapScale")},
        {"styleOptions", shapeStyle(s)},
        {"normalUDT", s.text("BNormalUDT")},
        {"normalVer", s.text("BNormalVer")},
        {"satelliteUDT", s.text("BSatelliteUDT")},
        {"satelliteVer", s.text("BSatelliteVer")},
        {"satelliteStreetUDT", s.text("BSatelliteStreetUDT")},
        {"satelliteStreetVer", s.text("BSatelliteStreetVer")},
    };
    addMarkerDefaults(out, s, false);
    return out;
}

LatLng viewCentreToStore(MapType shown, double lat, double lng) {
    // Only Baidu centres are converted back; others are stored as reported.
    return isBaiduMap(shown) ? bdToGcj(lat, lng) : LatLng{lat, lng};
}

QJsonArray pageSourceOverrides(const SourceTemplates& templates, bool baidu) {
    const SourceTemplates builtIn = builtInSourceTemplates();
    QJsonArray out;
    // The Baidu page covers ordinals BaiduRoadMap through Baiduhardedge inclusive, and the other
    // page covers 0 to kPageMapTypeCount - 1. Both templates and the built-in catalogue are
    // indexed by ordinal, so both must reach that far.
    const int first = baidu ? ordinal(MapType::BaiduRoadMap) : 0;
    const int end = baidu ? ordinal(MapType::Baiduhardedge) + 1 : kPageMapTypeCount;
    for (int i = first; i < end; ++i) {
        const SourceTemplate& now = templates[static_cast<std::size_t>(i)];
        const SourceTemplate& was = builtIn[static_cast<std::size_t>(i)];
        // A type whose host, https flag and overlay host all match the built-in entry is left out,
        // so unchanged sources give an empty array.
        if (now.host == was.host && now.https == was.https && now.overlayHost == was.overlayHost) {
            continue;
        }
        out.append(QJsonObject{{"ordinal", i},
                               {"host", QString::fromStdString(now.host)},
                               {"https", now.https},
                               {"overlayHost", QString::fromStdString(now.overlayHost)}});
    }
    return out;
}

QJsonObject baiduPageHosts(const ServiceHosts& hosts) {
    QJsonObject out;
    for (const WebService service : {WebService::BaiduRoadImage, WebService::BaiduLabelImage}) {
        const ServiceHost& host = hosts.host(service);
        // Keyed by the service's name, with one entry each for the road and label image hosts.
        out.insert(ServiceHosts::serviceName(service),
                   QJsonObject{{"host", QString::fromStdString(host.host)}, {"https", host.https}});
    }
    return out;
}

QJsonObject pageConfig(Settings& settings, MapType type, const SourceTemplates& templates,
                       const ServiceHosts& hosts) {
    QJsonObject pageSettings;
    // Only the Baidu settings carry pageHosts. The sources range follows the same map-type family.
    if (isBaiduMap(type)) {
        pageSettings = baiduPageSettings(settings, type);
        pageSettings.insert("pageHosts", baiduPageHosts(hosts));
    } else {
        pageSettings = googlePageSettings(settings);
    }
    return QJsonObject{
        {"settings", pageSettings},
        {"sources", pageSourceOverrides(templates, isBaiduMap(type))},
    };
}

QString pageConfigScript(const QJsonObject& config) {
    // jsValue turns the object into script text, so settings text reaches the page as JSON data
    // within a single statement.
    return "window.vpxConfig = " + mapcommands::jsValue(config) + ";";
}

}  // namespace korvane
