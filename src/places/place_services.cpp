/*
 * Builds a settings snapshot for the place features: a web-service transport from the settings'
 * proxy and time-out options, the given hosts, and three service keys read by name.
 */
#include "places/place_services.h"

#include "config/settings.h"
#include "services/web_services.h"

namespace korvane {

PlaceServices PlaceServices::fromSettings(const Settings& settings, const ServiceHosts& hosts) {
    PlaceServices services;
    services.transport = makeWebServices(webServiceOptions(settings));
    services.hosts = hosts;
    services.baiduAk = settings.text("BaiduAK");
    services.tencentKey = settings.text("TencentMapKey");
    services.googleKey = settings.text("GoogleMapsKey");
    return services;
}

}  // namespace korvane
