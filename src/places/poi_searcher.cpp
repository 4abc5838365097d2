/*
 * Builds and sends single Place API search requests, turns the JSON answer into PoiData, and
 * supplies the geometry the search uses to size and cut its boxes. get reads through
 * WebServiceClient::fetchJsonObject, so after the first time each distinct URL is answered from
 * the shared cache. The status is read before anything else and decides whether the other fields
 * are read at all. Box sizes come from great-circle distances on a sphere, and splitBound turns a
 * size into an n × n grid.
 */
#include "places/poi_searcher.h"

#include <algorithm>
#include <cmath>

#include <QJsonArray>
#include <QJsonObject>

#include "places/place_errors.h"
#include "places/query_encoding.h"
#include "services/web_service_client.h"

namespace korvane {
namespace {

// One degree of great-circle arc: 60 nautical miles of 1.1515 statute miles.
constexpr double kKmPerDegree = 60.0 * 1.1515 * 1.609344;
constexpr double kPi = 3.14159265358979323846;
constexpr double kMaxBoxDegrees = 50.0;

double radians(double degrees) {
    return degrees * kPi / 180.0;
}

double distanceKm(const LatLng& a, const LatLng& b) {
    const double cosine =
        std::sin(radians(a.lat)) * std::sin(radians(b.lat)) +
        std::cos(radians(a.lat)) * std::cos(radians(b.lat)) * std::cos(radians(a.lng - b.lng));
    // Rounding can push the cosine of two equal points just above 1.
    return std::acos(std::clamp(cosine, -1.0, 1.0)) * 180.0 / kPi * kKmPerDegree;
}

// A field read without a test: its absence ends the search.
QJsonValue required(const QJsonObject& object, const char* field) {
    // Only an absent field counts as missing. A JSON null passes here and later reads as 0 or as
    // an empty text.
    const QJsonValue value = object.value(field);
    if (value.isUndefined()) {
        throw PlaceServiceError(std::string("百度地点检索的回答缺少字段 \"") + field + "\"");
    }
    return value;
}

// Numbers are turned into text. Null, booleans, arrays, objects and absent values all give an
// empty text.
QString textOf(const QJsonValue& value) {
    if (value.isString()) {
        return value.toString();
    }
    if (value.isDouble()) {
        return QString::number(value.toDouble());
    }
    return {};
}

}  // namespace

PoiSearcher::PoiSearcher(WebServiceClient& client, const ServiceHosts& hosts)
    : m_client(client), m_baseUrl(hosts.baseUrl(WebService::BaiduPlace)) {}

// fetchJsonObject also uses this URL as its cache key. The URL holds the access key, so the same
// query under another key is fetched anew.
std::string PoiSearcher::requestUrl(const PoiRequestParam& params) const {
    std::string url = m_baseUrl + "/place/v2/search?ak=" + params.ak.toStdString() +
                      "&output=json&query=" + encodeQuery(params.keyword) +
                      "&page_size=" + std::to_string(params.pageSize) +
                      "&page_num=" + std::to_string(params.pageIndex) + "&scope=2";
    if (params.isBound) {
        url += "&bounds=" + encodeQuery(params.bounds);
    } else {
        url += "&region=" + encodeQuery(params.region);
    }
    if (!params.tag.isEmpty()) {
        url += "&tag=" + encodeQuery(params.tag);
    }
    return url;
}

std::vector<PoiData> PoiSearcher::get(const PoiRequestParam& params, PoiResponse& response) {
    const QJsonObject root = m_client.fetchJsonObject(WebService::BaiduPlace, requestUrl(params));
    response.status = required(root, "status").toInt();
    // On a failure status, message and total keep whatever values the caller's response already
    // had.
    if (response.status != 0) {
        return {};
    }
    response.message = textOf(required(root, "message"));
    response.total = required(root, "total").toInt();
    std::vector<PoiData> results;
    for (const QJsonValue& item : required(root, "results").toArray()) {
        const QJsonObject result = item.toObject();
        // A result without location or detail_info reads as an empty object. Its position then
        // becomes 0,0, and its tag and rating are empty.
        const QJsonObject location = result.value("location").toObject();
        const QJsonObject detail = result.value("detail_info").toObject();
        PoiData poi;
        poi.uid = textOf(result.value("uid"));
        poi.name = textOf(result.value("name"));
        poi.address = textOf(result.value("address"));
        poi.telephone = textOf(result.value("telephone"));
        poi.location = {location.value("lat").toDouble(), location.value("lng").toDouble()};
        poi.tag = textOf(detail.value("tag"));
        poi.overallRating = textOf(detail.value("overall_rating"));
        results.push_back(std::move(poi));
    }
    return results;
}

QString baiduStatusText(int status) {
    // The exact codes are matched first, then the ranges: 302 gives the quota text, while 0 and 1
    // give an empty text.
    switch (status) {
        case 2:
            return QStringLiteral("请求参数非法");
        case 3:
            return QStringLiteral("权限校验失败");
        case 4:
            return QStringLiteral("配额校验失败");
        case 5:
            return QStringLiteral("密钥不存在或者非法");
        default:
            break;
    }
    if (status >= 200 && status <= 299) {
        return QStringLiteral("无权限,请检查地图API密钥设置。");
    }
    if (status >= 300 && status <= 399) {
        return QStringLiteral("配额已用完。（每个百度帐号申请的密钥请求数: 10万次/天）");
    }
    return {};
}

std::vector<BaiduApiKey> loadBaiduApiKeys(const QString& setting) {
    std::vector<BaiduApiKey> keys;
    if (setting.isEmpty()) {
        return keys;
    }
    for (const QString& piece : setting.split(';', Qt::KeepEmptyParts)) {
        keys.push_back({piece, false});
    }
    return keys;
}

double boxSizeKm2(const LatLngBound& box) {
    const LatLng& ne = box.northEast;
    const LatLng& sw = box.southWest;
    // A box of 0.1° × 0.1° at the equator gives about 11.12 × 11.12 ≈ 123.6 km².
    const double width = distanceKm({ne.lat, sw.lng}, ne);
    const double height = distanceKm(ne, {sw.lat, ne.lng});
    return width * height;
}

double boxAreaKm2(const LatLngBound& box) {
    return std::ceil(boxSizeKm2(box));
}

int splitBound(const LatLngBound& box, std::vector<LatLngBound>& pieces, double subAreaKm2) {
    // The rounded area is used here, so any box with some area counts as at least 1 km².
    const double area = boxAreaKm2(box);
    int n = 2;
    // A box of no area (or a sub-area of no size) would never reach two pieces a side.
    if (area > 0 && subAreaKm2 > 0) {
        // 100 km² cut into pieces of 10 km² gives n = ceil(√10) = 4, so 16 pieces of about 6.25
        // km² each.
        n = static_cast<int>(std::ceil(std::sqrt(area / subAreaKm2)));
        // While n is under 2, the area is taken k times over. With pieces of 10 km², 1 km² stays
        // at n = 1 up to k = 10 (√1 = 1) and reaches n = 2 at k = 11 (√1.1 ≈ 1.05).
        for (int k = 2; n < 2; ++k) {
            n = static_cast<int>(std::ceil(std::sqrt(area * k / subAreaKm2)));
        }
    }
    const LatLng& ne = box.northEast;
    const LatLng& sw = box.southWest;
    // Steps are plain degree differences divided by n, so every piece spans the same number of
    // degrees, not the same km².
    const double lngStep = (ne.lng - sw.lng) / n;
    const double latStep = (ne.lat - sw.lat) / n;
    // Any earlier content of pieces is dropped, so the caller gets only this grid.
    pieces.clear();
    pieces.reserve(static_cast<std::size_t>(n) * static_cast<std::size_t>(n));
    for (int g = 0; g < n; ++g) {
        const double west = sw.lng + g * lngStep;
        // The clamps keep rounding in the step sums from reaching past the box's own east and
        // north edges.
        const double east = std::min(ne.lng, west + lngStep);
        for (int h = 0; h < n; ++h) {
            const double south = sw.lat + h * latStep;
            const double north = std::min(ne.lat, south + latStep);
            // Each piece is built as its north-east corner followed by its south-west corner.
            pieces.push_back({{north, east}, {south, west}});
        }
    }
    return n * n;
}

int appendBounds(const std::vector<LatLngBound>& pieces, std::vector<LatLngBound>& subAreas) {
    subAreas.insert(subAreas.end(), pieces.begin(), pieces.end());
    return static_cast<int>(subAreas.size());
}

bool isSearchBoxTooLarge(const LatLngBound& box) {
    // Raw degree spans, not kilometres, so a box 51° wide is refused at any latitude.
    return box.northEast.lng - box.southWest.lng > kMaxBoxDegrees ||
           box.northEast.lat - box.southWest.lat > kMaxBoxDegrees;
}

}  // namespace korvane
