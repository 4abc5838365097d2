#pragma once
// The JavaScript texts the program sends to the map page. Every text argument (names,
// addresses, titles from users or web services) is written as a JSON string value, so it
// can never become script code.
#include <optional>

#include <QJsonValue>
#include <QString>

#include "core/map_source.h"

namespace korvane::mapcommands {

// `value` (a string, number, object, ...) as a JavaScript expression: JSON, with the two line
// separators that old engines reject inside strings escaped too. The one way outside text is put
// into script code.
QString jsValue(const QJsonValue& value);
// A JavaScript string literal for `text`: jsValue of the text.
QString jsString(const QString& text);

QString fullView();
QString clearAllOverlays();
// `encodedPolyline` as encodePointsEx gives it: every backslash doubled.
QString showBoundary(const QString& encodedPolyline);
QString showCoordGrid();
QString hideCoordGrid();
QString showCurrentView();
// `value` is "lat,lng,zoom"; nullopt (nothing to send) when it is empty or not three numbers.
std::optional<QString> setCenterAndZoom(const QString& value);
QString addNewMarker(qint64 id, double lat, double lng, bool center, const QString& name,
                     const QString& address, const QString& telephone, const QString& tag);
QString addPOI(qint64 id, const QString& title, double lat, double lng, const QString& content,
               const QString& iconName, int minZoom, bool isTemp, bool center, bool labelVisible);
QString addMarker(double lat, double lng, int zoom, const QString& title);
// Puts the page's drawing tool in marker mode; the Baidu page names the mode and opens the tool.
QString drawMarkerMode(bool baiduMap);
QString trafficLayer(bool on);
QString offlineMode(bool on);
QString changeMapType(const QString& pageId);
// Switches the Baidu page to the Baidu map type `type` in place ("vpx.map.setMapType(...);"); the
// 3D view also names the city of `city3D` (an index into baidu3DCities()) and centres on it.
QString baiduMapType(MapType type, std::size_t city3D = 0);
QString addNavigationMarker(double lat, double lng, int satellites, double altitude, const QString& time,
                            const QString& label);
QString clearNavigationMarker();
QString deleteTempPOIMarkers();
QString deletePOIMarker(qint64 id);
QString deleteAllPOIMarkers();

}  // namespace korvane::mapcommands
