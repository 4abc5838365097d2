#include "places/place_services.h"

#include "config/settings.h"
#include "places/web_service_client.h"

namespace korvane {

PlaceServices PlaceServices::fromSettings(const Settings& settings, const ServiceHosts& hosts) {
    PlaceServices services;
    services.http = WebServiceClient::optionsFromSettings(settings);
    services.cacheFolder = WebServiceClient::defaultCacheFolder();
    services.hosts = hosts;
    services.baiduAk = settings.text("BaiduAK");
    services.tencentKey = settings.text("TencentMapKey");
    services.googleKey = settings.text("GoogleMapsKey");
    return services;
}

}  // namespace korvane
