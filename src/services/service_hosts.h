#pragma once

// The hosts of the place web services. Each is fixed per service but may be replaced in the
// user's sources.json, so a service that moved is fixed without a rebuild (and tests point the
// services at a server of their own):
//   [ ..., {"services": {"baiduPlace": {"host": "api.example.org", "https": true}}} ]

#include <array>
#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include <QByteArray>
#include <QString>

namespace korvane {

enum class WebService {
    BaiduPlace,         // the Baidu Place API (POI search)
    TencentWebService,  // the Tencent map web services: geocoder, place suggestions (keyed)
    TencentMap,         // the Tencent map host's keyless reverse lookup
    GoogleGeocode,      // Google's geocoding service on its China host
    AmapDistrict,       // AMap's district service (region outlines, keyed)
    GoogleMaps,         // Google's keyed directions and elevation services
    BaiduRoadImage,     // the Baidu page's HD road tiles; "{s}" in the host is the server number 1-4
    BaiduLabelImage,    // the Baidu page's HD labels over imagery; "{s}" as above
};
inline constexpr int kWebServiceCount = 8;

// Whether and how long the answers of a service are kept in the shared response cache. Only an
// HTTP 200 answer that reads as a JSON object is ever kept: failures, other statuses, empty
// answers and anything else never are.
struct CachePolicy {
    bool cached = false;               // false: every request asks the service
    std::chrono::seconds lifetime{0};  // how long a kept answer is used; 0: it never expires
};

struct ServiceHost {
    std::string host;  // name with an optional ":port"
    bool https = false;
};

class ServiceHosts {
public:
    // The built-in hosts.
    ServiceHosts();

    // "https://host" or "http://host", without a trailing "/".
    std::string baseUrl(WebService service) const;
    const ServiceHost& host(WebService service) const { return m_hosts[static_cast<std::size_t>(service)]; }
    void setHost(WebService service, ServiceHost host) {
        m_hosts[static_cast<std::size_t>(service)] = std::move(host);
    }
    // The name used in sources.json ("baiduPlace", "tencentWebService", "tencentMap", "googleGeocode",
    // "amapDistrict", "googleMaps", "baiduRoadImage", "baiduLabelImage").
    static const char* serviceName(WebService service);
    // The service in the words of messages ("百度地点检索").
    static QString serviceTitle(WebService service);
    // The largest answer the program reads from the service (the README lists them); a longer
    // answer is refused unread.
    static std::size_t maxAnswerBytes(WebService service);
    // Whether and how long the service's answers are cached.
    static CachePolicy cachePolicy(WebService service);

    // The built-in hosts with the "services" entries of a sources.json text applied. A bad entry
    // (unknown service, a host that is not a host name) adds a "file:line"-less message to
    // `problems` and is ignored; a text that is not a JSON array changes nothing. Never throws.
    // The user's file is read once per process, by the engine context.
    static ServiceHosts fromJson(const QByteArray& json, const QString& fileName,
                                 std::vector<std::string>& problems);

private:
    std::array<ServiceHost, kWebServiceCount> m_hosts;
};

}  // namespace korvane
