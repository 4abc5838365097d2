#pragma once

// Names of positions and positions of names through the map providers' web services, every
// request through the shared response cache: the administrative path of a point (three
// services in turn), the address and nearby places of a point, and the position of a name.

#include <vector>

#include <QString>

#include "core/geo_types.h"
#include "places/poi_data.h"
#include "services/service_hosts.h"

namespace korvane {

class WebServiceClient;

struct GeocodeResponse {
    LatLng location;
    QString formattedAddress;
    QString status;  // "OK" on success, empty otherwise
};

struct ReverseGeocodeResponse {
    QString formattedAddress;
    std::vector<PoiData> pois;  // only uid, name, address and location (GCJ-02) are filled
};

// The four administrative names of a point below the nation.
struct AdminPathParts {
    QString province;
    QString city;
    QString county;
    QString town;

    friend bool operator==(const AdminPathParts&, const AdminPathParts&) = default;
};

// The keys of the keyed services; an empty key skips (path) or refuses (address) the service.
struct GeocoderKeys {
    QString tencent;  // TencentMapKey
    QString google;   // GoogleMapsKey; the China host answers without one too
};

// Not thread-safe (it uses the caller's client): one per thread.
class Geocoder {
public:
    Geocoder(WebServiceClient& client, const ServiceHosts& hosts, GeocoderKeys keys);

    // The administrative path "nation,province,city,district[,town]" of a point (cells of 0.01°),
    // from the first of three services that names it: the Tencent geocoder (only when
    // `allowKeyed` and a Tencent key is set), the Tencent map host's reverse lookup (a single
    // name), Google's geocoder. Empty when the services answered and none names the point.
    // Throws WebServiceError (the first service that failed) when none names the point and one
    // of them could not be reached or gave no JSON; PlaceServiceError when an answer lacks a
    // field the lookup relies on.
    QString reverseGeocodePath(bool allowKeyed, double lng, double lat);

    // The address of a point and, with `withPois`, the places near it (Tencent geocoder). Fills
    // `response` only when the service answers with status 0. Throws MissingKeyError without a
    // TencentMapKey, WebServiceError when the service cannot be reached or gives no JSON.
    void reverseGeocode(bool withPois, double lng, double lat, ReverseGeocodeResponse& response);

    // The position of a place name (Google's geocoder); an answer without a place leaves
    // `response` as it was. The formatted address loses a leading "中国" and a trailing postal
    // code. Throws WebServiceError when the service cannot be reached or gives no JSON.
    void geocode(const QString& name, GeocodeResponse& response);

    // The province, city, county and town of a point (the keyed service allowed). Throws as
    // reverseGeocodePath does.
    AdminPathParts splitAdminPath(double lng, double lat);

private:
    WebServiceClient& m_client;
    ServiceHosts m_hosts;
    GeocoderKeys m_keys;
};

// The names of an administrative path: with a municipality (北京市, 上海市, 天津市, 重庆市) and
// exactly four names, the province is also the city and the county is the first name below it
// that differs; otherwise names 1 to 4 in order.
AdminPathParts splitAdminPathText(const QString& path);

// A formatted address without a leading "中国" and without "邮政编码" and what follows it.
QString trimFormattedAddress(QString address);

}  // namespace korvane
