#pragma once

// Baidu's own Mercator ("BD-09 Mercator"): a piecewise polynomial
// approximation of a Mercator projection, evaluated with Baidu's published
// coefficient tables, and the tile grid of Baidu maps built on it. Pure
// functions, safe from any thread, never throw.

#include "core/geo_types.h"

namespace korvane::baidu {

// A point of the Baidu Mercator plane in metres (x east, y north).
struct Mercator {
    double x;
    double y;
};

// BD-09 degrees to Baidu Mercator metres (Baidu's LL2MC). Longitude is wrapped
// into -180..180 and latitude clamped to -74..74 first, as Baidu does.
Mercator latLngToMercator(const LatLng& bd09);

// Baidu Mercator metres to BD-09 degrees (Baidu's MC2LL). An approximate
// inverse of latLngToMercator: a round trip agrees to well below 1e-6 degrees
// for latitudes within -74..74.
LatLng mercatorToLatLng(const Mercator& m);

// Baidu tile holding a BD-09 position at a zoom level: 256-pixel tiles of a
// pixel grid of 2^(zoom - 18) pixels per Mercator metre. Columns grow eastward
// and rows grow northward; both are negative west of Greenwich and south of
// the equator (floor, not truncation). Latitudes are clamped to -74..74 and
// longitudes to -180..180, the grid's own world, so every count is bounded.
TilePoint latLngToTile(double lat, double lng, int zoom);

// South-west corner, in BD-09 degrees, of Baidu tile (x, y) at a zoom level.
LatLng tileToLatLng(int x, int y, int zoom);

}  // namespace korvane::baidu
