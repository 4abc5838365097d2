#include "core/tile_math.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>

namespace korvane {

namespace {

constexpr long double kPi = 3.141592653589793238462643383279502884L;
// π/180 as the Mercator formula writes it, a fixed decimal constant.
constexpr long double kDegreeRadians = 0.017453292519943295769L;
constexpr long double kNauticalMilesPerDegree = 60.0L;
constexpr long double kStatuteMilesPerNauticalMile = 1.1515L;
constexpr long double kKmPerStatuteMile = 1.609344L;

// Trunc toward zero into an int32. Values beyond the range (and NaN, which only
// appears for positions the formulas do not cover) saturate instead of being
// undefined behaviour.
std::int32_t truncToInt32(long double v) {
    if (std::isnan(v)) {
        return 0;
    }
    if (v >= static_cast<long double>(std::numeric_limits<std::int32_t>::max())) {
        return std::numeric_limits<std::int32_t>::max();
    }
    if (v <= static_cast<long double>(std::numeric_limits<std::int32_t>::min())) {
        return std::numeric_limits<std::int32_t>::min();
    }
    return static_cast<std::int32_t>(v);
}

std::uint32_t bitOf(std::int32_t v, int bit) {
    return bit < 32 ? (static_cast<std::uint32_t>(v) >> bit) & 1u : 0u;
}

std::string twoDigits(std::int64_t v) {
    std::string text = std::to_string(v);
    if (text.size() < 2) {
        text.insert(0, 1, '0');
    }
    return text;
}

}  // namespace

double degToRad(double degrees) {
    return static_cast<double>(degrees * (kPi / 180.0L));
}

MercatorFraction latLngToMercatorFraction(double lat, double lng) {
    const long double x = (std::clamp(lng, -180.0, 180.0) + 180.0L) / 360.0L;
    // Positions on or beyond the map's edge belong to the edge row. Taking that from the
    // formula instead would lose the last row at high zooms, where the float roundings below
    // move rows near the southern edge by whole tiles.
    if (lat >= kMercatorMaxLatitude) {
        return {x, 0.0L};
    }
    if (lat <= -kMercatorMaxLatitude) {
        return {x, 1.0L};
    }
    // The two float roundings (phi and tan phi) are deliberate and must stay:
    // enumeration, download, merge and every export number tiles through this
    // one function and have to agree tile for tile.
    const float phi = static_cast<float>(lat * kPi / 180.0L);
    const float t = static_cast<float>(std::tan(static_cast<long double>(phi)));
    return {x, (1.0L - std::log(t + 1.0L / std::cos(static_cast<long double>(phi))) / kPi) / 2.0L};
}

TilePoint tileOfFraction(const MercatorFraction& fraction, int z) {
    const long double n = std::ldexp(1.0f, z);
    const std::int32_t last = static_cast<std::int32_t>(n) - 1;
    return {std::clamp(truncToInt32(fraction.x * n), 0, last),
            std::clamp(truncToInt32(fraction.y * n), 0, last)};
}

TilePoint latLngToTile(int z, double lat, double lng) {
    return tileOfFraction(latLngToMercatorFraction(lat, lng), z);
}

TilePoint latLngToGeoTile(int z, double lat, double lng) {
    const long double columns = std::ldexp(1.0L, z);
    const long double rows = std::max(1.0L, std::ldexp(1.0L, z - 1));
    const long double x = columns * (std::clamp(lng, -180.0, 180.0) + 180.0L) / 360.0L;
    const long double y = std::ldexp(1.0L, z - 1) * (90.0L - std::clamp(lat, -90.0, 90.0)) / 180.0L;
    return {std::clamp(truncToInt32(x), 0, static_cast<std::int32_t>(columns) - 1),
            std::clamp(truncToInt32(y), 0, static_cast<std::int32_t>(rows) - 1)};
}

LatLng tileToLatLng(int x, int y, int z) {
    const double n = std::ldexp(1.0, z);
    const long double lng = x / static_cast<long double>(n) * 360.0L - 180.0L;
    const long double lat = std::atan(std::sinh((1.0L - 2.0L * y / n) * kPi)) * 180.0L / kPi;
    return {static_cast<double>(lat), static_cast<double>(lng)};
}

void latLngToMercator(double lat, double lng, double& mx, double& my) {
    mx = static_cast<double>(lng * kMercatorHalfExtent / 180.0L);
    // The intermediate degrees are held as a double before scaling to metres.
    const double yDegrees =
        static_cast<double>(std::log(std::tan((90.0L + lat) * kPi / 360.0L)) / kDegreeRadians);
    my = static_cast<double>(yDegrees * kMercatorHalfExtent / 180.0L);
}

std::string tileQuadKey(const Tile& tile) {
    std::string key;
    for (int i = tile.z; i >= 1; --i) {
        const std::uint32_t digit = bitOf(tile.x, i - 1) + 2u * bitOf(tile.y, i - 1);
        key.push_back(static_cast<char>('0' + digit));
    }
    return key;
}

std::string tencentTilePath(const Tile& tile, bool bigFont) {
    const int e = bigFont ? tile.z - 1 : tile.z;
    const int d = bigFont ? 2 : 1;
    // At zoom 0 in large-font mode e is -1 and the level is a single tile.
    const auto side = static_cast<std::int64_t>(std::ldexp(static_cast<long double>(d), e));
    // The row is 32-bit integer arithmetic; out-of-range rows wrap like it.
    const auto row =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(side) - static_cast<std::uint32_t>(tile.y) - 1u);
    std::int64_t column = tile.x;
    if (tile.y < 0 || tile.y >= side) {
        column = -1;
    } else if (column < 0 || column >= side) {
        column = ((column % side) + side) % side;
    }
    const auto column32 = static_cast<std::int32_t>(column);
    return std::to_string(e) + '/' + std::to_string(static_cast<std::uint32_t>(column32) >> 4) + '/' +
           std::to_string(static_cast<std::uint32_t>(row) >> 4) + '/' + std::to_string(column32) + '_' +
           std::to_string(row);
}

std::string navInfoTilePath(const Tile& tile) {
    const int z = tile.z;
    const int levels = std::max(0, static_cast<int>(std::ceil((z - 3) / 4.0)));
    std::string folders;
    std::int64_t prevX = 0;
    std::int64_t prevY = 0;
    std::int64_t prevDivisor = 0;
    // Each level subtracts only the previous level's pair times the previous
    // divisor, not the sum of all levels above it. From three levels on the
    // fields are therefore not base-16 digits (x = 5000 at zoom 13 gives a
    // third column field of 264).
    for (int j = 0; j < levels; ++j) {
        const int shift = 4 * (levels - j);
        std::int64_t fieldX = 0;
        std::int64_t fieldY = 0;
        std::int64_t divisor = 0;
        // Divisors of 2^40 and above exceed every int32 column, the fields are 0.
        if (shift < 40) {
            divisor = std::int64_t{1} << shift;
            fieldX = (tile.x - prevX * prevDivisor) / divisor;
            fieldY = (tile.y - prevY * prevDivisor) / divisor;
        }
        folders += twoDigits(fieldX) + twoDigits(fieldY) + '/';
        prevX = fieldX;
        prevY = fieldY;
        prevDivisor = divisor;
    }
    const std::int64_t number = std::int64_t{z} * (std::int64_t{1} << 40) +
                                std::int64_t{tile.y & 0xFFFFF} * (std::int64_t{1} << 20) +
                                std::int64_t{tile.x & 0xFFFFF};
    return std::to_string(z) + '/' + folders + std::to_string(number);
}

double latLngDistanceKm(double lat1, double lng1, double lat2, double lng2) {
    const long double phi1 = degToRad(lat1);
    const long double phi2 = degToRad(lat2);
    const long double dLambda = (static_cast<long double>(lng1) - lng2) * kPi / 180.0L;
    long double c = std::sin(phi1) * std::sin(phi2) + std::cos(phi1) * std::cos(phi2) * std::cos(dLambda);
    // Rounding can push c just past ±1 for equal or antipodal positions.
    c = std::clamp(c, -1.0L, 1.0L);
    auto v = static_cast<double>(std::acos(c) * 180.0L / kPi);
    v = static_cast<double>(v * kNauticalMilesPerDegree);
    v = static_cast<double>(v * kStatuteMilesPerNauticalMile);
    return static_cast<double>(v * kKmPerStatuteMile);
}

double boundAreaKm2(const LatLngBound& bound) {
    const LatLng& ne = bound.northEast;
    const LatLng& sw = bound.southWest;
    const double width = latLngDistanceKm(ne.lat, sw.lng, ne.lat, ne.lng);
    const double height = latLngDistanceKm(sw.lat, ne.lng, ne.lat, ne.lng);
    return width * height;
}

double dmsToDegrees(int d, int m, double s) {
    return d + m / 60.0 + s / 3600.0;
}

void degreesToDms(double degrees, int& d, int& m, double& s) {
    d = truncToInt32(degrees);
    const double minutes = (degrees - d) * 60.0;
    m = truncToInt32(minutes);
    s = (minutes - m) * 60.0;
}

bool pointListContains(const TilePoint& p, const TilePointList& list) {
    return std::find(list.begin(), list.end(), p) != list.end();
}

PointBounds pointListBounds(const TilePointList& list) {
    if (list.empty()) {
        throw std::invalid_argument("pointListBounds: the point list is empty");
    }
    PointBounds b{list.front().x, list.front().y, list.front().x, list.front().y};
    for (const TilePoint& p : list) {
        b.maxX = std::max(b.maxX, p.x);
        b.maxY = std::max(b.maxY, p.y);
        b.minX = std::min(b.minX, p.x);
        b.minY = std::min(b.minY, p.y);
    }
    return b;
}

void latLngListBounds(const LatLngList& list, LatLngBound& bound) {
    if (list.size() < 2) {
        return;
    }
    LatLngBound b{list.front(), list.front()};
    for (const LatLng& p : list) {
        b.northEast.lat = std::max(b.northEast.lat, p.lat);
        b.northEast.lng = std::max(b.northEast.lng, p.lng);
        b.southWest.lat = std::min(b.southWest.lat, p.lat);
        b.southWest.lng = std::min(b.southWest.lng, p.lng);
    }
    bound = b;
}

const std::array<double, kArcGISLevelCount> kArcGISLevelScales = {
    591658710.909131, 295829355.454566, 147914677.727283, 73957338.863641, 36978669.431821, 18489334.715910,
    9244667.357955,   4622333.678978,   2311166.839489,   1155583.419744,  577791.709872,   288895.854936,
    144447.927468,    72223.963734,     36111.981867,     18055.990934,    9027.995467,     4513.997733,
    2256.998867,      1128.499433,      564.249717,       282.124858,
};

const std::array<double, kArcGISLevelCount> kArcGISLevelResolutions = {
    156543.033900, 78271.516960, 39135.758480, 19567.879240, 9783.939621, 4891.969810,
    2445.984905,   1222.992453,  611.496226,   305.748113,   152.874057,  76.437028,
    38.218514,     19.109257,    9.554629,     4.777314,     2.388657,    1.194329,
    0.597164,      0.298582,     0.149291,     0.074646,
};

const std::array<std::string_view, kArcGISLevelCount> kArcGISLevelScaleTexts = {
    "591658710.909131", "295829355.454566", "147914677.727283", "73957338.863641", "36978669.431821",
    "18489334.715910",  "9244667.357955",   "4622333.678978",   "2311166.839489",  "1155583.419744",
    "577791.709872",    "288895.854936",    "144447.927468",    "72223.963734",    "36111.981867",
    "18055.990934",     "9027.995467",      "4513.997733",      "2256.998867",     "1128.499433",
    "564.249717",       "282.124858",
};

const std::array<std::string_view, kArcGISLevelCount> kArcGISLevelResolutionTexts = {
    "156543.033900", "78271.516960", "39135.758480", "19567.879240", "9783.939621", "4891.969810",
    "2445.984905",   "1222.992453",  "611.496226",   "305.748113",   "152.874057",  "76.437028",
    "38.218514",     "19.109257",    "9.554629",     "4.777314",     "2.388657",    "1.194329",
    "0.597164",      "0.298582",     "0.149291",     "0.074646",
};

}  // namespace korvane
