#pragma once

// The suggestions of the place search box: places whose names begin with the typed text, from
// the Tencent place suggestion service, cached in the box's own folder.

#include <vector>

#include <QJsonObject>
#include <QString>

#include "services/service_hosts.h"

namespace korvane {

class WebServiceClient;

enum class SuggestionType { Normal, BusStation, SubwayStation, BusRoute, AdminDistrict };

struct PlaceSuggestion {
    QString title;
    QString province;
    QString city;
    QString district;
    double lat = 0;  // GCJ-02
    double lng = 0;
    SuggestionType type = SuggestionType::Normal;
};

// The user agent of the suggestion requests.
inline constexpr const char* kSuggestionUserAgent =
    "Mozilla/5.0 (compatible; MSIE 10.0; Windows NT 6.1; WOW64; Trident/7.0)";

// Not thread-safe: one per thread.
class PlaceSuggester {
public:
    // `client` should carry kSuggestionUserAgent and the box's cache folder (the CachePath setting).
    PlaceSuggester(WebServiceClient& client, const ServiceHosts& hosts, QString key);

    // "/ws/place/v1/suggestion/?keyword=..[&region=..]&output=json&key=..".
    std::string requestUrl(const QString& keyword, const QString& region) const;
    // The suggestions for the typed text. An answer with "count": 0 counts as empty and its
    // cache file is removed. Throws MissingKeyError without a TencentMapKey, WebServiceError
    // when the service cannot be reached or gives no JSON.
    std::vector<PlaceSuggestion> suggest(const QString& keyword, const QString& region);

private:
    WebServiceClient& m_client;
    std::string m_baseUrl;
    QString m_key;
};

// The suggestions of one answer, its array "data".
std::vector<PlaceSuggestion> parseSuggestions(const QJsonObject& answer);

// "title  [地铁站] 北京市-北京市": the title, the type's label, the province, "-" and the city.
QString suggestionDisplayText(const PlaceSuggestion& suggestion);

// The suggestions whose display text begins with (or, with `fullText`, contains) the typed
// text, case ignored, sorted by display text.
std::vector<PlaceSuggestion> filterSuggestions(const std::vector<PlaceSuggestion>& all, const QString& typed,
                                               bool fullText = false);

}  // namespace korvane
