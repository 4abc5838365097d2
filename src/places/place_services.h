#pragma once

// What the place features need from the settings, copied once on the user-interface thread so
// that workers never read the settings store.

#include <memory>

#include <QString>

#include "services/service_hosts.h"
#include "services/service_transport.h"

namespace korvane {

class Settings;

struct PlaceServices {
    // The web services with the configured proxy and time-outs, over the shared response cache.
    std::shared_ptr<ServiceTransport> transport;
    ServiceHosts hosts;
    QString baiduAk;     // BaiduAK: the key list text
    QString tencentKey;  // TencentMapKey
    QString googleKey;   // GoogleMapsKey

    // Reads the settings (secrets included) and takes the hosts as given.
    static PlaceServices fromSettings(const Settings& settings, const ServiceHosts& hosts);
};

}  // namespace korvane
