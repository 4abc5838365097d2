#pragma once

// The POI search as the window and the command line both run it: the area as the user drew or
// typed it becomes the request of the Baidu place service, the search lists every place once
// and only those inside a drawn polygon, and the list is written as a file through the one POI
// writer (places/poi_export). The front ends only gather their input and show the reports.

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include <QString>
#include <QStringList>

#include "core/datum.h"
#include "core/error.h"
#include "core/geo_types.h"
#include "places/place_services.h"
#include "places/poi_data.h"
#include "places/poi_export.h"
#include "places/poi_search.h"

namespace korvane {

// The area of a search: two corners of a box, or a polygon of more than 3 points whose box is
// searched and outside which results are dropped.
struct PoiSearchArea {
    LatLngList points;
    bool bd09 = false;  // the points are in BD-09 (drawn on a Baidu map), else in GCJ-02

    // An area typed or stored in GCJ-02.
    static PoiSearchArea gcj02(LatLngList points) { return {std::move(points), false}; }
    // An area in the coordinates of the map it was drawn on: BD-09 on a Baidu map, else GCJ-02.
    static PoiSearchArea drawnOnMap(LatLngList points, bool baiduMap) {
        return {std::move(points), baiduMap};
    }
};

struct PoiSearchInput {
    QString keyword;  // several keywords joined by "$"
    QString tag;      // the category filter; may be empty
    QString region;   // the region the area belongs to, when known
    double subAreaKm2 = 10;
    PoiSearchArea area;
};

// The area's box is wider or taller than the place service searches.
class PoiAreaTooLargeError : public BadInputError {
public:
    PoiAreaTooLargeError();
};

// The request of a search: the box over every point of the area in BD-09 (the datum of the
// place service), the polygon in GCJ-02 (the datum the search filters in) when the area has
// more than 3 points, and the keys of `baiduAk` (the BaiduAK setting). Throws
// PoiAreaTooLargeError for a box over 50 degrees, then MissingKeyError without a key.
PoiSearchRequest makePoiSearchRequest(const PoiSearchInput& input, const QString& baiduAk);

// What a running search tells its front end, each on the searching thread and in order; any
// may be left empty.
struct PoiSearchListener {
    // The number of sub-areas now known and finished.
    std::function<void(int known, int finished)> progress;
    // A result to list: inside the polygon, with the service's identifier, not listed before.
    std::function<void(const PoiData& poi)> found;
    // After each page: the page count of the sub-area (total / 20) and the page's index.
    std::function<void(int pageCount, int pageIndex)> pageDone;
    // The service's status text that ended the search.
    std::function<void(const QString& text)> stopped;
};

// Runs the search on the caller's thread with its own client of the place services; `cancel`
// also ends a request under way. Throws what runPoiSearch throws.
PoiSearchOutcome searchPois(const PoiSearchRequest& request, const PlaceServices& services,
                            const PoiSearchListener& listener, std::atomic<bool>& cancel);

// What the user is told when `lost` results could not be had from the service.
QString poiLostResultsText(int lost);

enum class PoiFileFormat { Csv, Spreadsheet, Kmz };

// The rows of the CSV and the workbook (poiSheetRows) with each place's province, city, county
// and town from the address services. The first failure of those services is kept in
// `lookupFailure` and leaves the later columns empty; `cancel` ends a lookup under way
// (Cancelled passes through).
std::vector<QStringList> poiRowsWithAddresses(const std::vector<PoiData>& pois, Datum coord,
                                              const PlaceServices& services, std::atomic<bool>& cancel,
                                              QString& lookupFailure, const PoiExportProgress& progress = {});

// The rows as CSV: a field holding a comma, a quote or a line break is quoted, its quotes doubled.
std::string poiCsvText(const std::vector<QStringList>& rows);

// Writes rows of poiRowsWithAddresses as `fileName` in `format` (Csv, with a byte order mark so
// that spreadsheet programs read the names as UTF-8, or Spreadsheet). Throws the writer's error.
void writePoiRows(const QString& fileName, PoiFileFormat format, const std::vector<QStringList>& rows);

// Writes the results as `fileName` in `format`, positions in `coord`: a KMZ file with
// `iconFile` (the shipped icon when it is empty or missing), or the rows with addresses. Returns
// the failure of the address services (empty when every lookup was answered). Throws the
// writer's error naming the file, Cancelled when `cancel` ended it.
QString writePoiFile(const QString& fileName, PoiFileFormat format, Datum coord,
                     const std::vector<PoiData>& pois, const PlaceServices& services, const QString& iconFile,
                     std::atomic<bool>& cancel, const PoiExportProgress& progress = {});

}  // namespace korvane
