#include "download/imagery_versions.h"

#include <random>

#include "config/settings.h"
#include "core/tile_math.h"
#include "download/download_settings.h"

namespace korvane {

namespace {

constexpr int kProbeZoom = 16;
constexpr std::size_t kSmallestImageBytes = 1024;

// Fills the catalogue's printf-style template: "%s" and "%d" in order.
std::string fillTemplate(const std::string& pattern, const std::vector<std::string>& values) {
    std::string result;
    std::size_t next = 0;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '%' && i + 1 < pattern.size() && (pattern[i + 1] == 's' || pattern[i + 1] == 'd') &&
            next < values.size()) {
            result += values[next++];
            ++i;
        } else {
            result += pattern[i];
        }
    }
    return result;
}

}  // namespace

ImageryScanRequest imageryScanFromSettings(const Settings& settings, const SourceTemplate& source) {
    ImageryScanRequest request;
    request.source = source;
    request.lat = settings.floatValue("Latitude");
    request.lng = settings.floatValue("Longitude");
    bool ok = false;
    request.newest = settings.text("SatMapTileVerNew").trimmed().toInt(&ok);
    if (!ok) {
        request.newest = 0;
    }
    const DownloadSettings download = DownloadSettings::fromSettings(settings, MapType::GoogleSatellite, {});
    if (download.proxyType != 0 && !download.proxyHost.empty() && !download.proxyPort.empty()) {
        request.http.proxyUrl = httpProxyUrl(download.proxyHost, download.proxyPort);
        request.http.proxyUser = download.proxyUser;
        request.http.proxyPassword = download.proxyPass;
    }
    request.http.userAgent = kUserAgent;
    return request;
}

std::string imageryProbeUrl(const ImageryScanRequest& request, int version, int server) {
    const TilePoint tile = latLngToTile(kProbeZoom, request.lat, request.lng);
    std::string host = request.source.host;
    if (const auto at = host.find("{s}"); at != std::string::npos) {
        host.replace(at, 3, std::to_string(server));
    }
    return std::string(request.source.https ? "https://" : "http://") + host +
           fillTemplate(request.source.path, {std::to_string(version), std::to_string(tile.x),
                                              std::to_string(tile.y), std::to_string(kProbeZoom)});
}

ImageryScanResult scanImageryVersions(const ImageryScanRequest& request,
                                      const std::function<void(int)>& found,
                                      const std::atomic<bool>* cancel) {
    ImageryScanResult result;
    if (request.newest < kOldestImageryVersion) {
        return result;
    }
    HttpClient client;
    client.configure(request.http);
    std::mt19937 random{std::random_device{}()};
    std::uniform_int_distribution<int> servers(0, 3);
    std::string body;
    for (int version = request.newest; version >= kOldestImageryVersion; --version) {
        if (cancel != nullptr && cancel->load()) {
            result.cancelled = true;
            break;
        }
        ++result.requests;
        const HttpResult answer =
            client.get(imageryProbeUrl(request, version, servers(random)), body, cancel);
        if (answer.cancelled) {
            result.cancelled = true;
            break;
        }
        if (!answer.answered) {
            result.error = answer.error.empty() ? std::string("no answer") : answer.error;
            break;
        }
        if (answer.status == 200 && body.size() > kSmallestImageBytes) {
            result.versions.push_back(version);
            if (found) {
                found(version);
            }
        }
    }
    return result;
}

}  // namespace korvane
