#pragma once

#include <cstdint>
#include <vector>

namespace korvane {

// A position in degrees. Every position of the system travels in this form.
struct LatLng {
    double lat = 0.0;
    double lng = 0.0;

    friend bool operator==(const LatLng&, const LatLng&) = default;
};

// A latitude/longitude rectangle, north-east corner first.
struct LatLngBound {
    LatLng northEast;
    LatLng southWest;

    friend bool operator==(const LatLngBound&, const LatLngBound&) = default;
};

// One tile address: x is the column, y the row, z the zoom level.
struct Tile {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int8_t z = 0;

    friend bool operator==(const Tile&, const Tile&) = default;
};

// An integer point in tile units (x = column, y = row) or truncated metres.
struct TilePoint {
    std::int32_t x = 0;
    std::int32_t y = 0;

    friend bool operator==(const TilePoint&, const TilePoint&) = default;
};

using LatLngList = std::vector<LatLng>;
using TilePointList = std::vector<TilePoint>;

}  // namespace korvane
