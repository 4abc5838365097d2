#pragma once

// Finds which imagery versions of the Google satellite map still deliver a tile for a place:
// older version numbers often show older imagery.

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "core/map_source.h"
#include "io/http_client.h"

namespace korvane {

class Settings;

// The oldest version a scan asks for.
inline constexpr int kOldestImageryVersion = 130;

struct ImageryScanRequest {
    // Host, path and scheme of the imagery source (mtGoogleSatellite, after the user's
    // sources file). "{s}" in the host becomes a server number from 0 to 3.
    SourceTemplate source;
    double lat = 0.0;
    double lng = 0.0;
    int newest = 0;  // versions newest down to kOldestImageryVersion are asked for
    HttpClientOptions http;
};

struct ImageryScanResult {
    std::vector<int> versions;  // newest first
    int requests = 0;
    bool cancelled = false;
    std::string error;  // the transport error that ended the scan; empty otherwise
};

// The request of a scan around the saved map centre (Latitude, Longitude) from
// SatMapTileVerNew down, through the configured proxy with the program's user agent.
// SatMapTileVerNew that is not a number asks for nothing. Throws ConversionError for a proxy
// port that is not a number.
ImageryScanRequest imageryScanFromSettings(const Settings& settings, const SourceTemplate& source);

// The probe tile's address for `version`: the zoom-16 tile of the position.
std::string imageryProbeUrl(const ImageryScanRequest& request, int version, int server);

// Asks for the probe tile of every version from request.newest down to
// kOldestImageryVersion, one request after the other; a version answered with status 200 and
// more than 1024 bytes is listed and handed to `found` (on the calling thread). A transport
// error or `cancel` ends the scan, keeping the versions found so far. Blocks; meant for a
// background thread. Throws HttpError only when libcurl cannot be set up.
ImageryScanResult scanImageryVersions(const ImageryScanRequest& request,
                                      const std::function<void(int)>& found,
                                      const std::atomic<bool>* cancel = nullptr);

}  // namespace korvane
