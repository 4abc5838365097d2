/*
 * Runs one keyword search over a box as a queue of sub-areas. splitBound cuts the box, and
 * PoiSearcher fetches each sub-area page by page. A sub-area whose first page reports a full
 * result set is cut again, and its pieces are appended to the same queue. Keys are taken from the
 * request in order, and the current one is replaced once a 300–399 status marks it expired. Each
 * result passes a duplicate check on its identifier and, with a polygon, a point-in-polygon test
 * before the result report; page and progress reports follow each page and each sub-area.
 */
#include "places/poi_search.h"

#include <algorithm>

#include <QSet>

#include "core/area.h"
#include "core/datum.h"
#include "places/place_errors.h"

namespace korvane {
namespace {

// "south,west,north,east" with six decimals and "." whatever the locale.
QString boundsText(const LatLngBound& box) {
    const auto number = [](double value) { return QString::number(value, 'f', 6); };
    return number(box.southWest.lat) + ',' + number(box.southWest.lng) + ',' + number(box.northEast.lat) +
           ',' + number(box.northEast.lng);
}

}  // namespace

std::vector<LatLngBound> initialSubAreas(const LatLngBound& box, double subAreaKm2) {
    std::vector<LatLngBound> pieces;
    if (!isSearchBoxTooLarge(box)) {
        splitBound(box, pieces, subAreaKm2);
    }
    return pieces;
}

PoiSearchOutcome runPoiSearch(const PoiSearchRequest& request, PoiSearcher& searcher,
                              const PoiSearchReports& reports, std::atomic<bool>& cancel) {
    // Checked before any box is cut or any request is made, so an empty key list reports nothing
    // at all.
    if (request.keys.empty()) {
        throw MissingKeyError("BaiduAK", "信息点下载（百度地点检索）");
    }
    PoiSearchOutcome outcome;
    const bool filter = request.polygon.size() > 3;
    // Empty for a box wider or taller than 50 degrees. The loop below then never runs, and the
    // outcome comes back uncancelled with nothing reported.
    std::vector<LatLngBound> subAreas = initialSubAreas(request.box, request.subAreaKm2);
    // A copy, so marking it expired leaves request.keys untouched. keyCursor starts at 1 because
    // the front key is already taken here.
    BaiduApiKey current = request.keys.front();
    QSet<QString> seen;  // the identifiers of the places reported so far
    std::size_t keyCursor = 1;

    // Setting the shared cancel flag stops every loop below. The progress report marks every known
    // sub-area as finished before the error text is sent.
    const auto endWith = [&](const QString& text) {
        outcome.infoText = text;
        outcome.cancelled = true;
        cancel = true;
        const int known = static_cast<int>(subAreas.size());
        reports.progress(known, known);
        reports.error(text);
    };

    // appendBounds grows subAreas inside this loop, so the bound is re-read on each turn. The area
    // is copied rather than referenced because appending may reallocate the vector.
    for (std::size_t index = 0; index < subAreas.size() && !cancel; ++index) {
        const LatLngBound area = subAreas[index];
        PoiRequestParam params;
        params.keyword = request.keyword;
        params.pageSize = kPoiPageSize;
        params.tag = request.tag;
        params.region = request.region;
        params.isBound = true;
        params.bounds = boundsText(area);

        // Skips keys marked expired. A key marked expired in the middle of a sub-area is replaced
        // here, at the start of the next one.
        while (current.expired && keyCursor < request.keys.size()) {
            current = request.keys[keyCursor++];
        }
        // No key is left, so the search ends with the text of status 300.
        if (current.expired) {
            endWith(baiduStatusText(300));
            return outcome;
        }
        params.ak = current.key;

        int received = 0;
        int total = 0;
        bool unsplitFull = false;  // a full result set in a piece too small to split again
        do {
            PoiResponse response;
            std::vector<PoiData> page;
            try {
                page = searcher.get(params, response);
            } catch (const Cancelled&) {
                // A Cancelled thrown while the flag is still clear did not come from this search's
                // cancel, so it is passed on to the caller.
                if (!cancel) {
                    throw;
                }
                break;  // the cancel flag ended the request
            }
            total = response.total;
            // Only the first page decides a split. An area of 0.01 km² or more is cut into pieces
            // queued at the end and left at once, with neither its results nor its page reported.
            // A smaller one is paged through, and its shortfall is counted below.
            if (total == kFullResultTotal && params.pageIndex == 0) {
                if (boxSizeKm2(area) >= kSmallestSubAreaKm2) {
                    std::vector<LatLngBound> pieces;
                    splitBound(area, pieces, request.subAreaKm2);
                    appendBounds(pieces, subAreas);
                    break;
                }
                unsplitFull = true;
            }
            // Quota statuses only retire the key; the sub-area ends without a lost-results count.
            if (response.status >= 300 && response.status <= 399) {
                current.expired = true;
                unsplitFull = false;
                break;
            }
            // Statuses 2–5 and 200–299 end the search. Status 1, and any other status without a
            // text, only costs this page, because total stays 0 and the paging condition fails.
            const QString text = baiduStatusText(response.status);
            if (!text.isEmpty()) {
                endWith(text);
                unsplitFull = false;
                break;
            }
            if (response.status == 0) {
                for (PoiData& poi : page) {
                    ++received;
                    // Neighbouring sub-areas overlap on their edges and the service also lists a
                    // place just outside a box: a place is listed once, where it came first.
                    if (!poi.uid.isEmpty()) {
                        if (seen.contains(poi.uid)) {
                            continue;
                        }
                        seen.insert(poi.uid);
                    }
                    // Locations arrive in BD-09 and the polygon is in GCJ-02, hence the
                    // conversion. A result outside the polygon is still reported, as nullopt, and
                    // still counted in received.
                    if (filter && !isLatLngInPolygon(bdToGcj(poi.location), request.polygon)) {
                        reports.result(std::nullopt, -1, -1);
                    } else {
                        reports.result(std::move(poi), -1, -1);
                    }
                    if (cancel) {
                        break;
                    }
                }
            }
            // For a total of 45 this reports 2 pages, yet the condition below fetches pages 0, 1
            // and 2, since 20·2 = 40 ≤ 45 and 60 > 45.
            reports.result(std::nullopt, total / kPoiPageSize, params.pageIndex);
            ++params.pageIndex;
        } while (kPoiPageSize * params.pageIndex <= total && !cancel);
        if (unsplitFull && !cancel) {
            // For example, a total of 400 with 380 results received adds 20.
            outcome.lostResults += std::max(0, total - received);
        }
        // Known is the current length, which already counts any pieces queued by a split.
        reports.progress(static_cast<int>(subAreas.size()), static_cast<int>(index + 1));
    }
    outcome.cancelled = outcome.cancelled || cancel;
    return outcome;
}

}  // namespace korvane
