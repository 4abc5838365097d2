/*
 * Turns POI search results held in BD-09 into KMZ files and spreadsheet rows in a chosen datum.
 * poisKml and poiSheetRows convert each position, format it to six decimals and report progress
 * after every result. exportPoisKmz packs the KML with an optional icon. adminLookupUntilFailure
 * fills the administrative columns and stops querying after the first failure.
 * poiSpreadsheetFileName switches to .xlsx when the list outgrows the classic workbook.
 */
#include "places/poi_export.h"

#include <QFileInfo>

#include "core/datum.h"
#include "core/error.h"
#include "io/kml_writer.h"
#include "io/spreadsheet_writer.h"
#include "places/kmz_file.h"
#include "places/marker_icons.h"

namespace korvane {
namespace {

// The shared style of every result's placemark.
constexpr const char* kPoiStyleId = "icon-1073";

// What the column headers of the positions end with.
const char* sheetSuffix(Datum datum) {
    switch (datum) {
        case Datum::Wgs84:
            return "(GPS)";
        case Datum::Bd09:
            return "(百度)";
        case Datum::Gcj02:
            return "(谷歌)";
    }
    // Reached only for a value outside the three named datums, which then falls back to the GPS
    // suffix.
    return "(GPS)";
}

QString fixed6(double value) {
    // For example, 116.4 becomes "116.400000".
    return QString::asprintf("%.6f", value);
}

}  // namespace

QByteArray poisKml(const std::vector<PoiData>& pois, Datum datum, const PoiExportProgress& progress,
                   bool withIcon) {
    KmlWriter kml;
    kml.beginDocument();
    if (withIcon) {
        // The style id here and the placemark's styleUrl both come from kPoiStyleId and both
        // depend on withIcon, so they always agree.
        kml.iconStyle(kPoiStyleId, QStringLiteral("files/marker-icon.png"));
    }
    const int total = static_cast<int>(pois.size());
    for (int i = 0; i < total; ++i) {
        const PoiData& poi = pois[static_cast<std::size_t>(i)];
        const LatLng position = convertDatum(poi.location, Datum::Bd09, datum);
        KmlPlacemark placemark;
        placemark.name = poi.name;
        placemark.description = poi.address;
        if (withIcon) {
            placemark.styleUrl = QStringLiteral("#") + kPoiStyleId;
        }
        // KML order is longitude, latitude, altitude, with the altitude fixed at 0.
        placemark.coordinates = {fixed6(position.lng) + ',' + fixed6(position.lat) + ",0"};
        kml.placemark(placemark);
        if (progress) {
            // Counts from 1, so the last call is (total, total).
            progress(total, i + 1);
        }
    }
    return kml.finish();
}

void exportPoisKmz(const QString& target, const std::vector<PoiData>& pois, Datum datum,
                   const QString& iconFile, const PoiExportProgress& progress) {
    if (pois.empty()) {
        return;
    }
    // The given icon, else the one shipped with the program; without either no icon is named.
    QString icon = QFileInfo(iconFile).isFile() ? iconFile : shippedPoiIconFile();
    // Checked again because the shipped icon may be missing as well; this one flag decides both
    // the style in the KML and whether the icon is packed.
    const bool withIcon = QFileInfo(icon).isFile();
    kmz::write(
        target, poisKml(pois, datum, progress, withIcon),
        withIcon ? std::vector<kmz::IconFile>{{"marker-icon.png", icon}} : std::vector<kmz::IconFile>{});
}

std::vector<QStringList> poiSheetRows(const std::vector<PoiData>& pois, Datum datum,
                                      const AdminLookup& lookup, const PoiExportProgress& progress) {
    const QString suffix = QString::fromUtf8(sheetSuffix(datum));
    std::vector<QStringList> rows;
    rows.reserve(pois.size() + 1);
    rows.push_back({"编号", "经度" + suffix, "纬度" + suffix, "名称", "省/自治区", "市/地区", "县/区",
                    "乡/镇/街道", "地址", "电话", "标签", "评分"});
    const int total = static_cast<int>(pois.size());
    for (int i = 0; i < total; ++i) {
        const PoiData& poi = pois[static_cast<std::size_t>(i)];
        const LatLng position = convertDatum(poi.location, Datum::Bd09, datum);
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
    writeSpreadsheet(fileName, rows,
                     {.sheetName = "Sheet1",
                      .font = {"宋体", 12},
                      .boldHeader = true,
                      .numberColumns = {kLongitudeColumn, kLatitudeColumn}});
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
            // Only the first message is kept, because later calls return before they reach the
            // geocoder.
            failure = QString::fromUtf8(error.what());
            return AdminPathParts{};
        }
    };
}

QString adminLookupFailureText(const QString& failure) {
    return QStringLiteral("行政区划未能查询，其后各行的省/市/县/乡镇列为空：%1").arg(failure);
}

QString poiSpreadsheetFileName(const QString& chosen, int resultCount) {
    // For example, 65,535 results keep the chosen name, while 65,536 results plus the header make
    // 65,537 rows, too many for .xls.
    if (resultCount < kClassicWorkbookResultLimit) {
        return chosen;
    }
    const QFileInfo info(chosen);
    const QString name = info.fileName();
    const qsizetype dot = name.lastIndexOf('.');
    // No dot, or a dot at index 0 as in ".xls", keeps the whole name as the stem; "pois.xls"
    // becomes "pois.xlsx".
    const QString stem = dot <= 0 ? name : name.left(dot);
    // The folder part is the chosen path minus its file name, so the path's own separators are
    // kept.
    return chosen.left(chosen.size() - name.size()) + stem + ".xlsx";
}

}  // namespace korvane
