#pragma once

// Conversions between the three datums of Chinese maps: WGS-84 (GPS), GCJ-02
// (the offset datum of Chinese road and satellite maps) and BD-09 (Baidu, a
// further offset of GCJ-02). WGS-84 <-> BD-09 always passes through GCJ-02.
// All functions are pure, take and return degrees, never throw, and are safe
// from any thread.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "core/geo_types.h"

namespace korvane {

// The coordinate system of a position: the datum a map's tiles are drawn in, the datum an
// export writes its positions in, the two sides of a conversion.
enum class Datum : std::uint8_t { Wgs84, Gcj02, Bd09 };

// `point` from datum `from` to datum `to` by the functions below (unchanged when both are the
// same). The one conversion every "in the chosen datum" goes through.
LatLng convertDatum(const LatLng& point, Datum from, Datum to);

// The datums an export offers, in the order of the save dialogs' "坐标类型" list, which is also
// the order of the number stored for the choice (setting CoordTypeIndex): GPS (WGS-84), Baidu
// (BD-09), Google (GCJ-02).
inline constexpr std::array<Datum, 3> kExportDatums{Datum::Wgs84, Datum::Bd09, Datum::Gcj02};
// The position of `datum` in kExportDatums, and the datum at `index` (WGS-84 for an index out of
// the list).
int exportDatumIndex(Datum datum);
Datum exportDatumAt(int index);
// "gps", "baidu" or "google" as the command line names them; nothing for any other text.
std::optional<Datum> exportDatumFromName(std::string_view name);
// "(GPS坐标)", "(百度坐标)", "(谷歌坐标)": what column headers of exported positions end with.
std::string_view exportDatumSuffix(Datum datum);
// The items of the save dialogs' list: "GPS坐标", "百度坐标 ", "谷歌/高德/腾讯/微软坐标".
std::string_view exportDatumCaption(Datum datum);

// True when a position lies outside the box of China (longitude 72.004 to
// 137.8347, latitude 0.8293 to 55.8271): outside when either coordinate is out
// of its range. Positions outside are never shifted.
bool outOfChina(double lat, double lng);

// WGS-84 to GCJ-02 by the closed offset formula; positions outside China are
// returned unchanged.
LatLng wgsToGcj(const LatLng& wgs);
LatLng wgsToGcj(double lat, double lng);

// GCJ-02 to WGS-84 by fixed-point iteration of wgsToGcj until both
// differences fall below 1e-7 degrees, at most kGcjToWgsMaxIterations steps
// (near the edge of the box the iteration can oscillate; the last estimate is
// returned then).
LatLng gcjToWgs(const LatLng& gcj);
LatLng gcjToWgs(double lat, double lng);

// GCJ-02 to BD-09 and back (closed formulas, applied everywhere, also outside
// China). A round trip is accurate to about 1e-6 degrees.
LatLng gcjToBd(const LatLng& gcj);
LatLng gcjToBd(double lat, double lng);
LatLng bdToGcj(const LatLng& bd);
LatLng bdToGcj(double lat, double lng);

// Compositions through GCJ-02: wgsToBd = gcjToBd(wgsToGcj), bdToWgs =
// gcjToWgs(bdToGcj).
LatLng wgsToBd(const LatLng& wgs);
LatLng wgsToBd(double lat, double lng);
LatLng bdToWgs(const LatLng& bd);
LatLng bdToWgs(double lat, double lng);

inline constexpr int kGcjToWgsMaxIterations = 30;

}  // namespace korvane
