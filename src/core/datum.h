#pragma once

// Conversions between the three datums of Chinese maps: WGS-84 (GPS), GCJ-02
// (the offset datum of Chinese road and satellite maps) and BD-09 (Baidu, a
// further offset of GCJ-02). WGS-84 <-> BD-09 always passes through GCJ-02.
// All functions are pure, take and return degrees, never throw, and are safe
// from any thread.

#include "core/geo_types.h"

namespace korvane {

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
