#pragma once

// The client of one request of the Baidu Place API (version 2, bounded search), the key list
// it rotates through, the status texts, and the split of a search box into sub-areas.

#include <vector>

#include <QString>

#include "core/geo_types.h"
#include "places/poi_data.h"
#include "services/service_hosts.h"

namespace korvane {

class WebServiceClient;

struct PoiRequestParam {
    QString keyword;  // as typed; several keywords joined by "$"
    int pageSize = 20;
    int pageIndex = 0;  // from 0
    QString region;     // sent when isBound is false
    QString tag;        // the category filter; may be empty
    QString bounds;     // "south,west,north,east" in BD-09, sent when isBound is true
    bool isBound = true;
    QString ak;  // the access key
};

struct PoiResponse {
    int status = 1;  // the service's status, 0 on success; 1 (no text) until a response was read
    QString message;
    int total = 0;  // the results the service reports for the query (at most 400)
};

// One Place API request with the shared response cache. Not thread-safe (one per worker).
class PoiSearcher {
public:
    PoiSearcher(WebServiceClient& client, const ServiceHosts& hosts);

    // The request URL: "/place/v2/search?ak=..&output=json&query=..&page_size=..&page_num=..&scope=2"
    // then "&bounds=.." (or "&region=..") and "&tag=.." when there is a tag.
    std::string requestUrl(const PoiRequestParam& params) const;

    // Performs one request (from the cache when it was made before) and returns the page's
    // results; empty when the status is not 0. `response.status` is overwritten whenever a
    // response was read; message and total only on status 0. Throws WebServiceError when the
    // service cannot be reached or its answer is no JSON object (a dead service is never "no
    // results"), Cancelled when the client's cancel flag ended the request, PlaceServiceError
    // when the response lacks "status", or on status 0 lacks "message", "total" or "results".
    std::vector<PoiData> get(const PoiRequestParam& params, PoiResponse& response);

private:
    WebServiceClient& m_client;
    std::string m_baseUrl;
};

// The text that ends a search for a Place API status, or an empty text (success, and the
// statuses that only cost the page).
QString baiduStatusText(int status);

struct BaiduApiKey {
    QString key;
    bool expired = false;
};

// The BaiduAK setting split at every ";" (empty pieces kept, so "a;b;" gives three keys). An
// empty text gives no key at all.
std::vector<BaiduApiKey> loadBaiduApiKeys(const QString& setting);

// The box's area in km², rounded up: the width along the north edge times the height along the
// east edge, great-circle distances by the spherical law of cosines.
double boxAreaKm2(const LatLngBound& box);
// The same area not rounded.
double boxSizeKm2(const LatLngBound& box);

// Cuts the box into n × n pieces of about `subAreaKm2` each, n at least 2; pieces run column
// by column from west to east, within a column from south to north. Returns n².
int splitBound(const LatLngBound& box, std::vector<LatLngBound>& pieces, double subAreaKm2);
// Appends `pieces` to `subAreas`; returns the new length.
int appendBounds(const std::vector<LatLngBound>& pieces, std::vector<LatLngBound>& subAreas);

// Whether the Place API is asked for a box this large: wider or taller than 50 degrees.
bool isSearchBoxTooLarge(const LatLngBound& box);

}  // namespace korvane
