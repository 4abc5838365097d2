#pragma once

// One POI search: every result of a keyword inside a box, fetched sub-area by sub-area and page
// by page from the Baidu Place API, with the keys of the BaiduAK setting taken in turn as each
// runs out of quota. The search runs on the caller's thread (the window gives it a worker
// thread of its own) and reports through the callbacks below; it never touches a window.

#include <atomic>
#include <functional>
#include <optional>
#include <vector>

#include <QString>

#include "core/geo_types.h"
#include "places/poi_data.h"
#include "places/poi_searcher.h"

namespace korvane {

struct PoiSearchRequest {
    QString keyword;  // several keywords joined by "$"
    QString tag;      // the category filter; may be empty
    QString region;   // the region last chosen in the region tree (sent only without a box)
    LatLngBound box;  // in BD-09
    double subAreaKm2 = 10;
    // The selection polygon in GCJ-02. With more than 3 points, results outside it are dropped.
    LatLngList polygon;
    std::vector<BaiduApiKey> keys;
};

// The three reports of a running search. Each is called on the searching thread, in order;
// a receiver on another thread copies what it needs (the window queues them as signals).
struct PoiSearchReports {
    // The number of sub-areas now known (it grows when a full sub-area is split) and finished.
    std::function<void(int known, int finished)> progress;
    // A result to list (nullopt for a result outside the polygon), with (-1, -1); or, after each
    // page, nullopt with (total / 20, the page index). A place whose identifier was reported
    // before (from another sub-area) is not reported again.
    std::function<void(const std::optional<PoiData>& poi, int pageCount, int pageIndex)> result;
    // A status text that ends the search.
    std::function<void(const QString& text)> error;
};

struct PoiSearchOutcome {
    bool cancelled = false;  // by the cancel flag, a status text or keys that ran out
    QString infoText;        // the text that ended the search, when one did
    // Results the service could not give: pieces too small to split that still reported a
    // full page count, counted as the reported total less the results received.
    int lostResults = 0;
};

// Whether a result goes into the list: one without the service's identifier never does.
inline bool isListedPoi(const PoiData& poi) {
    return !poi.uid.isEmpty();
}

// The sub-area size below which a piece that still reports a full result set is not split
// again but searched page by page.
inline constexpr double kSmallestSubAreaKm2 = 0.01;
// What the Place API reports when a query holds more results than it returns.
inline constexpr int kFullResultTotal = 400;
inline constexpr int kPoiPageSize = 20;

// Runs the search. The cancel flag is read before each sub-area, after each result and after
// each page. Throws MissingKeyError when `request.keys` is empty, PlaceServiceError when a
// response lacks a field the search relies on, WebServiceError when the service cannot be
// reached or gives an answer that is no JSON object (the search ends there).
PoiSearchOutcome runPoiSearch(const PoiSearchRequest& request, PoiSearcher& searcher,
                              const PoiSearchReports& reports, std::atomic<bool>& cancel);

// The sub-areas the search starts with, or an empty list when the box is too large
// (isSearchBoxTooLarge).
std::vector<LatLngBound> initialSubAreas(const LatLngBound& box, double subAreaKm2);

}  // namespace korvane
