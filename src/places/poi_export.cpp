#include "places/poi_export.h"

#include <array>

#include <QFileInfo>

#include "core/datum.h"
#include "core/error.h"
#include "io/spreadsheet_writer.h"
#include "places/kmz_file.h"
#include "places/marker_icons.h"

namespace korvane {
namespace {

constexpr const char* kPoiStyle =
    "\t\t\t<Style "
    "id=\"icon-1073\">\r\n\t\t\t<IconStyle>\r\n\t\t\t<Icon>\r\n\t\t\t<href>files/marker-icon.png</href>"
    "\r\n\t\t\t</Icon>\r\n\t\t\t</IconStyle>\r\n\t\t\t</Style>";

constexpr std::array<const char*, 3> kSheetSuffixes{"(GPS)", "(百度)", "(谷歌)"};

QString fixed6(double value) {
    return QString::asprintf("%.6f", value);
}

}  // namespace

LatLng toCoordType(const LatLng& bd09, CoordType type) {
    switch (type) {
        case CoordType::Gps:
            return bdToWgs(bd09);
        case CoordType::Google:
            return bdToGcj(bd09);
        case CoordType::Baidu:
            break;
    }
    return bd09;
}

QString poisKml(const std::vector<PoiData>& pois, CoordType type, const PoiExportProgress& progress,
                bool withIcon) {
    QStringList blocks;
    if (withIcon) {
        blocks << QString::fromUtf8(kPoiStyle);
    }
    const QString style = withIcon ? QStringLiteral("\t\t\t<styleUrl>#icon-1073</styleUrl>\r\n") : QString();
    const int total = static_cast<int>(pois.size());
    for (int i = 0; i < total; ++i) {
        const PoiData& poi = pois[static_cast<std::size_t>(i)];
        const LatLng position = toCoordType(poi.location, type);
        blocks << QStringLiteral(
                      "\t\t<Placemark>\r\n\t\t\t<name>%1</name>\r\n\t\t\t<description>%2</description>\r\n"
                      "%3\t\t\t<Point>\r\n"
                      "\t\t\t\t<coordinates>%4,%5,0</coordinates>\r\n\t\t\t</Point>\r\n\t\t</Placemark>")
                      .arg(kmz::cdata(poi.name), kmz::cdata(poi.address), style, fixed6(position.lng),
                           fixed6(position.lat));
        if (progress) {
            progress(total, i + 1);
        }
    }
    return kmz::document(blocks);
}

void exportPoisKmz(const QString& target, const std::vector<PoiData>& pois, CoordType type,
                   const QString& iconFile, const PoiExportProgress& progress) {
    if (pois.empty()) {
        return;
    }
    // The given icon, else the one shipped with the program; without either no icon is named.
    QString icon = QFileInfo(iconFile).isFile() ? iconFile : shippedPoiIconFile();
    const bool withIcon = QFileInfo(icon).isFile();
    kmz::write(
        target, poisKml(pois, type, progress, withIcon),
        withIcon ? std::vector<kmz::IconFile>{{"marker-icon.png", icon}} : std::vector<kmz::IconFile>{});
}

std::vector<QStringList> poiSheetRows(const std::vector<PoiData>& pois, CoordType type,
                                      const AdminLookup& lookup, const PoiExportProgress& progress) {
    const QString suffix = QString::fromUtf8(kSheetSuffixes.at(static_cast<std::size_t>(type)));
    std::vector<QStringList> rows;
    rows.reserve(pois.size() + 1);
    rows.push_back({"编号", "经度" + suffix, "纬度" + suffix, "名称", "省/自治区", "市/地区", "县/区",
                    "乡/镇/街道", "地址", "电话", "标签", "评分"});
    const int total = static_cast<int>(pois.size());
    for (int i = 0; i < total; ++i) {
        const PoiData& poi = pois[static_cast<std::size_t>(i)];
        const LatLng position = toCoordType(poi.location, type);
        const AdminPathParts admin = lookup ? lookup(position.lng, position.lat) : AdminPathParts{};
        rows.push_back({poi.uid, fixed6(position.lng), fixed6(position.lat), poi.name, admin.province,
                        admin.city, admin.county, admin.town, poi.address, poi.telephone, poi.tag,
                        poi.overallRating});
        if (progress) {
            progress(total, i + 1);
        }
    }
    return rows;
}

void writePoiSpreadsheet(const QString& fileName, const std::vector<QStringList>& rows) {
    SpreadsheetWriter sheet(fileName, "Sheet1", {"宋体", 12});
    bool header = true;
    for (const QStringList& row : rows) {
        std::vector<SpreadsheetWriter::Cell> cells;
        cells.reserve(static_cast<std::size_t>(row.size()));
        for (qsizetype column = 0; column < row.size(); ++column) {
            bool number = false;
            const double value = row[column].toDouble(&number);
            // Longitude and latitude are numbers, so spreadsheet programs and GDAL read them
            // as such (and the first row, all text, as the header).
            if (!header && (column == kLongitudeColumn || column == kLatitudeColumn) && number) {
                cells.emplace_back(value);
            } else {
                cells.emplace_back(row[column].toStdString());
            }
        }
        sheet.addRow(cells, header);
        header = false;
    }
    sheet.commit();
}

AdminLookup adminLookupUntilFailure(Geocoder& geocoder, QString& failure) {
    return [&geocoder, &failure](double lng, double lat) {
        if (!failure.isEmpty()) {
            return AdminPathParts{};
        }
        try {
            return geocoder.splitAdminPath(lng, lat);
        } catch (const Cancelled&) {
            throw;
        } catch (const std::exception& error) {
            failure = QString::fromUtf8(error.what());
            return AdminPathParts{};
        }
    };
}

QString adminLookupFailureText(const QString& failure) {
    return QStringLiteral("行政区划未能查询，其后各行的省/市/县/乡镇列为空：%1").arg(failure);
}

QString poiSpreadsheetFileName(const QString& chosen, int resultCount) {
    if (resultCount < kClassicWorkbookResultLimit) {
        return chosen;
    }
    const QFileInfo info(chosen);
    const QString name = info.fileName();
    const qsizetype dot = name.lastIndexOf('.');
    const QString stem = dot <= 0 ? name : name.left(dot);
    return chosen.left(chosen.size() - name.size()) + stem + ".xlsx";
}

}  // namespace korvane
