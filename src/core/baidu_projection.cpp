#include "core/baidu_projection.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

namespace korvane::baidu {

namespace {

// One band of Baidu's conversion tables: x = c0 + c1 |x_in|, and with
// t = |y_in| / c9, y = c2 + c3 t + c4 t^2 + ... + c8 t^6; signs of the input
// carry over to the output.
using Band = std::array<double, 10>;

// Lower bounds of the latitude bands (degrees) of the forward tables.
constexpr std::array<double, 6> kLatitudeBands = {75, 60, 45, 30, 15, 0};
// Lower bounds of the |y| bands (metres) of the inverse tables.
constexpr std::array<double, 6> kMercatorBands = {12890594.86, 8362377.87, 5591021,
                                                  3481989.83,  1678043.12, 0};

constexpr std::array<Band, 6> kLatLngToMercator = {{
    {-0.0015702102444, 111320.7020616939, 1704480524535203, -10338987376042340, 26112667856603880,
     -35149669176653700, 26595700718403920, -10725012454188240, 1800819912950474, 82.5},
    {0.0008277824516172526, 111320.7020463578, 647795574.6671607, -4082003173.641316, 10774905663.51142,
     -15171875531.51559, 12053065338.62167, -5124939663.577472, 913311935.9512032, 67.5},
    {0.00337398766765, 111320.7020202162, 4481351.045890365, -23393751.19931662, 79682215.47186455,
     -115964993.2797253, 97236711.15602145, -43661946.33752821, 8477230.501135234, 52.5},
    {0.00220636496208, 111320.7020209128, 51751.86112841131, 3796837.749470245, 992013.7397791013,
     -1221952.21711287, 1340652.697009075, -620943.6990984312, 144416.9293806241, 37.5},
    {-0.0003441963504368392, 111320.7020576856, 278.2353980772752, 2485758.690035394, 6070.750963243378,
     54821.18345352118, 9540.606633304236, -2710.55326746645, 1405.483844121726, 22.5},
    {-0.0003218135878613132, 111320.7020701615, 0.00369383431289, 823725.6402795718, 0.46104986909093,
     2351.343141331292, 1.58060784298199, 8.77738589078284, 0.37238884252424, 7.45},
}};

constexpr std::array<Band, 6> kMercatorToLatLng = {{
    {1.410526172116255e-8, 0.00000898305509648872, -1.9939833816331, 200.9824383106796, -187.2403703815547,
     91.6087516669843, -23.38765649603339, 2.57121317296198, -0.03801003308653, 17337981.2},
    {-7.435856389565537e-9, 0.000008983055097726239, -0.78625201886289, 96.32687599759846, -1.85204757529826,
     -59.36935905485877, 47.40033549296737, -16.50741931063887, 2.28786674699375, 10260144.86},
    {-3.030883460898826e-8, 0.00000898305509983578, 0.30071316287616, 59.74293618442277, 7.357984074871,
     -25.38371002664745, 13.45380521110908, -3.29883767235584, 0.32710905363475, 6856817.37},
    {-1.981981304930552e-8, 0.000008983055099779535, 0.03278182852591, 40.31678527705744, 0.65659298677277,
     -4.44255534477492, 0.85341911805263, 0.12923347998204, -0.04625736007561, 4482777.06},
    {3.09191371068437e-9, 0.000008983055096812155, 0.00006995724062, 23.10934304144901, -0.00023663490511,
     -0.6321817810242, -0.00663494467273, 0.03430082397953, -0.00466043876332, 2555164.4},
    {2.890871144776878e-9, 0.000008983055095805407, -3.068298e-8, 7.47137025468032, -0.00000353937994,
     -0.02145144861037, -0.00001234426596, 0.00010322952773, -0.00000323890364, 826088.5},
}};

constexpr double kMaxLatitude = 74.0;
// Zoom at which one pixel is one Baidu Mercator metre.
constexpr int kNativeZoom = 18;
// Tiles are 256 = 2^8 pixels wide.
constexpr int kTilePixelsLog2 = 8;

// Evaluates a band the way Baidu's own code does (powers as repeated
// products), so tile numbers agree with the Baidu page at tile borders.
Mercator applyBand(const Band& c, double inX, double inY) {
    double x = c[0] + c[1] * std::fabs(inX);
    const double t = std::fabs(inY) / c[9];
    double y = c[2];
    for (std::size_t k = 3; k <= 8; ++k) {
        double term = c[k];
        for (std::size_t power = 0; power + 2 < k; ++power) {
            term *= t;
        }
        y += term;
    }
    if (inX < 0) {
        x = -x;
    }
    if (inY < 0) {
        y = -y;
    }
    return {x, y};
}

double wrapLongitude(double lng) {
    if (lng > 180.0) {
        lng -= 360.0 * std::ceil((lng - 180.0) / 360.0);
    } else if (lng < -180.0) {
        lng += 360.0 * std::ceil((-180.0 - lng) / 360.0);
    }
    return lng;
}

std::int32_t floorToInt32(double v) {
    v = std::floor(v);
    if (std::isnan(v)) {
        return 0;
    }
    if (v >= std::numeric_limits<std::int32_t>::max()) {
        return std::numeric_limits<std::int32_t>::max();
    }
    if (v <= std::numeric_limits<std::int32_t>::min()) {
        return std::numeric_limits<std::int32_t>::min();
    }
    return static_cast<std::int32_t>(v);
}

}  // namespace

Mercator latLngToMercator(const LatLng& bd09) {
    const double lng = wrapLongitude(bd09.lng);
    const double lat = std::fmax(-kMaxLatitude, std::fmin(kMaxLatitude, bd09.lat));
    // Bands are chosen by |lat| so both hemispheres use the same band as their
    // mirror image (NaN matches no band and falls through to the last one).
    std::size_t band = kLatitudeBands.size() - 1;
    for (std::size_t i = 0; i < kLatitudeBands.size(); ++i) {
        if (std::fabs(lat) >= kLatitudeBands[i]) {
            band = i;
            break;
        }
    }
    return applyBand(kLatLngToMercator[band], lng, lat);
}

LatLng mercatorToLatLng(const Mercator& m) {
    std::size_t band = kMercatorBands.size() - 1;
    for (std::size_t i = 0; i < kMercatorBands.size(); ++i) {
        if (std::fabs(m.y) >= kMercatorBands[i]) {
            band = i;
            break;
        }
    }
    const Mercator ll = applyBand(kMercatorToLatLng[band], m.x, m.y);
    return {ll.y, ll.x};
}

TilePoint latLngToTile(double lat, double lng, int zoom) {
    // Clamped rather than wrapped: an area reaching past 180 degrees ends at the grid's
    // eastern edge instead of jumping to its western one.
    const Mercator m = latLngToMercator({lat, std::clamp(lng, -180.0, 180.0)});
    const int exponent = zoom - kNativeZoom - kTilePixelsLog2;
    return {floorToInt32(std::ldexp(m.x, exponent)), floorToInt32(std::ldexp(m.y, exponent))};
}

LatLng tileToLatLng(int x, int y, int zoom) {
    const int exponent = kNativeZoom + kTilePixelsLog2 - zoom;
    return mercatorToLatLng(
        {std::ldexp(static_cast<double>(x), exponent), std::ldexp(static_cast<double>(y), exponent)});
}

}  // namespace korvane::baidu
