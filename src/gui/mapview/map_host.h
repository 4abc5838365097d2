#pragma once
// The page's way back to the program: one object published to the map page under the name
// "host". Each method is called by the page's host wrappers and raises the matching signal
// on the user-interface thread.
#include <QObject>
#include <QString>
#include <QVariant>

namespace korvane {

inline constexpr char kHostObjectName[] = "host";

class MapHost : public QObject {
    Q_OBJECT
public:
    explicit MapHost(QObject* parent = nullptr);

    // The last value the page reported through ExecJsReturnValueEvent.
    QString jsReturnValue() const { return m_jsReturnValue; }
    void setJsReturnValue(const QString& value) { m_jsReturnValue = value; }

    // Called by the page.
    Q_INVOKABLE void mapMousemoveEvent(double lat, double lng);
    Q_INVOKABLE void mapZoomChangedEvent(int zoom);
    Q_INVOKABLE void mapCenterChangedEvent(double lat, double lng);
    Q_INVOKABLE void plotLatlngsEvent(const QString& results);
    // The user removed the area shape with the clear button of its label.
    Q_INVOKABLE void areaClearedEvent();
    Q_INVOKABLE void mapBoundsChangedEvent(const QString& results);
    Q_INVOKABLE void mapMarkerClickEvent(const QVariant& id);
    Q_INVOKABLE void mapMarkerDblClickEvent(const QVariant& id);
    Q_INVOKABLE void markerCompletedEvent(const QVariant& id, double lat, double lng, const QString& name,
                                          const QString& content, const QString& iconName, int minZoom,
                                          bool isNew, bool labelVisible);
    Q_INVOKABLE void plotElevationEvent(const QString& results);
    Q_INVOKABLE void ExecJsReturnValueEvent(const QVariant& results);

signals:
    void mapMouseMoved(double lat, double lng);
    void mapZoomChanged(int zoom);
    void mapCenterChanged(double lat, double lng);
    void latlngsPlotted(const QString& results);
    void areaCleared();
    void mapBoundsChanged(const QString& results);
    void markerClicked(const QString& id);
    void markerDoubleClicked(const QString& id);
    void markerCompleted(const QString& id, double lat, double lng, const QString& name,
                         const QString& content, const QString& iconName, int minZoom, bool isNew,
                         bool labelVisible);
    void elevationPlotted(const QString& results);
    void jsReturnValueReported(const QString& results);

private:
    QString m_jsReturnValue;
};

// A value from the page as text: whole numbers without a fraction or exponent.
QString pageValueText(const QVariant& value);

}  // namespace korvane
