#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace korvane {

class Settings;

// The download settings that shape tile URLs, with their stored defaults. Each download
// worker holds its own copy.
struct UrlSettings {
    std::string mapLanguageCode = "zh-cn";
    int mapSeverIndex = 0;  // 0: Google China servers, >0: international servers
    std::string gRoadMapTileVer = "325000000";
    std::string gSatMapTileVer = "186";
    std::string bNormalUDT = "20150928";
    std::string bNormalVer = "088";
    std::string bSatelliteUDT = "20150601";
    std::string bSatelliteVer = "009";
    std::string bSatelliteStreetUDT = "20150928";
    std::string bSatelliteStreetVer = "083";
    std::string bingMapsTilegeneration = "4258";
    std::string styleParamsURL;
    bool downloadNoLabel = false;
    bool bigFontMode = false;
    int tiandituIndex = 0;  // 0: national Tianditu service, other: the provincial service

    // Keys and tokens of the providers; empty until the user sets them.
    std::string appleVendorKey;
    std::string nokiaAppId;
    std::string nokiaToken;
    std::string earthNightAssetPath;
    std::string earthNightToken;
    std::string shipXYServiceCode;
    std::string tiandituKey;

    // Sets a value by its setting name (case-insensitive), e.g. "MapLanguageCode".
    // Throws ConfigError for an unknown name, ConversionError for a value of the wrong type.
    void set(std::string_view key, std::string_view value);

    // Text value of a setting by name. Throws ConfigError for an unknown name.
    std::string get(std::string_view key) const;

    // Names of every setting this record holds, in declaration order.
    static std::vector<std::string_view> keys();
    // True for names that hold a provider key or token.
    static bool isProviderKey(std::string_view key);
};

// The URL-shaping values a download worker copies from the settings, provider keys included.
// A stored number outside the range a URL accepts keeps the built-in value. Throws what the
// settings' reads throw (a failing store).
UrlSettings urlSettingsFrom(const Settings& settings);

}  // namespace korvane
