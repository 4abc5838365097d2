#pragma once

// Lists of POI search results as KMZ files and as spreadsheet rows.

#include <functional>
#include <vector>

#include <QString>
#include <QStringList>

#include "core/datum.h"
#include "core/geo_types.h"
#include "places/geocoder.h"
#include "places/poi_data.h"

namespace korvane {

// Called after each result with (number of results, results done), on the exporting thread.
using PoiExportProgress = std::function<void(int total, int done)>;
// The administrative names of a point (longitude, latitude) in the chosen datum.
using AdminLookup = std::function<AdminPathParts(double lng, double lat)>;

// The KML document of the results (BD-09 positions converted to `datum`, "%.6f"), all with the
// program's one marker icon style.
// Without `withIcon` no placemark names a style.
QByteArray poisKml(const std::vector<PoiData>& pois, Datum datum, const PoiExportProgress& progress = {},
                   bool withIcon = true);

// Writes the results as `target` (nothing for an empty list) with `iconFile` as
// files/marker-icon.png when it exists. Throws IoError naming the file.
void exportPoisKmz(const QString& target, const std::vector<PoiData>& pois, Datum datum,
                   const QString& iconFile, const PoiExportProgress& progress = {});

// The header row ("编号", "经度(GPS)", ...; the suffix names the datum) and one row of text
// cells per result: id, converted longitude and latitude ("%.6f"), name, the four
// administrative names from `lookup` (empty without a lookup), address, telephone, tag, rating.
// Exceptions of `lookup` pass through.
std::vector<QStringList> poiSheetRows(const std::vector<PoiData>& pois, Datum datum,
                                      const AdminLookup& lookup = {}, const PoiExportProgress& progress = {});

// Writes the rows of poiSheetRows as a workbook under `fileName`, every cell in "宋体" 12 point,
// the first row (the header) in bold type: longitude and latitude (columns B and C) as numbers,
// every other cell as text. The one spreadsheet writer of the window and the command line.
// Throws FileWriteError naming the file; an older file of that name then stays as it was.
void writePoiSpreadsheet(const QString& fileName, const std::vector<QStringList>& rows);
inline constexpr qsizetype kLongitudeColumn = 1;
inline constexpr qsizetype kLatitudeColumn = 2;

// The administrative lookup of an export through `geocoder` (the keyed service allowed). The
// first failure of the services is kept in `failure` and ends the lookups: the later rows get
// empty columns at once instead of waiting for a dead service row after row. Cancelled passes
// through. `geocoder` and `failure` must outlive the lookup.
AdminLookup adminLookupUntilFailure(Geocoder& geocoder, QString& failure);
// What the user is told when the lookups ended with `failure`.
QString adminLookupFailureText(const QString& failure);

// The classic ".xls" workbook holds 65,536 rows: a list of 65,536 results or more (header
// row included, more than it holds) is written as ".xlsx" under the chosen name with that
// extension. Returns the name the workbook is written under.
QString poiSpreadsheetFileName(const QString& chosen, int resultCount);

inline constexpr int kClassicWorkbookResultLimit = 65536;

}  // namespace korvane
