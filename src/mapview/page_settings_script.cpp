/*
 * Turns the page's settings script, given as lines, into one that carries the user's current
 * settings. Each public rewrite builds an ordered list of rules, each a key text and a maker that
 * writes the replacement line, and hands the list with the lines to applyRules. applyRules
 * replaces a line with the output of the first rule whose key the line contains. Makers capture
 * the settings by reference and run only when a line matches, so settings are read during
 * applyRules. The Google and Baidu rewrites share the shape style and marker rules, and the style
 * sheet's marker colour is rewritten on its own.
 */
#include "mapview/page_settings_script.h"

#include <functional>
#include <utility>
#include <vector>

#include <QDir>

#include "config/settings.h"
#include "core/datum.h"

namespace korvane {
namespace {

using LineMaker = std::function<QString()>;
using Rule = std::pair<QString, LineMaker>;

// Writes a member assignment with a JavaScript boolean literal: ("vpx.offlineMode", true) gives
// "vpx.offlineMode = true;".
QString boolLine(const char* member, bool value) {
    return QStringLiteral("%1 = %2;").arg(QLatin1String(member), value ? "true" : "false");
}

// QString::number ignores the locale, so the decimal point is always ".": fixed(0.35, 2) gives
// "0.35", and fixed(0.5, 2) gives "0.50".
QString fixed(double value, int decimals) {
    return QString::number(value, 'f', decimals);
}

// Keys match as substrings anywhere in the line. For example, the Baidu key "vpx.DEFAULT_MAPTYPE"
// also takes a line that holds "vpx.DEFAULT_MAPTYPE_INDEX".
QStringList applyRules(const QStringList& lines, const std::vector<Rule>& rules) {
    QStringList out;
    out.reserve(lines.size());
    for (const QString& line : lines) {
        QString result = line;
        for (const auto& [key, make] : rules) {
            // The whole line is replaced, so its indentation and any trailing comment are lost: "
            // vpx.offlineMode = false; // x" with OfflineMode set becomes "vpx.offlineMode =
            // true;".
            if (line.contains(key)) {
                // A rule without a maker still ends the search. It leaves the line as it was and
                // shields it from every later rule.
                if (make)
                    result = make();
                break;
            }
        }
        // Unmatched lines pass through unchanged, so the output has as many lines as the input, in
        // the same order.
        out << result;
    }
    return out;
}

// The style rules both pages share.
void addShapeStyleRules(std::vector<Rule>& rules, const Settings& s) {
    rules.push_back({"strokeColor", [&s] {
                         return QStringLiteral("strokeColor: \"%1\",").arg(s.text("PolygonStrokeColor"));
                     }});
    rules.push_back({"fillColor",
                     [&s] { return QStringLiteral("fillColor : \"%1\",").arg(s.text("PolygonFillColor")); }});
    rules.push_back({"fillOpacity", [&s] {
                         // Opacities are stored as percentages: a PolygonFillOpacity of 35 gives
                         // "fillOpacity: 0.35,".
                         return "fillOpacity: " + fixed(s.intValue("PolygonFillOpacity") / 100.0, 2) + ",";
                     }});
    rules.push_back({"strokeWeight", [&s] {
                         return QStringLiteral("strokeWeight: %1,").arg(s.intValue("PolygonStrokeWeight"));
                     }});
    rules.push_back({"strokeOpacity", [&s] {
                         return "strokeOpacity:" + fixed(s.intValue("PolygonStrokeOpacity") / 100.0, 2) + ",";
                     }});
}

// The marker defaults; the Baidu page has no minimum-zoom line.
void addMarkerRules(std::vector<Rule>& rules, const Settings& s, bool withMinZoom) {
    rules.push_back({"vpx.defaultIconName",
                     [&s] { return "vpx.defaultIconName=\"" + s.text("DefaultIconName") + "\";"; }});
    // Without this rule, a minimum-zoom line in the Baidu page passes through as it is.
    if (withMinZoom) {
        rules.push_back({"vpx.markerMinZoom", [&s] {
                             return QStringLiteral("vpx.markerMinZoom=%1;").arg(s.intValue("MarkerMinZoom"));
                         }});
    }
    rules.push_back({"vpx.markerClustererMaxZoom", [&s] {
                         return QStringLiteral("vpx.markerClustererMaxZoom=%1;")
                             .arg(s.intValue("MarkerClustererMaxZoom"));
                     }});
    rules.push_back({"vpx.labelVisible", [&s] {
                         return QStringLiteral("vpx.labelVisible=%1;")
                             .arg(s.boolValue("MarkerLabelVisible") ? "true" : "false");
                     }});
}

QString tilePathLine(const Settings& s) {
    // The path is built in three steps: native separators, then a trailing separator, then
    // escaping for a JavaScript string literal. On Windows, "C:/tiles" becomes "C:\tiles\", which
    // is then written into the line as "C:\\tiles\\".
    QString folder = QDir::toNativeSeparators(s.text("OutPutDirectory"));
    if (!folder.endsWith(QDir::separator()))
        folder += QDir::separator();
    // Backslashes are doubled before quotes are escaped. In the other order, the backslash just
    // added before each quote would be doubled too.
    folder.replace("\\", "\\\\");
    folder.replace("\"", "\\\"");
    return "vpx.TILE_PATH = \"" + folder + "\";";
}

QString baiduMapTypeLine(MapType type, bool bigFont) {
    int index = ordinal(type) - 46;
    // Example: BaiduHybrid with bigFont false gives index 3. Since it is no later than Baidu3D,
    // the line is "vpx.DEFAULT_MAPTYPE_INDEX = 3;".
    switch (type) {
        case MapType::BaiduRoadMap:
            index = bigFont ? 1 : 0;
            break;
        case MapType::BaiduSatellite:
            index = 2;
            break;
        case MapType::BaiduHybrid:
            index = bigFont ? 4 : 3;
            break;
        case MapType::Baidu3D:
            index = 5;
            break;
        default:
            break;
    }
    // The later types have no semicolon after the number, as the page has always read it.
    const bool early = ordinal(type) <= ordinal(MapType::Baidu3D);
    return QStringLiteral("vpx.DEFAULT_MAPTYPE_INDEX = %1%2").arg(index).arg(early ? ";" : "");
}

}  // namespace

QStringList rewriteGooglePageSettings(const QStringList& lines, Settings& s) {
    // The makers read the settings through a captured reference. That reference stays valid
    // because the rules live only until applyRules returns.
    std::vector<Rule> rules = {
        {"vpx.showCopyright", [&s] { return boolLine("vpx.showCopyright", s.boolValue("ShowCopyright")); }},
        {"vpx.showResolutionMapScale",
         [&s] { return boolLine("vpx.showResolutionMapScale", s.boolValue("ShowResolutionMapScale")); }},
        {"vpx.offlineMode", [&s] { return boolLine("vpx.offlineMode", s.boolValue("OfflineMode")); }},
        {"vpx.showCoordGrid", [&s] { return boolLine("vpx.showCoordGrid", s.boolValue("ShowCoordGrid")); }},
        {"vpx.GOOGLE_M_VER", [&s] { return "vpx.GOOGLE_M_VER = \"" + s.text("GRoadMapTileVer") + "\";"; }},
        {"vpx.GOOGLE_H_VER", [&s] { return "vpx.GOOGLE_H_VER = \"" + s.text("GRoadMapTileVer") + "\";"; }},
        {"GOOGLE_S_VER", [&s] { return "vpx.GOOGLE_S_VER = \"" + s.text("GSatMapTileVer") + "\";"; }},
        {"bingMapsTilegeneration",
         [&s] { return "vpx.bingMapsTilegeneration = \"" + s.text("BingMapsTilegeneration") + "\";"; }},
        {"vpx.DEFAULT_MAPTYPE_INDEX",
         [&s] { return QStringLiteral("vpx.DEFAULT_MAPTYPE_INDEX = %1;").arg(s.intValue("MapTypeIndex")); }},
        {"vpx.DEFAULT_LATITUDE",
         [&s] { return "vpx.DEFAULT_LATITUDE = " + fixed(s.floatValue("Latitude"), 5) + ";"; }},
        {"vpx.DEFAULT_LONGITUDE",
         [&s] { return "vpx.DEFAULT_LONGITUDE = " + fixed(s.floatValue("Longitude"), 5) + ";"; }},
        {"vpx.DEFAULT_ZOOM",
         [&s] { return QStringLiteral("vpx.DEFAULT_ZOOM = %1; ").arg(s.intValue("ZoomLevel")); }},
        {"vpx.languageCode", [&s] { return "vpx.languageCode = \"" + s.text("MapLanguageCode") + "\";"; }},
        {"vpx.mapsever",
         [&s] {
             // A MapSeverIndex of 0 or below selects the China host, and 1 or above the
             // international one. The "{0}" pattern goes into the page unchanged, as in
             // "vpx.mapsever = \"mt{0}.google.cn\";".
             const char* host = s.intValue("MapSeverIndex") < 1 ? kGoogleChinaHost : kGoogleInternationalHost;
             return QStringLiteral("vpx.mapsever = \"%1\";").arg(QLatin1String(host));
         }},
        {"vpx.GOOGLE_HD_VER",
         [&s] {
             s.setText("BigFontMode", "false");
             return QStringLiteral("vpx.GOOGLE_HD_VER = \"\";");
         }},
        {"vpx.STYLE_PARAMS_URL",
         [&s] { return QStringLiteral("vpx.STYLE_PARAMS_URL = \"%1\"; ").arg(s.text("StyleParamsURL")); }},
        {"vpx.showAreaLabel", [&s] { return boolLine("vpx.showAreaLabel", s.boolValue("ShowAreaLabel")); }},
        {"vpx.TILE_PATH", [&s] { return tilePathLine(s); }},
    };
    // The shared rules come after the page-specific ones, so a line that holds both an earlier key
    // and a style or marker key gets the earlier rule.
    addShapeStyleRules(rules, s);
    addMarkerRules(rules, s, true);
    return applyRules(lines, rules);
}

QStringList rewriteBaiduPageSettings(const QStringList& lines, Settings& s, MapType type) {
    s.setText("BigFontMode", "false");
    // The start point and the map type line are computed once and captured by value, so they are
    // not read again for each matching line.
    const LatLng start = gcjToBd(s.floatValue("Latitude"), s.floatValue("Longitude"));
    const QString mapTypeLine = baiduMapTypeLine(type, s.boolValue("BigFontMode"));
    std::vector<Rule> rules = {
        {"vpx.showCopyright", [&s] { return boolLine("vpx.showCopyright", s.boolValue("ShowCopyright")); }},
        {"vpx.DEFAULT_LATITUDE", [start] { return "vpx.DEFAULT_LATITUDE = " + fixed(start.lat, 5) + ";"; }},
        {"vpx.DEFAULT_LONGITUDE", [start] { return "vpx.DEFAULT_LONGITUDE = " + fixed(start.lng, 5) + ";"; }},
        {"vpx.DEFAULT_ZOOM",
         [&s] { return QStringLiteral("vpx.DEFAULT_ZOOM = %1; ").arg(s.intValue("ZoomLevel")); }},
        {"vpx.DEFAULT_MAPTYPE", [mapTypeLine] { return mapTypeLine; }},
        {"vpx.showAreaLabel", [&s] { return boolLine("vpx.showAreaLabel", s.boolValue("ShowAreaLabel")); }},
        {"vpx.showResolutionMapScale",
         [&s] { return boolLine("vpx.showResolutionMapScale", s.boolValue("ShowResolutionMapScale")); }},
    };
    // The scaled drawing bar line keeps its text; matching it stops the later rules.
    rules.push_back({"vpx.scaledDrawingBar", nullptr});
    addShapeStyleRules(rules, s);
    // Each entry pairs a page member with the setting that supplies its value. Both point to
    // string literals, so capturing the pointers by value stays valid when the makers run.
    const std::pair<const char*, const char*> baiduVersions[] = {
        {"vpx.normalUDT", "BNormalUDT"},
        {"vpx.normalVer", "BNormalVer"},
        {"vpx.satelliteUDT", "BSatelliteUDT"},
        {"vpx.satelliteVer", "BSatelliteVer"},
        {"vpx.satelliteStreetUDT", "BSatelliteStreetUDT"},
        {"vpx.satelliteStreetVer", "BSatelliteStreetVer"},
    };
    for (const auto& [member, key] : baiduVersions) {
        // For example, ("vpx.normalVer", "BNormalVer") writes vpx.normalVer="<BNormalVer value>";
        // with no spaces around "=".
        rules.push_back({member, [&s, member, key] {
                             return QStringLiteral("%1=\"%2\";").arg(QLatin1String(member), s.text(key));
                         }});
    }
    addMarkerRules(rules, s, false);
    return applyRules(lines, rules);
}

QStringList rewriteLabeledMarkerColor(const QStringList& lines, const Settings& s) {
    QStringList out = lines;
    bool inBlock = false;
    for (QString& line : out) {
        // The block test comes before the colour test, so a "color:" on the "div.labeledMarker"
        // line itself is the one replaced.
        if (line.contains("div.labeledMarker"))
            inBlock = true;
        if (inBlock && line.contains("color:")) {
            line = "color:" + s.text("LabeledMarkerColor") + ";";
            // Only one line changes. Without any "div.labeledMarker" line, the copy comes back
            // unchanged.
            break;
        }
    }
    return out;
}

}  // namespace korvane
