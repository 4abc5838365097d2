#pragma once

// Arithmetic of the tile pyramid shared by enumeration, download, merge and
// the exporters. Every function is pure and safe to call from any thread.

#include <array>
#include <string>
#include <string_view>

#include "core/geo_types.h"

namespace korvane {

// Half the extent of the Web-Mercator plane in metres: the metres that
// correspond to 180 degrees of longitude.
inline constexpr long double kMercatorHalfExtent = 20037508.342789L;

// Latitude of the northern edge of the Web-Mercator world (the southern edge is its
// negative): the latitude of the top of tile row 0.
inline constexpr double kMercatorMaxLatitude = 85.05112878;

// Degrees to radians (extended-precision pi, rounded to double at the end).
double degToRad(double degrees);

// Web-Mercator tile holding a position at zoom z (0..21). x is the column
// (0 at longitude -180, eastward), y the row (0 at the northern edge,
// kMercatorMaxLatitude, southward). Latitudes are clamped to the map's edges and
// longitudes to -180..180 first, and both numbers to 0..2^z - 1 after truncation
// toward zero, so longitude 180 gives the last column and positions beyond an
// edge the edge's row: no position lies outside the world's tiles. φ and tan φ
// are rounded to float on the way; near the southern edge, where tan φ nearly
// cancels 1/cos φ, that moves rows by up to a few tiles at zoom 21.
// Precondition: lat and lng are not NaN (callers refuse it when they read them).
TilePoint latLngToTile(int z, double lat, double lng);

// The zoom-independent part of latLngToTile: the position as fractions of the
// world's width and height (x from longitude -180, y from the northern edge),
// in extended precision. tileOfFraction(latLngToMercatorFraction(lat, lng), z)
// equals latLngToTile(z, lat, lng) bit for bit, so callers that need one
// position at many zoom levels compute the logarithm once.
struct MercatorFraction {
    long double x;
    long double y;
};
MercatorFraction latLngToMercatorFraction(double lat, double lng);
TilePoint tileOfFraction(const MercatorFraction& fraction, int z);

// Tile of the geographic (equirectangular) tiling at zoom z: 2^z columns by
// 2^(z-1) rows of 360 / 2^z degrees each, column 0 at -180, row 0 at +90.
// At zoom 0 every position is row 0. Positions are clamped to -90..90 and
// -180..180 and the numbers to the level's columns and rows, like latLngToTile.
TilePoint latLngToGeoTile(int z, double lat, double lng);

// North-west corner, in degrees, of Web-Mercator tile (x, y) at zoom z. The
// south-east corner is tileToLatLng(x + 1, y + 1, z).
LatLng tileToLatLng(int x, int y, int z);

// Spherical (Web) Mercator metres of a position in degrees.
void latLngToMercator(double lat, double lng, double& mx, double& my);

// Bing quadtree key of a tile: z digits '0'..'3', empty at zoom 0.
std::string tileQuadKey(const Tile& tile);

// Tencent tile path "e/x>>4/r>>4/x_r" with the row flipped (TMS). bigFont
// selects the large-font road map, whose levels are one zoom lower with twice
// the tiles per side. Columns outside the level wrap around; a row outside it
// turns the column into -1. The folder fields are unsigned 32-bit shifts by 4,
// so negative values print as large numbers. Precondition: 0 <= z <= 30.
std::string tencentTilePath(const Tile& tile, bool bigFont);

// NavInfo tile path: zoom, ceil((z - 3) / 4) folder levels of column/row pairs
// and the 64-bit tile number 2^40 z + 2^20 (y & 0xFFFFF) + (x & 0xFFFFF).
// Example: x = 843, y = 388, z = 10 gives "10/0301/0408/10995523126091".
std::string navInfoTilePath(const Tile& tile);

// Great-circle distance in kilometres on a sphere of about 6370.7 km radius
// (spherical law of cosines; positions in degrees).
double latLngDistanceKm(double lat1, double lng1, double lat2, double lng2);

// Area in square kilometres of a rectangle: the length of its northern edge
// times the length of its eastern edge.
double boundAreaKm2(const LatLngBound& bound);

// Degrees from degrees, minutes and seconds (all carrying the same sign).
double dmsToDegrees(int d, int m, double s);

// Splits degrees into degrees, minutes and seconds, each truncated toward
// zero, so negative input gives negative d, m and s.
void degreesToDms(double degrees, int& d, int& m, double& s);

// True when the list holds a point with the same x and y.
bool pointListContains(const TilePoint& p, const TilePointList& list);

struct PointBounds {
    int maxX;
    int maxY;
    int minX;
    int minY;
};

// Largest and smallest x and y of a point list. Throws std::invalid_argument
// when the list is empty.
PointBounds pointListBounds(const TilePointList& list);

// Sets bound to the smallest rectangle holding every position of the list.
// A list of fewer than two positions leaves bound unchanged.
void latLngListBounds(const LatLngList& list, LatLngBound& bound);

inline constexpr int kArcGISLevelCount = 22;

// Map scale denominator at 96 dpi of zoom levels 0..21, as written in ArcGIS
// cache descriptions.
extern const std::array<double, kArcGISLevelCount> kArcGISLevelScales;
// Metres per pixel at the equator of a 256-pixel tile, levels 0..21.
extern const std::array<double, kArcGISLevelCount> kArcGISLevelResolutions;
// The same two tables as the exact text written to the cache description
// (six decimals each).
extern const std::array<std::string_view, kArcGISLevelCount> kArcGISLevelScaleTexts;
extern const std::array<std::string_view, kArcGISLevelCount> kArcGISLevelResolutionTexts;

}  // namespace korvane
