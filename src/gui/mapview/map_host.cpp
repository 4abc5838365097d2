/*
 * Relays calls from the map page to Qt signals. Each Event method re-emits its arguments unchanged
 * as the matching signal. Marker ids and script results are the exception: they first pass through
 * pageValueText, so listeners always get text. ExecJsReturnValueEvent also keeps its result in
 * m_jsReturnValue before emitting.
 */
#include "gui/mapview/map_host.h"

#include <cmath>

namespace korvane {

QString pageValueText(const QVariant& value) {
    if (value.typeId() == QMetaType::Double) {
        const double number = value.toDouble();
        // Page numbers arrive as double. A finite whole value inside the bound is printed as an
        // integer, e.g. 12345678.0 gives "12345678". Values such as 2.5, NaN and the infinities
        // fall through to toString.
        if (std::isfinite(number) && number == std::floor(number) && std::fabs(number) < 9.0e15) {
            return QString::number(static_cast<qint64>(number));
        }
    }
    return value.toString();
}

MapHost::MapHost(QObject* parent) : QObject(parent) {}

void MapHost::mapMousemoveEvent(double lat, double lng) {
    emit mapMouseMoved(lat, lng);
}
void MapHost::mapZoomChangedEvent(int zoom) {
    emit mapZoomChanged(zoom);
}
void MapHost::mapCenterChangedEvent(double lat, double lng) {
    emit mapCenterChanged(lat, lng);
}
void MapHost::plotLatlngsEvent(const QString& results) {
    emit latlngsPlotted(results);
}
void MapHost::areaClearedEvent() {
    emit areaCleared();
}
void MapHost::mapBoundsChangedEvent(const QString& results) {
    emit mapBoundsChanged(results);
}
void MapHost::mapMarkerClickEvent(const QVariant& id) {
    emit markerClicked(pageValueText(id));
}
void MapHost::mapMarkerDblClickEvent(const QVariant& id) {
    emit markerDoubleClicked(pageValueText(id));
}

void MapHost::markerCompletedEvent(const QVariant& id, double lat, double lng, const QString& name,
                                   const QString& content, const QString& iconName, int minZoom, bool isNew,
                                   bool labelVisible) {
    emit markerCompleted(pageValueText(id), lat, lng, name, content, iconName, minZoom, isNew, labelVisible);
}

void MapHost::plotElevationEvent(const QString& results) {
    emit elevationPlotted(results);
}

void MapHost::ExecJsReturnValueEvent(const QVariant& results) {
    // The value is stored before the emit, so a slot that reads jsReturnValue() already sees the
    // new value.
    m_jsReturnValue = pageValueText(results);
    emit jsReturnValueReported(m_jsReturnValue);
}

}  // namespace korvane
