/*
 * Converts positions among WGS-84, GCJ-02 and BD-09. WGS-84 to GCJ-02 adds a polynomial-plus-sine
 * offset, computed from the position relative to 105 E, 35 N and turned into degrees on the
 * Krasovsky ellipsoid. GCJ-02 back to WGS-84 inverts that offset by fixed-point iteration. BD-09
 * comes from GCJ-02 by perturbing the polar radius and angle and adding a fixed shift. The
 * WGS-84/BD-09 pairs go through GCJ-02, convertDatum dispatches among all of them, and the last
 * functions map export datums to list indexes, names and captions.
 */
#include "core/datum.h"

#include <cmath>

namespace korvane {

namespace {

constexpr long double kPi = 3.141592653589793238462643383279502884L;
// Krasovsky 1940 ellipsoid, which the GCJ-02 offset formula is built on.
constexpr long double kSemiMajorAxis = 6378245.0L;
constexpr long double kEccentricitySquared = 0.00669342162296594323L;
// Equals kSemiMajorAxis x (1 - kEccentricitySquared), the numerator of the meridian radius of
// curvature used in wgsToGcj.
constexpr long double kSemiMajorAxisTimesOneMinusEe = 6335552.717000425587L;
constexpr long double kBdFactor = 52.359877559829887336L;  // π × 3000 / 180
constexpr long double kBdRadiusTerm = 0.00002L;
constexpr long double kBdAngleTerm = 0.000003L;
// The BD-09 shift is kept in double so that a shift and its removal cancel
// exactly: bdToGcj(0.006, 0.0065) is (0, 0) and not a few 1e-19.
constexpr double kBdShiftLat = 0.006;
constexpr double kBdShiftLng = 0.0065;
// Iteration stops once both residuals are under 1e-7 degrees, about a centimetre on the ground.
constexpr double kGcjToWgsTolerance = 1e-7;
// A plain latitude/longitude rectangle; wgsToGcj returns any point outside it unchanged.
constexpr double kChinaMinLng = 72.004;
constexpr double kChinaMaxLng = 137.8347;
constexpr double kChinaMinLat = 0.8293;
constexpr double kChinaMaxLat = 55.8271;
// The offset polynomials take longitude and latitude relative to this origin.
constexpr double kOffsetOriginLng = 105.0;
constexpr double kOffsetOriginLat = 35.0;

// The three sine groups shared by both offset polynomials. The running sum is
// rounded to double after the polynomial part and after each group, in this
// order; rounding elsewhere moves the offsets in their last bits.
double addSineGroups(double sum, long double x, long double z, long double a, long double b) {
    sum = static_cast<double>(sum + (20.0L * std::sin(6.0L * x * kPi) + 20.0L * std::sin(2.0L * x * kPi)) *
                                        2.0L / 3.0L);
    sum = static_cast<double>(sum +
                              (20.0L * std::sin(z * kPi) + 40.0L * std::sin(z / 3.0L * kPi)) * 2.0L / 3.0L);
    sum = static_cast<double>(sum +
                              (a * std::sin(z / 12.0L * kPi) + b * std::sin(z / 30.0L * kPi)) * 2.0L / 3.0L);
    return sum;
}

// Latitude offset: its last sine groups follow the latitude argument y, with weights 160 and 320.
double transformLat(double x, double y) {
    const long double lx = x;
    const long double ly = y;
    const auto poly = static_cast<double>(-100.0L + 2.0L * lx + 3.0L * ly + 0.2L * ly * ly + 0.1L * lx * ly +
                                          0.2L * std::sqrt(std::fabs(lx)));
    return addSineGroups(poly, lx, ly, 160.0L, 320.0L);
}

double transformLng(double x, double y) {
    const long double lx = x;
    const long double ly = y;
    const auto poly = static_cast<double>(300.0L + lx + 2.0L * ly + 0.1L * lx * lx + 0.1L * lx * ly +
                                          0.1L * std::sqrt(std::fabs(lx)));
    // The longitude offset passes x as both arguments, so its last two sine groups follow
    // longitude, with weights 150 and 300.
    return addSineGroups(poly, lx, lx, 150.0L, 300.0L);
}

// Direction of (x, y) in radians. For x < 0 and y < 0 it is a whole turn above
// atan2, which the sine and cosine that consume it do not see.
long double angle(long double x, long double y) {
    if (x > 0) {
        return std::atan(y / x);
    }
    if (x < 0) {
        return std::atan(y / x) + kPi;
    }
    return y < 0 ? -kPi / 2 : kPi / 2;
}

}  // namespace

bool outOfChina(double lat, double lng) {
    return lng < kChinaMinLng || lng > kChinaMaxLng || lat < kChinaMinLat || lat > kChinaMaxLat;
}

LatLng wgsToGcj(double lat, double lng) {
    if (outOfChina(lat, lng)) {
        return {lat, lng};
    }
    const double dLat = transformLat(lng - kOffsetOriginLng, lat - kOffsetOriginLat);
    const double dLng = transformLng(lng - kOffsetOriginLng, lat - kOffsetOriginLat);
    // The offsets are arc lengths. Dividing by the meridian radius a(1-e²)/m^1.5 for latitude, and
    // by the parallel radius a/sqrt(m) x cos φ for longitude, times π/180, turns them into
    // degrees.
    const long double phi = lat / 180.0L * kPi;
    const long double s = std::sin(phi);
    const long double m = 1.0L - kEccentricitySquared * s * s;
    const long double q = std::sqrt(m);
    const long double shiftLat = dLat * 180.0L / (kSemiMajorAxisTimesOneMinusEe / (m * q) * kPi);
    const long double shiftLng = dLng * 180.0L / (kSemiMajorAxis / q * std::cos(phi) * kPi);
    return {static_cast<double>(lat + shiftLat), static_cast<double>(lng + shiftLng)};
}

LatLng wgsToGcj(const LatLng& wgs) {
    return wgsToGcj(wgs.lat, wgs.lng);
}

LatLng gcjToWgs(double lat, double lng) {
    LatLng w{lat, lng};
    // Starts from the GCJ-02 point itself, and each pass moves the estimate by the amount its
    // forward image misses the target. Outside the China box the first residual is zero, so the
    // input returns at once. After the iteration limit, the last estimate is returned as it
    // stands.
    for (int i = 0; i < kGcjToWgsMaxIterations; ++i) {
        const LatLng c = wgsToGcj(w);
        const double dLat = lat - c.lat;
        const double dLng = lng - c.lng;
        if (std::fabs(dLat) < kGcjToWgsTolerance && std::fabs(dLng) < kGcjToWgsTolerance) {
            break;
        }
        w = {w.lat + dLat, w.lng + dLng};
    }
    return w;
}

LatLng gcjToWgs(const LatLng& gcj) {
    return gcjToWgs(gcj.lat, gcj.lng);
}

LatLng gcjToBd(double lat, double lng) {
    const long double x = lng;
    const long double y = lat;
    // Polar form of the GCJ-02 point: the radius gets a small sine term and the angle a small
    // cosine term, then the fixed shift is added.
    const long double z = std::sqrt(x * x + y * y) + kBdRadiusTerm * std::sin(y * kBdFactor);
    const long double theta = angle(x, y) + kBdAngleTerm * std::cos(x * kBdFactor);
    return {static_cast<double>(z * std::sin(theta) + kBdShiftLat),
            static_cast<double>(z * std::cos(theta) + kBdShiftLng)};
}

LatLng gcjToBd(const LatLng& gcj) {
    return gcjToBd(gcj.lat, gcj.lng);
}

LatLng bdToGcj(double lat, double lng) {
    // Removes the shift first, then subtracts the perturbations evaluated at this shifted-back
    // point rather than at the GCJ-02 point.
    const long double x = lng - kBdShiftLng;
    const long double y = lat - kBdShiftLat;
    const long double z = std::sqrt(x * x + y * y) - kBdRadiusTerm * std::sin(y * kBdFactor);
    const long double theta = angle(x, y) - kBdAngleTerm * std::cos(x * kBdFactor);
    return {static_cast<double>(z * std::sin(theta)), static_cast<double>(z * std::cos(theta))};
}

LatLng bdToGcj(const LatLng& bd) {
    return bdToGcj(bd.lat, bd.lng);
}

LatLng wgsToBd(double lat, double lng) {
    return gcjToBd(wgsToGcj(lat, lng));
}

LatLng wgsToBd(const LatLng& wgs) {
    return wgsToBd(wgs.lat, wgs.lng);
}

LatLng bdToWgs(double lat, double lng) {
    return gcjToWgs(bdToGcj(lat, lng));
}

LatLng bdToWgs(const LatLng& bd) {
    return bdToWgs(bd.lat, bd.lng);
}

LatLng convertDatum(const LatLng& point, Datum from, Datum to) {
    // The same datum returns the point untouched, with no round trip through another datum.
    if (from == to) {
        return point;
    }
    switch (from) {
        case Datum::Wgs84:
            return to == Datum::Gcj02 ? wgsToGcj(point) : wgsToBd(point);
        case Datum::Gcj02:
            return to == Datum::Wgs84 ? gcjToWgs(point) : gcjToBd(point);
        case Datum::Bd09:
            return to == Datum::Wgs84 ? bdToWgs(point) : bdToGcj(point);
    }
    // Reached only for a value outside the three enumerators.
    return point;
}

int exportDatumIndex(Datum datum) {
    // Linear search of kExportDatums; a datum not listed maps to index 0.
    for (std::size_t i = 0; i < kExportDatums.size(); ++i) {
        if (kExportDatums[i] == datum) {
            return static_cast<int>(i);
        }
    }
    return 0;
}

Datum exportDatumAt(int index) {
    // A negative or too-large index falls back to WGS-84.
    return index >= 0 && static_cast<std::size_t>(index) < kExportDatums.size()
               ? kExportDatums[static_cast<std::size_t>(index)]
               : Datum::Wgs84;
}

std::optional<Datum> exportDatumFromName(std::string_view name) {
    // Exact, case-sensitive comparison; any other name yields nullopt.
    if (name == "gps") {
        return Datum::Wgs84;
    }
    if (name == "baidu") {
        return Datum::Bd09;
    }
    if (name == "google") {
        return Datum::Gcj02;
    }
    return std::nullopt;
}

std::string_view exportDatumSuffix(Datum datum) {
    switch (datum) {
        case Datum::Wgs84:
            return "(GPS坐标)";
        case Datum::Bd09:
            return "(百度坐标)";
        case Datum::Gcj02:
            return "(谷歌坐标)";
    }
    // Reached only for a value outside the three enumerators, which gets the GPS suffix.
    return "(GPS坐标)";
}

std::string_view exportDatumCaption(Datum datum) {
    switch (datum) {
        case Datum::Wgs84:
            return "GPS坐标";
        case Datum::Bd09:
            return "百度坐标 ";
        case Datum::Gcj02:
            return "谷歌/高德/腾讯/微软坐标";
    }
    return "GPS坐标";
}

}  // namespace korvane
