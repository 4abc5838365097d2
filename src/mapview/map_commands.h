#pragma once
// The JavaScript texts the program sends to the map page. Every text argument (names,
// addresses, titles from users or web services) is written as a JSON string value, so it
// can never become script code.
#include <optional>

#include <QString>

namespace korvane::mapcommands {

// A JavaScript string literal for `text` (JSON, with the line separators escaped too).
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
QString addNavigationMarker(double lat, double lng, int satellites, double altitude, const QString& time,
                            const QString& label);
QString clearNavigationMarker();
QString deleteTempPOIMarkers();
QString deletePOIMarker(qint64 id);
QString deleteAllPOIMarkers();

}  // namespace korvane::mapcommands
