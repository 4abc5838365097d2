#pragma once
// The floating "GPS定位" panel of the main window: the receiver's port settings, start and stop,
// and the fixes it reads followed on the map by the navigation marker.
#include <functional>
#include <memory>

#include <QFrame>

#include "core/map_source.h"
#include "gps/gps_fix_filter.h"
#include "gps/gpx_waypoint.h"

class QAction;
class QLabel;
class QPushButton;

namespace korvane {

class GpsReceiver;
class MapView;
class Settings;
class UserPrompts;

class GpsPanel : public QFrame {
    Q_OBJECT
public:
    using MapTypeSource = std::function<MapType()>;

    // `toggle` (checkable) shows and hides the panel; `currentMap` tells the map shown now.
    // `settings`, `prompts` and `map` must outlive the panel. `clock`: the current local time
    // (the system clock when empty).
    GpsPanel(Settings& settings, UserPrompts& prompts, MapView* map, QAction* toggle,
             MapTypeSource currentMap, QWidget* parent, GpsFixFilter::Clock clock = {});
    ~GpsPanel() override;

    // "设置": edits the port settings in their dialog.
    void editSettings();
    // "开始" and "停止".
    void start();
    void stop();
    // A fix of the receiver: drawn when the filter lets it through.
    void showFix(const GpxWaypoint& wpt);

    GpsReceiver* receiver() const { return m_receiver.get(); }
    QLabel* statusLabel() const { return m_status; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placeOverMap();
    void setStatus(const QString& text);

    Settings& m_settings;
    UserPrompts& m_prompts;
    MapView* m_map;
    QAction* m_toggle;
    MapTypeSource m_currentMap;
    GpsFixFilter m_filter;
    std::unique_ptr<GpsReceiver> m_receiver;
    QLabel* m_close = nullptr;
    QLabel* m_status = nullptr;
    QPushButton* m_settingsButton = nullptr;
    QPushButton* m_startButton = nullptr;
    QPushButton* m_stopButton = nullptr;
};

}  // namespace korvane
