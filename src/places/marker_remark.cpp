/*
 * Turns a reverse-geocoding answer into a marker remark, and runs that lookup for a point.
 */
#include "places/marker_remark.h"

#include <QStringList>

#include "services/web_service_client.h"

namespace korvane {

QString markerRemarkText(const ReverseGeocodeResponse& response) {
    QString remark = response.formattedAddress;
    QStringList names;
    for (const PoiData& poi : response.pois) {
        // Stops at kMarkerRemarkPlaces names. Example: eight places give "address (A,B,C,D,E)".
        if (names.size() == kMarkerRemarkPlaces) {
            break;
        }
        names << poi.name;
    }
    if (!names.isEmpty()) {
        remark += " (" + names.join(',') + ")";
    }
    return remark;
}

QString lookUpMarkerRemark(const PlaceServices& services, double lat, double lng,
                           const std::atomic<bool>* cancel) {
    WebServiceClient client(services.transport);
    client.setCancelFlag(cancel);
    Geocoder geocoder(client, services.hosts, {services.tencentKey, services.googleKey});
    ReverseGeocodeResponse response;
    // The longitude is passed before the latitude, the reverse of this function's own parameter
    // order.
    geocoder.reverseGeocode(true, lng, lat, response);
    return markerRemarkText(response);
}

}  // namespace korvane
