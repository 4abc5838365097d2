#pragma once

// Start-up refresh of the tile version settings from a configuration service.

#include <functional>
#include <future>
#include <string>
#include <utility>
#include <vector>

#include <QByteArray>

namespace korvane {

class Settings;

using LogLine = std::function<void(const std::string&)>;

// The settings a reply may change; any other name is ignored.
const std::vector<std::string>& tileVersionSettingNames();

// Reads a reply: a JSON object {"GSatMapTileVer": "1001", ...}, or an array of pairs,
// [["GSatMapTileVer", "1001"], ...] or [{"name": "GSatMapTileVer", "value": "1001"}, ...].
// Values must be strings. Throws ConfigError for any other shape.
std::vector<std::pair<std::string, std::string>> parseTileVersionReply(const QByteArray& json);

// Asks the address in the TileVersionUrl setting once (an empty address: no request) and
// writes every pair with a non-empty value whose name is exactly one of
// tileVersionSettingNames(). A value other than letters, digits, '.', '_' and '-' (at most 64)
// rejects the reply, since these values become parts of tile URLs and paths.
// Never throws: a failure (transport, HTTP status other than 2xx, bad reply, store error) ends
// the refresh with one line to `log` and leaves the settings already written. Blocks; meant
// for a background thread. Returns the number of settings written.
int refreshTileVersions(Settings& settings, const LogLine& log);

// Runs refreshTileVersions on a new thread. `settings` and `log` must outlive the future
// (whose destructor waits for the refresh). `log` is called on that thread.
std::future<int> startTileVersionRefresh(Settings& settings, LogLine log);

}  // namespace korvane
