#pragma once
// Texts the main window computes for the status bar and the task list.
#include <QDateTime>
#include <QString>

#include "core/map_source.h"

namespace korvane {

// "地图级别:%d 比例尺:1/%d 分辨率:%.1f米/像素 " for a zoom level of a Baidu or other map.
QString zoomStatusText(int zoom, bool baidu);
// The default task name for an area received now: the map's display name without its
// prefix up to the first ".", the local time as MMddHHmm, the last region name in front.
QString defaultTaskName(MapType type, const QString& lastRegion, const QDateTime& now);
// The status bar after the user stopped a download: the tiles done so far out of the total.
QString stoppedStatusText(qint64 succeeded, qint64 failed, qint64 total);

}  // namespace korvane
