/*
 * Formats status-bar texts and default task names from plain values, and keeps no state of its
 * own.
 */
#include "gui/shell/window_texts.h"

#include <cmath>

namespace korvane {

QString zoomStatusText(int zoom, bool baidu) {
    const double factor = std::ldexp(1.0, zoom);
    // Baidu's resolution halves with each level from 1 at 18, so zoom 16 gives 2^2 = 4.0; other
    // maps divide 156543.0339 by 2^zoom, so zoom 1 gives 78271.5.
    const double resolution = baidu ? std::ldexp(1.0, 18 - zoom) : 156543.0339 / factor;
    const double scale = (baidu ? 990780472.44 : 591658710.909131) / factor;
    return QStringLiteral("地图级别:%1 比例尺:1/%2 分辨率:%3米/像素 ")
        .arg(zoom)
        .arg(static_cast<qint64>(scale))
        .arg(QString::number(resolution, 'f', 1));
}

QString defaultTaskName(MapType type, const QString& lastRegion, const QDateTime& now) {
    const std::string_view display = mapSource(type).displayName;
    QString name = QString::fromUtf8(display.data(), static_cast<qsizetype>(display.size()));
    // Only the text up to the first dot is cut; a name with no dot stays whole.
    const qsizetype dot = name.indexOf('.');
    if (dot >= 0)
        name = name.mid(dot + 1);
    return lastRegion + name + now.toString("MMddHHmm");
}

QString stoppedStatusText(qint64 succeeded, qint64 failed, qint64 total) {
    return QStringLiteral("下载已停止：成功 %1 张，失败 %2 张，共 %3 张")
        .arg(succeeded)
        .arg(failed)
        .arg(total);
}

}  // namespace korvane
