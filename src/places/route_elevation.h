#pragma once

// The route and elevation behind the elevation profile: a route through the clicked points
// (or straight lines between them), the terrain elevation at evenly spaced samples along it,
// and the result text "L|lat,lng,ele,..." the elevation window reads.

#include <string>
#include <vector>

#include <QString>

#include "core/error.h"
#include "core/geo_types.h"
#include "services/service_hosts.h"

namespace korvane {

class WebServiceClient;

// A route or elevation request failed; the message is the text shown to the user.
class RouteError : public Error {
public:
    explicit RouteError(const std::string& what) : Error(what, ErrorKind::Network) {}
};

// The words of the travel modes; any other word counts as "direct".
QString travelModeWord(int index);  // 0 "direct", 1 "walking", 2 "driving", 3 "transit"

struct ElevationPoint {
    LatLng position;
    double elevation = 0.0;  // metres
};

// A route through points, first to last with the others as stop-overs in order.
class RouteService {
public:
    virtual ~RouteService() = default;
    // The route's path for `mode` ("walking", "driving", "bicycling", "transit"). Throws
    // RouteError with the user's text when the service finds no route or fails, and
    // MissingKeyError without a key.
    virtual std::vector<LatLng> route(const std::vector<LatLng>& points, const QString& mode) = 0;
};

// Elevations at `samples` evenly spaced positions along a path.
class ElevationService {
public:
    virtual ~ElevationService() = default;
    // Empty when the service answered with no results. Throws RouteError when it fails and
    // MissingKeyError without a key.
    virtual std::vector<ElevationPoint> elevations(const std::vector<LatLng>& path, int samples) = 0;
};

// Google's directions and elevation web services; the key is the setting GoogleMapsKey.
// Not thread-safe (it uses the caller's client).
class GoogleRouteElevation : public RouteService, public ElevationService {
public:
    GoogleRouteElevation(WebServiceClient& client, const ServiceHosts& hosts, QString key);
    std::vector<LatLng> route(const std::vector<LatLng>& points, const QString& mode) override;
    std::vector<ElevationPoint> elevations(const std::vector<LatLng>& path, int samples) override;

private:
    std::string fetch(const std::string& url);

    WebServiceClient& m_client;
    ServiceHosts m_hosts;
    QString m_key;
};

// The result text of the profile through `points` for the travel mode word `mode`: "direct"
// samples the straight lines between the points, any other mode the route of `routes`. The
// length is the great-circle length of the sample path, rounded to whole metres; positions with
// six decimals, elevations with three. Empty when the elevation service gave no results or
// fewer than two points were given. Throws what the services throw.
QString elevationProfileText(const std::vector<LatLng>& points, const QString& mode, int samples,
                             RouteService& routes, ElevationService& elevation);

// The great-circle length of a path in metres on the sphere of radius 6378137 m.
double sphericalLength(const std::vector<LatLng>& path);

}  // namespace korvane
