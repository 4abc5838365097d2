#pragma once

// What the place features need from the settings, copied once on the user-interface thread so
// that workers never read the settings store.

#include <QString>

#include "io/http_client.h"
#include "places/service_hosts.h"

namespace korvane {

class Settings;

struct PlaceServices {
    HttpClientOptions http;  // the configured proxy, time-outs
    QString cacheFolder;     // the shared response cache
    ServiceHosts hosts;
    QString baiduAk;     // BaiduAK: the key list text
    QString tencentKey;  // TencentMapKey
    QString googleKey;   // GoogleMapsKey

    // Reads the settings (secrets included) and takes the hosts as given.
    static PlaceServices fromSettings(const Settings& settings, const ServiceHosts& hosts);
};

}  // namespace korvane
