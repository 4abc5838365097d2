/*
 * Asks the Tencent place suggestion service for places matching typed text and turns its JSON
 * answer into PlaceSuggestion values. PlaceSuggester builds the request URL from the host's base
 * URL, the encoded keyword, an optional region and the key. It fetches through the shared
 * WebServiceClient and passes a non-empty answer to parseSuggestions. suggestionDisplayText
 * renders one suggestion as the line the box shows. filterSuggestions matches and sorts by that
 * same text, so what is matched is exactly what is shown.
 */
#include "places/place_suggester.h"

#include <algorithm>

#include <QJsonArray>
#include <QJsonObject>

#include "places/place_errors.h"
#include "places/query_encoding.h"
#include "services/web_service_client.h"

namespace korvane {

// The base URL is copied once here, so a later change to `hosts` does not reach this suggester.
PlaceSuggester::PlaceSuggester(WebServiceClient& client, const ServiceHosts& hosts, QString key)
    : m_client(client), m_baseUrl(hosts.baseUrl(WebService::TencentWebService)), m_key(std::move(key)) {}

std::string PlaceSuggester::requestUrl(const QString& keyword, const QString& region) const {
    std::string url = m_baseUrl + "/ws/place/v1/suggestion/?keyword=" + encodeSuggestionQuery(keyword);
    // An empty region leaves the parameter out entirely rather than sending it blank.
    if (!region.isEmpty()) {
        url += "&region=" + encodeSuggestionQuery(region);
    }
    return url + "&output=json&key=" + encodeSuggestionQuery(m_key);
}

std::vector<PlaceSuggestion> PlaceSuggester::suggest(const QString& keyword, const QString& region) {
    // Checked before building or fetching anything, so a missing key never costs a request.
    if (m_key.isEmpty()) {
        throw MissingKeyError("TencentMapKey", "地名搜索（腾讯地点提示）");
    }
    const std::string url = requestUrl(keyword, region);
    const QJsonObject answer = m_client.fetchJsonObject(WebService::TencentWebService, url);
    const QJsonValue count = answer.value("count");
    // The count may arrive as a JSON number or as a string, so both are tested; a missing count or
    // any other form goes on to parsing.
    if ((count.isDouble() && count.toInt() == 0) || (count.isString() && count.toString() == "0")) {
        // An empty answer may be a passing fault of the service: ask again next time.
        m_client.forget(url);
        return {};
    }
    return parseSuggestions(answer);
}

std::vector<PlaceSuggestion> parseSuggestions(const QJsonObject& answer) {
    std::vector<PlaceSuggestion> suggestions;
    for (const QJsonValue& item : answer.value("data").toArray()) {
        const QJsonObject place = item.toObject();
        const QJsonObject location = place.value("location").toObject();
        PlaceSuggestion suggestion;
        suggestion.title = place.value("title").toString();
        suggestion.province = place.value("province").toString();
        suggestion.city = place.value("city").toString();
        suggestion.district = place.value("district").toString();
        const int type = place.value("type").toInt();
        // Types outside 0..4 become Normal, which also keeps the label index in
        // suggestionDisplayText inside its five entries; a missing type reads as 0.
        suggestion.type = type >= 0 && type <= 4 ? static_cast<SuggestionType>(type) : SuggestionType::Normal;
        suggestion.lat = location.value("lat").toDouble();
        suggestion.lng = location.value("lng").toDouble();
        suggestions.push_back(std::move(suggestion));
    }
    return suggestions;
}

QString suggestionDisplayText(const PlaceSuggestion& suggestion) {
    // Indexed by the SuggestionType value, so the labels must stay in the enum's order.
    static const char* const kLabels[] = {"  ", "  [公交车站] ", "  [地铁站] ", "  [公交线路] ",
                                          "  [行政区划] "};
    return suggestion.title + QString::fromUtf8(kLabels[static_cast<int>(suggestion.type)]) +
           suggestion.province + '-' + suggestion.city;
}

std::vector<PlaceSuggestion> filterSuggestions(const std::vector<PlaceSuggestion>& all, const QString& typed,
                                               bool fullText) {
    const QString wanted = typed.toUpper();
    std::vector<std::pair<QString, PlaceSuggestion>> kept;
    for (const PlaceSuggestion& suggestion : all) {
        const QString shown = suggestionDisplayText(suggestion);
        const QString upper = shown.toUpper();
        // With typed "ab", a shown text "Abc …" matches as a prefix, while "xAbc …" matches only
        // when fullText is set.
        if (fullText ? upper.contains(wanted) : upper.startsWith(wanted)) {
            kept.emplace_back(shown, suggestion);
        }
    }
    // The stable sort keeps the service's order among equal display texts; the comparison is
    // QString's code-unit order, not locale collation.
    std::stable_sort(kept.begin(), kept.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<PlaceSuggestion> result;
    for (auto& [shown, suggestion] : kept) {
        result.push_back(std::move(suggestion));
    }
    return result;
}

}  // namespace korvane
