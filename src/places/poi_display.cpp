#include "places/poi_display.h"

#include <algorithm>
#include <array>

#include "core/datum.h"

namespace korvane {

LatLng poiDisplayPosition(const LatLng& bd, MapType type) {
    static constexpr std::array kWgsMaps{
        MapType::GoogleSatellite_EN, MapType::YahooSatellite, MapType::BingRoadMap,
        MapType::BingRoadMap_TW,     MapType::BingSatellite,  MapType::BingHybrid,
        MapType::ArcGIS_Satellite,   MapType::TDTRoadMap,     MapType::TDTSatellite,
        MapType::TDTHybrid,          MapType::TDTTerrain,
    };
    if (isBaiduMap(type)) {
        return bd;
    }
    const LatLng gcj = bdToGcj(bd);
    if (std::find(kWgsMaps.begin(), kWgsMaps.end(), type) != kWgsMaps.end()) {
        return gcjToWgs(gcj);
    }
    return gcj;
}

}  // namespace korvane
