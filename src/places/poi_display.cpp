#include "places/poi_display.h"

#include <algorithm>
#include <array>

#include "core/datum.h"

namespace korvane {

namespace {

bool isWgsMap(MapType type) {
    static constexpr std::array kWgsMaps{
        MapType::GoogleSatellite_EN, MapType::YahooSatellite, MapType::BingRoadMap,
        MapType::BingRoadMap_TW,     MapType::BingSatellite,  MapType::BingHybrid,
        MapType::ArcGIS_Satellite,   MapType::TDTRoadMap,     MapType::TDTSatellite,
        MapType::TDTHybrid,          MapType::TDTTerrain,
    };
    return std::find(kWgsMaps.begin(), kWgsMaps.end(), type) != kWgsMaps.end();
}

}  // namespace

LatLng poiDisplayPosition(const LatLng& bd, MapType type) {
    if (isBaiduMap(type)) {
        return bd;
    }
    const LatLng gcj = bdToGcj(bd);
    return isWgsMap(type) ? gcjToWgs(gcj) : gcj;
}

LatLng placeDisplayPosition(const LatLng& gcj, MapType type) {
    if (isBaiduMap(type)) {
        return gcjToBd(gcj);
    }
    return isWgsMap(type) ? gcjToWgs(gcj) : gcj;
}

}  // namespace korvane
