#pragma once

#include "core/geo_types.h"
#include "core/map_source.h"

namespace korvane {

// Where a point of the Baidu place service (BD-09) is drawn on the map of `type`: as it is on a
// Baidu map, in GCJ-02 on the others, and in WGS-84 on the WGS-84 imagery and Tianditu maps
// that the page draws without the China offset. Markers and exports use the same conversion.
LatLng poiDisplayPosition(const LatLng& bd, MapType type);

// The same for a GCJ-02 point (the Tencent services' datum): converted to BD-09 for a Baidu
// map and to WGS-84 for the maps drawn without the China offset.
LatLng placeDisplayPosition(const LatLng& gcj, MapType type);

}  // namespace korvane
