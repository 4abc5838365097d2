#pragma once

// The table of every setting with its type, index, key and default, as constant data: the
// settings store reads it, and a key named in the code is checked against it when the code is
// compiled (see SettingKey).

#include <array>
#include <string_view>

namespace korvane {

enum class SettingType { Boolean, Integer, Float, String };

// One row of the settings table.
struct SettingInfo {
    SettingType type;
    int index;
    std::string_view key;
    bool secret = false;  // kept in the SecretStore, never in settings.cfg or output
};

namespace detail {

// Defaults that depend on the user's folders, computed when the settings are opened.
enum class FolderDefault { None, Output, CombineOutput, Cache, CefCache };

struct SettingRow {
    SettingInfo info;
    // Boolean "true"/"false", Integer in decimal, Float with a '.' decimal point, String as is.
    std::string_view defaultText;
    FolderDefault folder = FolderDefault::None;
};

namespace table {
constexpr SettingType kBool = SettingType::Boolean;
constexpr SettingType kInt = SettingType::Integer;
constexpr SettingType kFloat = SettingType::Float;
constexpr SettingType kText = SettingType::String;
constexpr bool kSecret = true;

// Booleans default to true unless declared false (WriteLog and ChangeMapTypeAskNoMore were
// declared without a default and so read true). Boolean indexes 2 and 18 are unused.
// Keys that nothing reads any more stay listed: they are part of the stored key set.
// String indexes from 40 on are this program's own: the providers' keys and tokens, kept in
// the SecretStore like the proxy password and the Baidu keys, and the tile version service.
inline constexpr auto kSettingRows = std::to_array<SettingRow>({
    {{kFloat, 0, "Latitude"}, "32.694866"},
    {{kFloat, 1, "Longitude"}, "105.996094"},
    {{kFloat, 2, "LatitudeOffset"}, "0.000001"},
    {{kFloat, 3, "LongitudeOffset"}, "0.000001"},
    {{kFloat, 4, "QueryDistTime"}, "0"},

    {{kInt, 0, "MaxThread"}, "15"},
    {{kInt, 1, "DownloadType"}, "0"},
    {{kInt, 2, "OutImageIndex"}, "3"},
    {{kInt, 3, "MapSeverIndex"}, "0"},
    {{kInt, 4, "MapTypeIndex"}, "8"},
    {{kInt, 5, "MaxCacheIndex"}, "9"},
    {{kInt, 6, "MapTypeId"}, "3"},
    {{kInt, 7, "FailedTryTimes"}, "5"},
    {{kInt, 8, "DownloadDelay"}, "2"},
    {{kInt, 9, "ProxyType"}, "0"},
    {{kInt, 10, "ZoomLevel"}, "4"},
    {{kInt, 11, "ExportBoundaryDlgFilterIndex"}, "2"},
    {{kInt, 12, "SettingIndex"}, "0"},
    {{kInt, 13, "PartitionRow"}, "10"},
    {{kInt, 14, "PartitionCol"}, "10"},
    {{kInt, 15, "MSIEMajorVerion"}, "8"},
    {{kInt, 16, "TiandituIndex"}, "0"},
    {{kInt, 17, "CompressTypeIndex"}, "1"},
    {{kInt, 18, "NoDataValue"}, "0"},
    {{kInt, 19, "PrintDPI"}, "150"},
    {{kInt, 20, "ImageQuality"}, "90"},
    {{kInt, 21, "PolygonStrokeWeight"}, "2"},
    {{kInt, 22, "PolygonStrokeOpacity"}, "95"},
    {{kInt, 23, "PolygonFillOpacity"}, "10"},
    {{kInt, 24, "MarkerImageIndex"}, "0"},
    {{kInt, 25, "MarkerMinZoom"}, "0"},
    {{kInt, 26, "TilePathStyleIndex"}, "0"},
    {{kInt, 27, "SubBoundArea"}, "10"},
    {{kInt, 28, "MarkerClustererMaxZoom"}, "15"},
    {{kInt, 29, "CoordTypeIndex"}, "0"},
    {{kInt, 30, "ConnectTimeout"}, "15"},   // seconds a download worker waits for a connection
    {{kInt, 31, "TransferTimeout"}, "60"},  // seconds one tile request may take in all

    {{kBool, 0, "OfflineMode"}, "false"},
    {{kBool, 1, "ShowDrawingManager"}, "true"},
    {{kBool, 3, "ShowSelectedBoundary"}, "true"},
    {{kBool, 4, "OverWriteDownload"}, "false"},
    {{kBool, 5, "AutoUpdateTileVer"}, "true"},
    {{kBool, 6, "UsedChinaServer"}, "true"},
    {{kBool, 7, "BuildLatlngCoordinate"}, "true"},
    {{kBool, 8, "IsWriteWorldFile"}, "true"},
    {{kBool, 9, "ShowCopyright"}, "true"},
    {{kBool, 10, "WriteLog"}, "true"},
    {{kBool, 11, "ForceShutDownWindows"}, "false"},
    {{kBool, 12, "ShowCoordGrid"}, "false"},
    {{kBool, 13, "DownloadNoLabel"}, "false"},
    {{kBool, 14, "AutoUpdate"}, "false"},
    {{kBool, 15, "CompressImage"}, "false"},
    {{kBool, 16, "CopyTileFromIECache"}, "false"},
    {{kBool, 17, "ChangeMapTypeAskNoMore"}, "true"},
    {{kBool, 19, "ElevationAskNoMore"}, "true"},
    {{kBool, 20, "ShowResolutionMapScale"}, "true"},
    {{kBool, 21, "ShowGPSTrack"}, "true"},
    {{kBool, 22, "IE6VersionAskNoMore"}, "false"},
    {{kBool, 23, "OffsetMap"}, "false"},
    {{kBool, 24, "DlgOffsetButtonChecked"}, "false"},
    {{kBool, 25, "BigFontMode"}, "false"},
    {{kBool, 26, "AutoCombineImage"}, "false"},
    {{kBool, 27, "ShowAreaLabel"}, "true"},
    {{kBool, 28, "ByRectangle"}, "true"},
    {{kBool, 29, "ShowCurrentLocationBar"}, "true"},
    {{kBool, 30, "ShowPOISearchBar"}, "true"},
    {{kBool, 31, "AutoCreatePOIMarker"}, "true"},
    {{kBool, 32, "DeleteCacheIfQuit"}, "false"},
    {{kBool, 33, "ShowVPNInfo"}, "true"},
    {{kBool, 34, "MultipleInstance"}, "false"},
    {{kBool, 35, "AskNoMoreWhenSearchPOI"}, "false"},
    {{kBool, 36, "AskNoMoreWhenCloseSearchPOIPanel"}, "false"},
    {{kBool, 37, "AddMarkerReverseGeo"}, "true"},
    {{kBool, 38, "MarkerLabelVisible"}, "true"},

    {{kText, 0, "ProxyHost"}, ""},
    {{kText, 1, "ProxyPort"}, ""},
    {{kText, 2, "ProxyUser"}, ""},
    {{kText, 3, "ProxyPass", kSecret}, ""},
    {{kText, 4, "CombineImageOutPutDir"}, "", FolderDefault::CombineOutput},
    {{kText, 5, "CombineImageSourceDir"}, ""},
    {{kText, 6, "MergeImageOutPutDir"}, ""},
    {{kText, 7, "MergeImageSatelliteDir"}, ""},
    {{kText, 8, "MergeImageOverLayDir"}, ""},
    {{kText, 9, "MapViewerMapTileDir"}, ""},
    {{kText, 10, "MapLanguageCode"}, "zh-cn"},
    {{kText, 11, "GSatMapTileVer"}, "186"},
    {{kText, 12, "GRoadMapTileVer"}, "325000000"},
    {{kText, 13, "UserAgent"}, ""},
    {{kText, 14, "LastNodeText"}, ""},
    {{kText, 15, "OutPutDirectory"}, "", FolderDefault::Output},
    {{kText, 16, "SelectedZoomLevels"}, ""},
    {{kText, 17, "MainExeName"}, "zorns.exe"},
    {{kText, 18, "VCLStyleName"}, "梦想蓝"},
    {{kText, 19, "CompressName"}, ""},
    {{kText, 20, "StyleParamsURL"}, ""},
    {{kText, 21, "LogFileName"}, ""},
    {{kText, 22, "CachePath"}, "", FolderDefault::Cache},
    {{kText, 23, "CefCachePath"}, "", FolderDefault::CefCache},
    {{kText, 24, "PolygonStrokeColor"}, "#FF0080"},
    {{kText, 25, "PolygonFillColor"}, "#FF00FF"},
    {{kText, 26, "BNormalUDT"}, "20150928"},
    {{kText, 27, "BNormalVer"}, "088"},
    {{kText, 28, "BSatelliteUDT"}, "20150601"},
    {{kText, 29, "BSatelliteVer"}, "009"},
    {{kText, 30, "BSatelliteStreetUDT"}, "20150928"},
    {{kText, 31, "BSatelliteStreetVer"}, "083"},
    {{kText, 32, "BaiduAK", kSecret}, ""},
    {{kText, 33, "POIKeyWord"}, "银行"},
    {{kText, 34, "POIQueryTag"}, ""},
    {{kText, 35, "SatMapTileVerNew"}, "186"},
    {{kText, 36, "BingMapsTilegeneration"}, "4258"},
    {{kText, 37, "MapIconFilePath"}, ""},
    {{kText, 38, "DefaultIconName"}, "dot-ltblue.png"},
    {{kText, 39, "LabeledMarkerColor"}, "#FF0000"},
    {{kText, 40, "AppleVendorKey", kSecret}, ""},
    {{kText, 41, "NokiaAppId", kSecret}, ""},
    {{kText, 42, "NokiaToken", kSecret}, ""},
    {{kText, 43, "EarthNightAssetPath", kSecret}, ""},
    {{kText, 44, "EarthNightToken", kSecret}, ""},
    {{kText, 45, "ShipXYServiceCode", kSecret}, ""},
    {{kText, 46, "TiandituKey", kSecret}, ""},
    {{kText, 47, "TileVersionUrl"}, ""},
    {{kText, 48, "AMapKey", kSecret}, ""},        // AMap's district service
});
}  // namespace table

// Every setting, in the order the settings list shows them.
inline constexpr const auto& kSettingRows = table::kSettingRows;

constexpr bool isSettingKey(std::string_view key) {
    for (const SettingRow& row : kSettingRows) {
        if (row.info.key == key) {
            return true;
        }
    }
    return false;
}

}  // namespace detail

// The key of one setting. A key written in the code converts implicitly and must be spelt as
// in the table: `settings.intValue("MaxThraed")` does not compile. Keys typed by a user go
// through named().
class SettingKey {
public:
    // NOLINTNEXTLINE(google-explicit-constructor): literals convert at every call.
    consteval SettingKey(const char* key) : m_key(key) {
        if (!detail::isSettingKey(m_key)) {
            throw "not a key of the settings table";  // reached only while compiling
        }
    }
    // The key of the table spelt like `key` apart from letter case. Throws ConfigError
    // "unknown setting: KEY" for any other text.
    static SettingKey named(std::string_view key);

    constexpr std::string_view name() const { return m_key; }

private:
    struct Found {};
    constexpr SettingKey(std::string_view key, Found) : m_key(key) {}

    std::string_view m_key;
};

}  // namespace korvane
