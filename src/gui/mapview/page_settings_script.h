#pragma once
// What the map page is handed when it loads: the user's settings as the page's vpx members and
// the user's sources.json host overrides, together one JSON object that the page reads as
// window.vpxConfig. Setting text only ever reaches the page as JSON data.
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include "core/geo_types.h"
#include "core/map_source.h"
#include "services/service_hosts.h"

namespace korvane {

class Settings;

// Tile host patterns of the Google map types; "{0}" is the server digit.
inline constexpr char kGoogleChinaHost[] = "mt{0}.google.cn";
inline constexpr char kGoogleInternationalHost[] = "mts{0}.google.com";

// The vpx members of the page for map types outside the Baidu family. Sets BigFontMode to false,
// as the page never uses the doubled tiles. Throws what Settings throws for a missing key.
QJsonObject googlePageSettings(Settings& settings);

// The vpx members of the Baidu page for `type`. Sets BigFontMode to false first; the start
// point, stored in GCJ-02, is given in BD-09.
QJsonObject baiduPageSettings(Settings& settings, MapType type);

// The view centre to keep (settings Latitude and Longitude, in GCJ-02 like every start point) for
// a centre the page of `shown` reports: the Baidu page reports BD-09. Kept unconverted, a Baidu
// centre would be converted again at the next start and the map would move on every switch.
LatLng viewCentreToStore(MapType shown, double lat, double lng);

// The page's source overrides: {"ordinal", "host", "https", "overlayHost"} for every page map
// type whose host, scheme or overlay host differs from the built-in catalogue; the Baidu page's
// types when `baidu` is set.
QJsonArray pageSourceOverrides(const SourceTemplates& templates, bool baidu = false);

// The hosts of the Baidu page's HD road and HD label tiles (sources.json "services" entries
// "baiduRoadImage" and "baiduLabelImage"): {"<name>": {"host", "https"}}.
QJsonObject baiduPageHosts(const ServiceHosts& hosts);

// {"settings": <the page's settings for `type`>, "sources": pageSourceOverrides(templates)}; the
// Baidu page's settings carry baiduPageHosts(hosts) as "pageHosts".
QJsonObject pageConfig(Settings& settings, MapType type, const SourceTemplates& templates,
                       const ServiceHosts& hosts = ServiceHosts());

// The script run before the page's own scripts: "window.vpxConfig = <JSON>;".
QString pageConfigScript(const QJsonObject& config);

}  // namespace korvane
