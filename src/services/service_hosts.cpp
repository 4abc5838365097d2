/*
 * Holds the one table of built-in services: each service's config name, message title, default
 * host, answer limit and cache policy. The static lookups index that table by the enum's value,
 * while a ServiceHosts object carries its own copy of the hosts only. fromJson starts from the
 * built-in hosts and applies validated overrides from a sources.json array, collecting a message
 * for each rejected entry instead of throwing.
 */
#include "services/service_hosts.h"

#include <algorithm>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStringList>

namespace korvane {
namespace {

constexpr std::size_t kMiB = 1024 * 1024;

// Places, addresses and outlines change slowly: their answers are kept until the user clears
// the cache. Routes and heights are asked afresh; the image hosts are loaded by the map page.
constexpr CachePolicy kKept{true, std::chrono::seconds(0)};
constexpr CachePolicy kNeverCached{false, std::chrono::seconds(0)};

// One row of the service table. serverNumbered chooses the host pattern in fromJson that accepts
// "{s}".
struct BuiltIn {
    WebService service;
    const char* name;
    const char* title;  // the service in the words of messages
    ServiceHost host;
    // The largest answer read. A page of 20 places, an address or a list of suggestions is a few
    // kilobytes; outlines and routes are long texts. Anything above is refused, not parsed.
    std::size_t maxAnswerBytes;
    CachePolicy cache;
    bool serverNumbered = false;  // the host may hold "{s}", filled in by the map page
};

// The static lookups use the enum value as the index, so entries must stay in enum order and
// number exactly kWebServiceCount. Only the constructor goes by each entry's service field.
const std::array<BuiltIn, kWebServiceCount> kBuiltIn{{
    {WebService::BaiduPlace, "baiduPlace", "百度地点检索", {"api.map.baidu.com", false}, 1 * kMiB, kKept},
    {WebService::TencentWebService,
     "tencentWebService",
     "腾讯地图Web服务",
     {"apis.map.qq.com", true},
     1 * kMiB,
     kKept},
    {WebService::TencentMap, "tencentMap", "腾讯地图地址服务", {"apis.map.qq.com", false}, 1 * kMiB, kKept},
    {WebService::GoogleGeocode,
     "googleGeocode",
     "谷歌地理编码服务",
     {"maps.google.cn", false},
     1 * kMiB,
     kKept},
    {WebService::AmapDistrict,
     "amapDistrict",
     "高德地图行政区划服务",
     {"restapi.amap.com", false},
     32 * kMiB,
     kKept},
    {WebService::GoogleMaps,
     "googleMaps",
     "谷歌路线和高程服务",
     {"maps.googleapis.com", true},
     4 * kMiB,
     kNeverCached},
    {WebService::BaiduRoadImage,
     "baiduRoadImage",
     "百度高清路网图",
     {"shangetu{s}.map.bdimg.com", false},
     1 * kMiB,
     kNeverCached,
     true},
    {WebService::BaiduLabelImage,
     "baiduLabelImage",
     "百度高清注记图",
     {"shangetu{s}.map.bdimg.com", false},
     1 * kMiB,
     kNeverCached,
     true},
}};

// Lists the accepted names, in table order, for the unknown-service message.
QString serviceNames() {
    QStringList names;
    for (const BuiltIn& builtIn : kBuiltIn) {
        names << builtIn.name;
    }
    return names.join(", ");
}

}  // namespace

ServiceHosts::ServiceHosts() {
    for (const BuiltIn& builtIn : kBuiltIn) {
        m_hosts[static_cast<std::size_t>(builtIn.service)] = builtIn.host;
    }
}

std::string ServiceHosts::baseUrl(WebService service) const {
    const ServiceHost& entry = host(service);
    return (entry.https ? "https://" : "http://") + entry.host;
}

const char* ServiceHosts::serviceName(WebService service) {
    return kBuiltIn[static_cast<std::size_t>(service)].name;
}

QString ServiceHosts::serviceTitle(WebService service) {
    return QString::fromUtf8(kBuiltIn[static_cast<std::size_t>(service)].title);
}

std::size_t ServiceHosts::maxAnswerBytes(WebService service) {
    return kBuiltIn[static_cast<std::size_t>(service)].maxAnswerBytes;
}

CachePolicy ServiceHosts::cachePolicy(WebService service) {
    return kBuiltIn[static_cast<std::size_t>(service)].cache;
}

ServiceHosts ServiceHosts::fromJson(const QByteArray& json, const QString& fileName,
                                    std::vector<std::string>& problems) {
    ServiceHosts hosts;
    const QJsonDocument document = QJsonDocument::fromJson(json);
    if (!document.isArray()) {
        // No problem is added here, and every host stays built in.
        return hosts;  // the map source overrides report a file they cannot read
    }
    static const QRegularExpression kHost("^[A-Za-z0-9.\\-]+(:[0-9]{1,5})?$");
    static const QRegularExpression kNumberedHost("^([A-Za-z0-9.\\-]|\\{s\\})+(:[0-9]{1,5})?$");
    const auto report = [&](const QString& text) {
        problems.push_back(QString("%1: %2; entry ignored").arg(fileName, text).toStdString());
    };
    for (const QJsonValue& entry : document.array()) {
        const QJsonValue services = entry.toObject().value("services");
        // Array items without a "services" key, including items that are not objects, are skipped
        // silently.
        if (services.isUndefined()) {
            continue;
        }
        if (!services.isObject()) {
            report("\"services\" must be an object of services");
            continue;
        }
        const QJsonObject table = services.toObject();
        for (auto it = table.begin(); it != table.end(); ++it) {
            const auto builtIn = std::find_if(kBuiltIn.begin(), kBuiltIn.end(),
                                              [&](const BuiltIn& b) { return it.key() == b.name; });
            if (builtIn == kBuiltIn.end()) {
                report(QString("unknown service \"%1\" (expected %2)").arg(it.key(), serviceNames()));
                continue;
            }
            // it.value() may be any JSON type. toObject gives an empty object for a non-object,
            // which is why isObject is tested together with the host below.
            const QJsonObject fields = it.value().toObject();
            const QString host = fields.value("host").toString();
            const QRegularExpression& pattern = builtIn->serverNumbered ? kNumberedHost : kHost;
            if (!it.value().isObject() || !pattern.match(host).hasMatch() ||
                (fields.contains("https") && !fields.value("https").isBool())) {
                report(QString("service \"%1\" needs a \"host\" (name with an optional port) and an optional "
                               "\"https\" of true or false")
                           .arg(it.key()));
                continue;
            }
            // toBool falls back to the built-in's https when the key is absent. A later entry for
            // the same service replaces an earlier one, since setHost overwrites.
            ServiceHost replaced{host.toStdString(), fields.value("https").toBool(builtIn->host.https)};
            hosts.setHost(builtIn->service, std::move(replaced));
        }
    }
    return hosts;
}

}  // namespace korvane
