/*
 * Asks the map providers' web services, through the shared client, for the names and positions of
 * points, and turns their JSON answers into paths, addresses and place lists. reverseGeocodePath
 * tries three services in a fixed order and keeps the first network failure, throwing it only if
 * no service names the point. splitAdminPath splits that result into administrative parts. A field
 * the code relies on but the answer lacks raises PlaceServiceError at once through the required
 * helpers, instead of being read as empty.
 */
#include "places/geocoder.h"

#include <optional>

#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>

#include "places/place_errors.h"
#include "places/query_encoding.h"
#include "services/web_service_client.h"

namespace korvane {
namespace {

QString fixed(double value, int decimals) {
    return QString::number(value, 'f', decimals);  // "." whatever the locale
}

// A field the lookup reads without a test: its absence ends the lookup.
QJsonValue required(const QJsonObject& object, const char* field) {
    // Only an absent field counts as missing. A field that is present with a null value passes and
    // reads as empty or zero.
    const QJsonValue value = object.value(field);
    if (value.isUndefined()) {
        throw PlaceServiceError(std::string("地名服务的回答缺少字段 \"") + field + "\"");
    }
    return value;
}

QString requiredText(const QJsonObject& object, const char* field) {
    return required(object, field).toString();
}

}  // namespace

Geocoder::Geocoder(WebServiceClient& client, const ServiceHosts& hosts, GeocoderKeys keys)
    : m_client(client), m_hosts(hosts), m_keys(std::move(keys)) {}

QString Geocoder::reverseGeocodePath(bool allowKeyed, double lng, double lat) {
    // A service that cannot be reached leaves the lookup to the next one; when none names the
    // point, the first failure is the answer, not an empty path.
    std::optional<WebServiceError> failure;
    // Only WebServiceError is caught, and only the first one is kept. A PlaceServiceError from a
    // missing field leaves the whole lookup at once instead of moving on to the next service.
    const auto ask = [&](WebService service, const std::string& url, TextEncoding encoding) {
        try {
            return std::optional<QJsonObject>(m_client.fetchJsonObject(service, url, encoding));
        } catch (const WebServiceError& error) {
            if (!failure) {
                failure = error;
            }
            return std::optional<QJsonObject>();
        }
    };

    if (allowKeyed && !m_keys.tencent.isEmpty()) {
        // Coordinates are rounded to two decimals, so every point in a 0.01° cell asks for the
        // same URL. This service takes latitude first, while the reverse lookup below takes
        // longitude first.
        const std::string url = m_hosts.baseUrl(WebService::TencentWebService) +
                                "/ws/geocoder/v1/?location=" + fixed(lat, 2).toStdString() + "," +
                                fixed(lng, 2).toStdString() + "&key=" + encodeQuery(m_keys.tencent);
        const auto root = ask(WebService::TencentWebService, url, TextEncoding::Utf8);
        // A non-zero status, like an unreachable service, moves on to the next service.
        if (root && required(*root, "status").toInt() == 0) {
            QString path;
            const QJsonObject result = root->value("result").toObject();
            if (result.contains("address_component")) {
                const QJsonObject parts = result.value("address_component").toObject();
                path = QStringList{requiredText(parts, "nation"), requiredText(parts, "province"),
                                   requiredText(parts, "city"), requiredText(parts, "district")}
                           .join(',');
            }
            const QJsonObject reference = result.value("address_reference").toObject();
            if (reference.contains("town")) {
                path += ',' + requiredText(reference.value("town").toObject(), "title");
            }
            // A Tencent answer that names nothing falls through to the reverse lookup.
            if (!path.isEmpty()) {
                return path;
            }
        }
    }

    const std::string rgeoc = m_hosts.baseUrl(WebService::TencentMap) +
                              "/rgeoc/?lnglat=" + fixed(lng, 2).toStdString() + "," +
                              fixed(lat, 2).toStdString() + "&output=json&fr=mapapi";
    // This host answers in GBK. The name of its first result alone becomes the path, and an empty
    // name moves on to Google.
    if (const auto root = ask(WebService::TencentMap, rgeoc, TextEncoding::Gbk)) {
        const QJsonObject info = required(*root, "info").toObject();
        const QJsonArray results = root->value("detail").toObject().value("results").toArray();
        if (required(info, "error").toInt() == 0 && !results.isEmpty()) {
            const QString name = results.first().toObject().value("name").toString();
            if (!name.isEmpty()) {
                return name;
            }
        }
    }

    std::string google = m_hosts.baseUrl(WebService::GoogleGeocode) +
                         "/maps/api/geocode/json?latlng=" + fixed(lat, 2).toStdString() + "," +
                         fixed(lng, 2).toStdString() + "&language=zh-cn";
    if (!m_keys.google.isEmpty()) {
        google += "&key=" + encodeQuery(m_keys.google);
    }
    if (const auto root = ask(WebService::GoogleGeocode, google, TextEncoding::Utf8)) {
        const QJsonArray results = required(*root, "results").toArray();
        if (!results.isEmpty()) {
            const QJsonArray components = results.first().toObject().value("address_components").toArray();
            QStringList names;
            // Components are read from last to first, so the path runs from the largest region
            // down. Only components with more than one type are kept: components A (two types), B
            // (one) and C (two) give "C,A".
            for (qsizetype i = components.size() - 1; i >= 0; --i) {
                const QJsonObject component = components[i].toObject();
                if (component.value("types").toArray().size() > 1) {
                    names << requiredText(component, "long_name");
                }
            }
            // An empty name list is returned only when no earlier service failed. Otherwise the
            // stored failure is thrown below.
            if (!names.isEmpty() || !failure) {
                return names.join(',');
            }
        }
    }
    // Reached when Google failed, gave no results, or named nothing after an earlier failure. The
    // first failure wins over an empty answer.
    if (failure) {
        throw *failure;
    }
    return {};
}

void Geocoder::reverseGeocode(bool withPois, double lng, double lat, ReverseGeocodeResponse& response) {
    if (m_keys.tencent.isEmpty()) {
        throw MissingKeyError("TencentMapKey", "地址查询（腾讯地图地理编码）");
    }
    std::string url = m_hosts.baseUrl(WebService::TencentWebService) +
                      "/ws/geocoder/v1/?location=" + fixed(lat, 6).toStdString() + "," +
                      fixed(lng, 6).toStdString() + "&key=" + encodeQuery(m_keys.tencent);
    if (withPois) {
        url += "&get_poi=1";
    }
    const QJsonObject root = m_client.fetchJsonObject(WebService::TencentWebService, url);
    const QJsonValue status = required(root, "status");
    // The status may arrive as a number or as a string, and both 0 and "0" become "0". Any other
    // status returns with `response` untouched.
    const QString statusText = status.isString() ? status.toString() : QString::number(status.toInt());
    if (statusText != "0") {
        return;
    }
    const QJsonObject result = required(root, "result").toObject();
    response.formattedAddress = result.value("address").toString();
    if (!withPois) {
        return;
    }
    // Fields a place lacks come out empty, and a missing coordinate comes out as 0.
    for (const QJsonValue& item : result.value("pois").toArray()) {
        const QJsonObject place = item.toObject();
        const QJsonObject location = place.value("location").toObject();
        PoiData poi;
        poi.uid = place.value("id").toString();
        poi.name = place.value("title").toString();
        poi.address = place.value("address").toString();
        poi.location = {location.value("lat").toDouble(), location.value("lng").toDouble()};
        response.pois.push_back(std::move(poi));
    }
}

void Geocoder::geocode(const QString& name, GeocodeResponse& response) {
    std::string url = m_hosts.baseUrl(WebService::GoogleGeocode) +
                      "/maps/api/geocode/json?address=" + encodeQuery(name) + "&sensor=false&language=zh-cn";
    if (!m_keys.google.isEmpty()) {
        url += "&key=" + encodeQuery(m_keys.google);
    }
    const QJsonObject root = m_client.fetchJsonObject(WebService::GoogleGeocode, url);
    // Any other status leaves the location and status as they were.
    if (root.value("status").toString() == "OK") {
        const QJsonObject first = required(root, "results").toArray().first().toObject();
        const QJsonObject location = required(required(first, "geometry").toObject(), "location").toObject();
        response.status = "OK";
        response.location = {location.value("lat").toDouble(), location.value("lng").toDouble()};
        response.formattedAddress = first.value("formatted_address").toString();
    }
    if (!response.formattedAddress.isEmpty()) {
        response.formattedAddress = trimFormattedAddress(response.formattedAddress);
    }
}

AdminPathParts Geocoder::splitAdminPath(double lng, double lat) {
    return splitAdminPathText(reverseGeocodePath(true, lng, lat));
}

AdminPathParts splitAdminPathText(const QString& path) {
    AdminPathParts parts;
    if (path.isEmpty()) {
        return parts;
    }
    const QStringList names = path.split(',');
    const qsizetype n = names.size();
    // These names are searched for anywhere in the path, not only as name 1.
    const bool municipality = path.contains("北京市") || path.contains("上海市") || path.contains("天津市") ||
                              path.contains("重庆市");
    // Example: "中国,北京市,北京市,朝阳区" gives "北京市" as both province and city. Since names 1 and 2 match,
    // the county is "朝阳区".
    if (municipality && n == 4) {
        parts.province = names[1];
        parts.city = names[1];
        parts.county = names[1] != names[2] ? names[2] : names[3];
        return parts;
    }
    // Name 0, the nation, is never stored. "中国,广东省,深圳市,南山区,粤海街道" fills all four parts in order,
    // and any names after the fifth are dropped.
    if (n > 1)
        parts.province = names[1];
    if (n > 2)
        parts.city = names[2];
    if (n > 3)
        parts.county = names[3];
    if (n > 4)
        parts.town = names[4];
    return parts;
}

QString trimFormattedAddress(QString address) {
    if (address.startsWith(QStringLiteral("中国"))) {
        // Removes the two characters of "中国", so "中国北京市东城区邮政编码…" ends as "北京市东城区".
        address.remove(0, 2);
    }
    const qsizetype postcode = address.indexOf(QStringLiteral("邮政编码"));
    // indexOf finds the first occurrence, so everything from it onward is dropped.
    if (postcode >= 0) {
        address.truncate(postcode);
    }
    return address;
}

}  // namespace korvane
