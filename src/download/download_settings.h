#pragma once

#include <string>

#include "core/map_source.h"
#include "download/url_settings.h"
#include "io/http_client.h"

namespace korvane {

class Settings;

// Everything a download worker needs, copied from the settings when a download starts.
// Each worker keeps its own copy; workers never read the settings store.
struct DownloadSettings {
    // 0 none, 1 the system's proxy (the environment's when it names one, else the address the
    // settings dialog copied in), 2 custom; 1 and 2 use host and port
    int proxyType = 0;
    std::string proxyHost;
    std::string proxyPort;
    std::string proxyUser;
    std::string proxyPass;
    UrlSettings url;
    std::string outputDirectory;  // root of the tile cache
    MapType mapType = MapType::GoogleHybrid;
    int failedTryTimes = 5;  // attempts per tile; 0 = no limit
    bool overWriteDownload = false;
    std::string logFileName;  // the task's log
    int downloadDelay = 2;    // seconds before a repeated attempt
    int tilePathStyleIndex = 0;  // 0: z/x/y, otherwise z/y/x
    std::string userAgent = kUserAgent;
    int connectTimeoutSeconds = 15;   // a server that never answers must not hold a worker
    int transferTimeoutSeconds = 60;  // for one whole request

    // Fills the record from the settings (secrets included) for `type`, logging to `logFileName`.
    static DownloadSettings fromSettings(const Settings& settings, MapType type, const std::string& logFileName);
};

}  // namespace korvane
