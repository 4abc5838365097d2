#pragma once

// The web services as the program asks them: curl with the settings' proxy and time-outs, and
// the shared response cache in front.

#include <memory>

#include <QString>

#include "io/http_client.h"
#include "services/response_cache.h"
#include "services/service_transport.h"

namespace korvane {

class Settings;

// The proxy and the time-outs (ConnectTimeout, TransferTimeout) of the settings, as tile
// downloads use them, with compressed answers accepted.
HttpClientOptions webServiceOptions(const Settings& settings);

// Curl with `options` behind a response cache in `cacheFolder`.
std::shared_ptr<ServiceTransport> makeWebServices(HttpClientOptions options,
                                                  QString cacheFolder = ResponseCache::defaultFolder());

}  // namespace korvane
