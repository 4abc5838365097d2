#pragma once

// The remark a new marker gets from the address service: the address of its position and the
// names of the places near it.

#include <atomic>

#include <QString>

#include "places/geocoder.h"
#include "places/place_services.h"

namespace korvane {

// The formatted address, followed, when places were found, by " (", the names of at most the
// first five places joined by ",", and ")".
QString markerRemarkText(const ReverseGeocodeResponse& response);

// Looks up the remark of a point in GCJ-02 through the keyed Tencent geocoder; empty when the
// service names nothing. Runs on the calling thread and blocks for the request; `cancel` ends a
// request in progress. Throws MissingKeyError without a TencentMapKey, PlaceServiceError for an
// answer the lookup cannot read.
QString lookUpMarkerRemark(const PlaceServices& services, double lat, double lng,
                           const std::atomic<bool>* cancel = nullptr);

inline constexpr int kMarkerRemarkPlaces = 5;

}  // namespace korvane
