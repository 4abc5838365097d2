/*
 * Fetches a route and terrain elevations from Google's directions and elevation web services and
 * turns them into the profile text. For a routed mode, elevationProfileText asks a RouteService
 * for a path, passes that path to an ElevationService, and measures the returned sample positions
 * on a sphere. GoogleRouteElevation implements both services over one WebServiceClient with
 * uncached requests, sending paths in the encoded polyline form built here. Service failures and
 * unreadable answers reach the caller as RouteError, and a missing key as MissingKeyError.
 */
#include "places/route_elevation.h"

#include <cmath>
#include <numbers>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include "core/polyline.h"
#include "places/place_errors.h"
#include "places/query_encoding.h"
#include "services/web_service_client.h"

namespace korvane {
namespace {

constexpr double kEarthRadius = 6378137.0;  // the sphere the map page's geometry uses

// Gives "lat,lng" with six decimals and "." as separator. For origin and destination, the comma is
// sent as it stands.
std::string latLngText(const LatLng& p) {
    return QString("%1,%2").arg(p.lat, 0, 'f', 6).arg(p.lng, 0, 'f', 6).toStdString();
}

void appendEncoded(std::string& out, long long value) {
    // Zig-zag sign: the value is doubled, and a negative one is inverted, so the sign lands in the
    // lowest bit. 1 becomes 2 and -1 becomes 1.
    unsigned long long v = value < 0 ? ~(static_cast<unsigned long long>(value) << 1)
                                     : static_cast<unsigned long long>(value) << 1;
    // Five bits at a time from the lowest, with 0x20 marking that more follow, each offset by 63
    // into printable ASCII. So 1 encodes as 'A' (2 + 63) and -1 as '@' (1 + 63).
    while (v >= 0x20) {
        out += static_cast<char>((0x20 | (v & 0x1F)) + 63);
        v >>= 5;
    }
    out += static_cast<char>(v + 63);
}

std::string encodePath(const std::vector<LatLng>& path) {
    std::string out;
    long long lastLat = 0;
    long long lastLng = 0;
    for (const LatLng& p : path) {
        // Coordinates are rounded to 1e-5 degrees, so 38.5 becomes 3850000. Each point is written
        // as its difference from the one before, the first from 0,0.
        const long long lat = std::llround(p.lat * 1e5);
        const long long lng = std::llround(p.lng * 1e5);
        appendEncoded(out, lat - lastLat);
        appendEncoded(out, lng - lastLng);
        lastLat = lat;
        lastLng = lng;
    }
    return out;
}

QString directionsFailure(const QString& status) {
    // Any status not named here is shown with the status itself appended.
    if (status == "ZERO_RESULTS" || status == "NOT_FOUND") {
        return "您所选取的几点之间无路可走，请拖动标注点更改路线。";
    }
    if (status == "OVER_QUERY_LIMIT") {
        return "24小时内请求次数超出允许的最大限额,请明天再试或更换IP。";
    }
    if (status == "UNKNOWN_ERROR") {
        return "因服务器出错而无法得到处理。如果您再试一次，该请求可能会成功。";
    }
    return "路线解析请求失败:" + status;
}

QJsonObject answerObject(const std::string& body, const char* service) {
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(body));
    // An unreadable answer becomes a RouteError here, unlike the WebServiceError of
    // WebServiceClient::fetchJsonObject.
    if (!document.isObject()) {
        throw RouteError(std::string(service) + "的回答无法读取。");
    }
    return document.object();
}

}  // namespace

QString travelModeWord(int index) {
    static const char* const kWords[] = {"direct", "walking", "driving", "transit"};
    // Indexes outside 0–3 fall back to "direct".
    return index >= 0 && index < 4 ? kWords[index] : "direct";
}

GoogleRouteElevation::GoogleRouteElevation(WebServiceClient& client, const ServiceHosts& hosts, QString key)
    : m_client(client), m_hosts(hosts), m_key(std::move(key)) {}

std::string GoogleRouteElevation::fetch(const std::string& url) {
    // Checked before every request, and the trimmed key is what gets sent.
    if (m_key.trimmed().isEmpty()) {
        throw MissingKeyError("GoogleMapsKey", "路线和高程服务");
    }
    // Uncached: a failure status (over the limit, a server error) must not stick.
    try {
        return m_client.get(WebService::GoogleMaps, url + "&key=" + encodeQuery(m_key.trimmed()));
    } catch (const WebServiceError& error) {
        // Connection failures are rewrapped, so the user sees the route text with the client's
        // reason inside it.
        throw RouteError("无法连接路线和高程服务（" + error.reason() + "），请检查网络和代理设置。");
    }
}

std::vector<LatLng> GoogleRouteElevation::route(const std::vector<LatLng>& points, const QString& mode) {
    if (points.size() < 2) {
        // Fewer than two points have no route, so they are returned unchanged.
        return points;
    }
    std::string url = m_hosts.baseUrl(WebService::GoogleMaps) +
                      "/maps/api/directions/json?origin=" + latLngText(points.front()) +
                      "&destination=" + latLngText(points.back()) + "&mode=" + encodeQuery(mode);
    if (points.size() > 2) {
        std::string waypoints;
        for (std::size_t i = 1; i + 1 < points.size(); ++i) {
            // Waypoints are joined by "|" and the whole list is then encoded, so "|" goes out as
            // %7C and the commas as %2C.
            waypoints += (i > 1 ? "|" : "") + latLngText(points[i]);
        }
        url += "&waypoints=" + encodeQuery(QString::fromStdString(waypoints));
    }
    const QJsonObject answer = answerObject(fetch(url), "路线服务");
    const QString status = answer.value("status").toString();
    if (status != "OK") {
        // An answer without a status counts as UNKNOWN_ERROR.
        throw RouteError(directionsFailure(status.isEmpty() ? "UNKNOWN_ERROR" : status).toStdString());
    }
    // A missing routes array or field reads as an empty string. An empty decoded path is then
    // reported as no route.
    const QString encoded = answer.value("routes")
                                .toArray()
                                .at(0)
                                .toObject()
                                .value("overview_polyline")
                                .toObject()
                                .value("points")
                                .toString();
    std::vector<LatLng> path;
    try {
        path = decodePolyline(encoded.toStdString());
    } catch (const Error&) {
        throw RouteError("路线服务的回答无法读取。");
    }
    if (path.empty()) {
        throw RouteError(directionsFailure("ZERO_RESULTS").toStdString());
    }
    return path;
}

std::vector<ElevationPoint> GoogleRouteElevation::elevations(const std::vector<LatLng>& path, int samples) {
    // The whole "enc:..." value goes through encodeQuery, so ':' is sent as %3A. samples is sent
    // as given.
    const std::string url = m_hosts.baseUrl(WebService::GoogleMaps) + "/maps/api/elevation/json?path=" +
                            encodeQuery(QString::fromStdString("enc:" + encodePath(path))) +
                            "&samples=" + std::to_string(samples);
    const QJsonObject answer = answerObject(fetch(url), "高程服务");
    const QString status = answer.value("status").toString();
    // No results is not an error here. The caller gets an empty list, and the profile text stays
    // empty.
    if (status == "ZERO_RESULTS") {
        return {};
    }
    if (status != "OK") {
        throw RouteError(
            ("高程请求失败:" + (status.isEmpty() ? QString("UNKNOWN_ERROR") : status)).toStdString());
    }
    std::vector<ElevationPoint> result;
    for (const QJsonValue& entry : answer.value("results").toArray()) {
        const QJsonObject item = entry.toObject();
        const QJsonObject location = item.value("location").toObject();
        // One incomplete entry rejects the whole answer rather than leaving a gap in the profile.
        if (!location.contains("lat") || !location.contains("lng") || !item.contains("elevation")) {
            throw RouteError("高程服务的回答缺少位置或高程。");
        }
        result.push_back({{location.value("lat").toDouble(), location.value("lng").toDouble()},
                          item.value("elevation").toDouble()});
    }
    return result;
}

double sphericalLength(const std::vector<LatLng>& path) {
    double total = 0.0;
    constexpr double kRad = std::numbers::pi / 180.0;
    for (std::size_t i = 1; i < path.size(); ++i) {
        const double lat1 = path[i - 1].lat * kRad;
        const double lat2 = path[i].lat * kRad;
        const double dLat = lat2 - lat1;
        const double dLng = (path[i].lng - path[i - 1].lng) * kRad;
        // Haversine on the sphere of kEarthRadius, with the min guarding asin against rounding
        // above 1. One degree of latitude gives 6378137 · π / 180 ≈ 111319 m.
        const double h = std::pow(std::sin(dLat / 2), 2) +
                         std::cos(lat1) * std::cos(lat2) * std::pow(std::sin(dLng / 2), 2);
        total += 2 * kEarthRadius * std::asin(std::min(1.0, std::sqrt(h)));
    }
    return total;
}

QString elevationProfileText(const std::vector<LatLng>& points, const QString& mode, int samples,
                             RouteService& routes, ElevationService& elevation) {
    if (points.size() < 2) {
        return {};
    }
    static const QStringList kRouted{"walking", "driving", "bicycling", "transit"};
    // Modes not in the list, "direct" among them, sample the clicked points themselves.
    const std::vector<LatLng> path = kRouted.contains(mode) ? routes.route(points, mode) : points;
    const std::vector<ElevationPoint> results = elevation.elevations(path, samples);
    if (results.empty()) {
        return {};
    }
    std::vector<LatLng> samplePath;
    QStringList numbers;
    for (const ElevationPoint& p : results) {
        samplePath.push_back(p.position);
        numbers << QString::number(p.position.lat, 'f', 6) << QString::number(p.position.lng, 'f', 6)
                << QString::number(p.elevation, 'f', 3);
    }
    // The length is that of the sample path, not of the route. Samples at (0,0) elevation 5 and
    // (1,0) elevation 7 give "111319|0.000000,0.000000,5.000,1.000000,0.000000,7.000".
    return QString::number(std::llround(sphericalLength(samplePath))) + "|" + numbers.join(",");
}

}  // namespace korvane
