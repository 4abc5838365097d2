#include "download/map_style.h"

#include <map>

namespace korvane {

namespace {

StyleFeature leaf(const char* caption, const char* id, int number) {
    return {QString::fromUtf8(caption), QString::fromLatin1(id), number, {}};
}

bool isHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

}  // namespace

const std::vector<StyleFeature>& styleFeatureTree() {
    static const std::vector<StyleFeature> tree = {
        {QStringLiteral("信息点"),
         QStringLiteral("poi"),
         2,
         {leaf("旅游", "poi.attraction", 37), leaf("商业", "poi.business", 33),
          leaf("政府", "poi.government", 34), leaf("医院", "poi.medical", 36), leaf("公园", "poi.park", 40),
          leaf("教堂", "poi.place_of_worship", 38), leaf("学校", "poi.school", 35),
          leaf("运动", "poi.sports_complex", 39)}},
        {QStringLiteral("行政区"),
         QStringLiteral("administrative"),
         1,
         {leaf("国家名称", "administrative.country", 17), leaf("省级名称", "administrative.province", 18),
          leaf("市级及以下", "administrative.locality", 19)}},
        {QStringLiteral("风景区"),
         QStringLiteral("landscape"),
         5,
         {leaf("人造景", "landscape.man_made", 81), leaf("自然景", "landscape.natural", 82)}},
        {QStringLiteral("道路"),
         QStringLiteral("road"),
         3,
         {leaf("高速公路/国道", "road.highway", 49), leaf("城市主干道", "road.arterial", 50),
          leaf("普通公路/城市街道", "road.local", 51)}},
        {QStringLiteral("铁路"),
         QStringLiteral("transit"),
         4,
         {leaf("铁路", "transit.line", 65), leaf("火车站/机场", "transit.station", 66)}},
        {QStringLiteral("水域"), QStringLiteral("water"), 6, {}},
    };
    return tree;
}

int styleFeatureNumber(const QString& id) {
    static const std::map<QString, int> numbers = [] {
        std::map<QString, int> result;
        for (const StyleFeature& top : styleFeatureTree()) {
            result[top.id] = top.number;
            for (const StyleFeature& child : top.children) {
                result[child.id] = child.number;
            }
        }
        // Known to the servers, carried by no row of the tree.
        result[QStringLiteral("administrative.neighborhood")] = 20;
        result[QStringLiteral("administrative.land_parcel")] = 21;
        return result;
    }();
    const auto found = numbers.find(id);
    return found == numbers.end() ? 0 : found->second;
}

QString styleEntry(const QString& id, const QString& value) {
    const QString type = QStringLiteral("s.t:%1").arg(styleFeatureNumber(id));
    if (value.compare(kStyleHidden, Qt::CaseInsensitive) == 0) {
        return type;
    }
    if (value.compare(kStyleLabelsHidden, Qt::CaseInsensitive) == 0) {
        return type + QStringLiteral("|s.e:l.t");
    }
    return {};
}

QStringList styleEntries(const std::vector<StyleChoice>& choices) {
    QStringList result;
    for (const StyleChoice& top : choices) {
        if (const QString entry = styleEntry(top.id, top.value); !entry.isEmpty()) {
            result << entry;
        }
        if (top.value.compare(kStyleHidden, Qt::CaseInsensitive) == 0) {
            continue;
        }
        for (const StyleChoice& child : top.children) {
            if (const QString entry = styleEntry(child.id, child.value); !entry.isEmpty()) {
                result << entry;
            }
        }
    }
    return result;
}

QString percentEncodeStyle(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    QString result;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                                c == '-' || c == '.' || c == '_' || c == '~';
        const bool escape = c == '%' && i + 2 < bytes.size() && isHex(bytes[i + 1]) && isHex(bytes[i + 2]);
        if (unreserved || escape) {
            result += QLatin1Char(c);
        } else {
            result += QLatin1Char('%') + QString::number(static_cast<unsigned char>(c), 16)
                                             .rightJustified(2, QLatin1Char('0'))
                                             .toUpper();
        }
    }
    return result;
}

QString styleParamsText(const QStringList& entries) {
    QStringList withVisibility;
    for (const QString& entry : entries) {
        withVisibility << entry + QStringLiteral("|p.v:off");
    }
    return QStringLiteral("&apistyle=") + percentEncodeStyle(withVisibility.join(QLatin1Char(','))) +
           QStringLiteral("&style=") + percentEncodeStyle(QStringLiteral("47,37|smartmaps"));
}

const std::vector<StylePreset>& stylePresets() {
    static const std::vector<StylePreset> presets = {
        {QStringLiteral("缺省样式"), QString()},
        {QStringLiteral("无标签"), QStringLiteral("&apistyle=s.e:l|p.v:off&style=47,37|smartmaps")},
        {QStringLiteral("无信息点"), QStringLiteral("&apistyle=s.t:2|p.v:off&style=47,37|smartmaps")},
    };
    return presets;
}

}  // namespace korvane
