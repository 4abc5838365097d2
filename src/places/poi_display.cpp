/*
 * Converts place-service positions into the datum that a map type draws in. Baidu maps use BD-09,
 * a fixed list of map types uses WGS-84, and every other type uses GCJ-02.
 */
#include "places/poi_display.h"

#include <algorithm>
#include <array>

#include "core/datum.h"

namespace korvane {

namespace {

// Any map type missing from this list falls back to GCJ-02, so a new WGS-84 map source needs an
// entry here.
bool isWgsMap(MapType type) {
    static constexpr std::array kWgsMaps{
        MapType::GoogleSatellite_EN, MapType::YahooSatellite, MapType::BingRoadMap,
        MapType::BingRoadMap_TW,     MapType::BingSatellite,  MapType::BingHybrid,
        MapType::ArcGIS_Satellite,   MapType::TDTRoadMap,     MapType::TDTSatellite,
        MapType::TDTHybrid,          MapType::TDTTerrain,
    };
    return std::find(kWgsMaps.begin(), kWgsMaps.end(), type) != kWgsMaps.end();
}

// The datum positions are shown in on the map `type`.
Datum displayDatum(MapType type) {
    if (isBaiduMap(type)) {
        return Datum::Bd09;
    }
    return isWgsMap(type) ? Datum::Wgs84 : Datum::Gcj02;
}

}  // namespace

LatLng poiDisplayPosition(const LatLng& bd, MapType type) {
    return convertDatum(bd, Datum::Bd09, displayDatum(type));
}

LatLng placeDisplayPosition(const LatLng& gcj, MapType type) {
    return convertDatum(gcj, Datum::Gcj02, displayDatum(type));
}

}  // namespace korvane
