/*
 * Connects the POI front ends to the place search and the file writers. makePoiSearchRequest turns
 * the user's input into a BD-09 search box, an optional GCJ-02 polygon and the keys; searchPois
 * runs the search with a client of its own tied to the cancel flag and passes the searcher's
 * reports on to whichever listener callbacks are set. writePoiFile writes KMZ directly, or builds
 * rows with address lookups and writes them as CSV or a workbook.
 */
#include "tasks/poi_search_service.h"

#include <algorithm>

#include "core/datum.h"
#include "io/atomic_file_writer.h"
#include "places/geocoder.h"
#include "places/place_errors.h"
#include "places/poi_searcher.h"
#include "services/web_service_client.h"

namespace korvane {
namespace {

// One CSV field: quoted, with its quotes doubled, when it holds a comma, a quote or a line break.
std::string csvField(const QString& text) {
    const std::string field = text.toStdString();
    // A field without a comma, quote, CR or LF is written as it is; `say "hi"` becomes `"say
    // ""hi"""`.
    if (field.find_first_of(",\"\r\n") == std::string::npos) {
        return field;
    }
    std::string quoted = "\"";
    for (const char c : field) {
        quoted += c;
        if (c == '"') {
            quoted += '"';
        }
    }
    return quoted + '"';
}

}  // namespace

PoiAreaTooLargeError::PoiAreaTooLargeError() : BadInputError("下载范围过大,系统不支持。") {}

PoiSearchRequest makePoiSearchRequest(const PoiSearchInput& input, const QString& baiduAk) {
    PoiSearchRequest request;
    request.keyword = input.keyword;
    request.tag = input.tag;
    request.region = input.region;
    request.subAreaKm2 = input.subAreaKm2;
    // Every point is converted before the box is taken: the conversion bends the area, so the
    // converted corners of the unconverted box would miss the edges of a polygon.
    LatLngBound box{{-90, -180}, {90, 180}};
    for (const LatLng& point : input.area.points) {
        // Points drawn on a Baidu map are already BD-09; GCJ-02 points are converted so that the
        // box is in the service's datum.
        const LatLng bd = input.area.bd09 ? point : gcjToBd(point);
        box.northEast = {std::max(box.northEast.lat, bd.lat), std::max(box.northEast.lng, bd.lng)};
        box.southWest = {std::min(box.southWest.lat, bd.lat), std::min(box.southWest.lng, bd.lng)};
    }
    request.box = box;
    // With 3 points or fewer no polygon is built and only the box is searched.
    if (input.area.points.size() > 3) {
        request.polygon.reserve(input.area.points.size());
        for (const LatLng& point : input.area.points) {
            // The polygon goes the other way: BD-09 points are converted back to GCJ-02, the datum
            // the search filters in.
            request.polygon.push_back(input.area.bd09 ? bdToGcj(point) : point);
        }
    }
    // The size check comes before the key lookup, so an oversized area is reported even when no
    // key is set.
    if (isSearchBoxTooLarge(request.box)) {
        throw PoiAreaTooLargeError();
    }
    request.keys = loadBaiduApiKeys(baiduAk);
    if (request.keys.empty()) {
        throw MissingKeyError("BaiduAK", "信息点下载（百度地点检索）");
    }
    return request;
}

PoiSearchOutcome searchPois(const PoiSearchRequest& request, const PlaceServices& services,
                            const PoiSearchListener& listener, std::atomic<bool>& cancel) {
    WebServiceClient client(services.transport);
    client.setCancelFlag(&cancel);
    PoiSearcher searcher(client, services.hosts);
    PoiSearchReports reports;
    // Each adapter holds the listener by reference and tests its callback on every call, so any
    // callback may be left empty.
    reports.progress = [&listener](int known, int finished) {
        if (listener.progress) {
            listener.progress(known, finished);
        }
    };
    // A place is passed on only when isListedPoi accepts it; a report without a place marks a
    // finished page, and a negative page count passes nothing on.
    reports.result = [&listener](const std::optional<PoiData>& poi, int pageCount, int pageIndex) {
        if (poi) {
            if (isListedPoi(*poi) && listener.found) {
                listener.found(*poi);
            }
        } else if (pageCount >= 0 && listener.pageDone) {
            listener.pageDone(pageCount, pageIndex);
        }
    };
    reports.error = [&listener](const QString& text) {
        if (listener.stopped) {
            listener.stopped(text);
        }
    };
    return runPoiSearch(request, searcher, reports, cancel);
}

QString poiLostResultsText(int lost) {
    return QStringLiteral("由于单次搜索结果不能超过760，累计造成 %1 条信息丢失,建议减小分块面积。").arg(lost);
}

std::vector<QStringList> poiRowsWithAddresses(const std::vector<PoiData>& pois, Datum coord,
                                              const PlaceServices& services, std::atomic<bool>& cancel,
                                              QString& lookupFailure, const PoiExportProgress& progress) {
    WebServiceClient client(services.transport);
    client.setCancelFlag(&cancel);
    Geocoder geocoder(client, services.hosts, {services.tencentKey, services.googleKey});
    // The wrapper around the geocoder records the first lookup failure in lookupFailure, which the
    // caller reads after the rows are built.
    return poiSheetRows(pois, coord, adminLookupUntilFailure(geocoder, lookupFailure), progress);
}

std::string poiCsvText(const std::vector<QStringList>& rows) {
    std::string text;
    for (const QStringList& row : rows) {
        for (qsizetype i = 0; i < row.size(); ++i) {
            // Fields are joined by commas and every row ends with "\n", the last included; an
            // empty row gives an empty line.
            text += (i > 0 ? "," : "") + csvField(row[i]);
        }
        text += '\n';
    }
    return text;
}

void writePoiRows(const QString& fileName, PoiFileFormat format, const std::vector<QStringList>& rows) {
    if (format == PoiFileFormat::Spreadsheet) {
        writePoiSpreadsheet(fileName, rows);
        return;
    }
    AtomicFileWriter file(fileName);
    // The byte order mark goes before all rows, and commit is called only after both writes.
    file.write(std::string_view("\xEF\xBB\xBF"));
    file.write(poiCsvText(rows));
    file.commit();
}

QString writePoiFile(const QString& fileName, PoiFileFormat format, Datum coord,
                     const std::vector<PoiData>& pois, const PlaceServices& services, const QString& iconFile,
                     std::atomic<bool>& cancel, const PoiExportProgress& progress) {
    // KMZ needs no address columns, so it skips the address services and always returns an empty
    // failure text.
    if (format == PoiFileFormat::Kmz) {
        exportPoisKmz(fileName, pois, coord, iconFile, progress);
        return {};
    }
    QString lookupFailure;
    const std::vector<QStringList> rows =
        poiRowsWithAddresses(pois, coord, services, cancel, lookupFailure, progress);
    writePoiRows(fileName, format, rows);
    return lookupFailure;
}

}  // namespace korvane
