#pragma once

#include <string>

#include "core/map_source.h"
#include "download/url_settings.h"

namespace korvane {

class Settings;

// The browser identification every request carries.
inline constexpr const char* kUserAgent =
    "Mozilla/5.0 (Windows NT 6.1; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/41.0.2272.118 Safari/537.36";

// Everything a download worker needs, copied from the settings when a download starts.
// Each worker keeps its own copy; workers never read the settings store.
struct DownloadSettings {
    int proxyType = 0;  // 0 none, 1 system settings copied in, 2 custom; 1 and 2 use host and port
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
