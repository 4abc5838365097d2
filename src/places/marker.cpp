#include "places/marker.h"

#include <cmath>

namespace korvane {

std::optional<MarkerProblem> markerProblem(const Marker& marker) {
    if (marker.name.trimmed().isEmpty()) {
        return MarkerProblem{MarkerField::Name, QStringLiteral("标注名称不能为空！")};
    }
    if (marker.name.size() > kMarkerNameLength) {
        return MarkerProblem{MarkerField::Name,
                             QStringLiteral("标记名称超过 %1 个字符。").arg(kMarkerNameLength)};
    }
    // 0 is what an unparsable coordinate edit reads as, so it is refused like the editor does.
    if (!std::isfinite(marker.lat) || !std::isfinite(marker.lng) || marker.lat == 0.0 || marker.lng == 0.0 ||
        std::abs(marker.lat) > 90.0 || std::abs(marker.lng) > 180.0) {
        return MarkerProblem{MarkerField::Position, QStringLiteral("经纬度有误。")};
    }
    if (marker.content.size() > kMarkerContentLength) {
        return MarkerProblem{MarkerField::Content,
                             QStringLiteral("备注超过 %1 个字符。").arg(kMarkerContentLength)};
    }
    if (marker.iconName.size() > kMarkerIconNameLength) {
        return MarkerProblem{MarkerField::Icon,
                             QStringLiteral("图标名称超过 %1 个字符。").arg(kMarkerIconNameLength)};
    }
    // The icon name is joined to the icon folder and into the KMZ: it must stay a plain name.
    if (marker.iconName.contains('/') || marker.iconName.contains('\\') || marker.iconName == ".." ||
        marker.iconName == ".") {
        return MarkerProblem{MarkerField::Icon,
                             QStringLiteral("图标名称“%1”不是文件名。").arg(marker.iconName)};
    }
    if (marker.minZoom < 0 || marker.minZoom > kMarkerMaxMinZoom) {
        return MarkerProblem{
            MarkerField::MinZoom,
            QStringLiteral("可见级别 %1 不在 0 到 %2 之间。").arg(marker.minZoom).arg(kMarkerMaxMinZoom)};
    }
    return std::nullopt;
}

std::int64_t markerClockId(const QDateTime& localTime) {
    constexpr std::int64_t kScale = 10'000'000'000LL;
    constexpr std::int64_t kMsecsPerDay = 86'400'000LL;
    const std::int64_t days = QDate(1899, 12, 30).daysTo(localTime.date());
    const std::int64_t msecs = localTime.time().msecsSinceStartOfDay();
    // Whole milliseconds times 10^10 stay below 2^63, so the fraction is exact before truncation.
    return days * kScale + msecs * kScale / kMsecsPerDay;
}

QString markerPositionKey(double lat, double lng) {
    return QString::asprintf("%.6f%.6f", lat, lng);
}

}  // namespace korvane
