#pragma once

// Encoded polylines (the Encoded Polyline Algorithm Format of the Google Maps
// APIs) for handing outlines to the map pages. Each point is written as its
// latitude and longitude difference from the previous written point, in units
// of 1e-5 degree. The encoders are stateless and safe from any thread.

#include <string>

#include "core/geo_types.h"

namespace korvane {

// Encodes "lng,lat,lng,lat,..." (numbers with '.' as decimal separator, a
// trailing single field ignored). Every pair is written, zero and negative
// coordinates included. Every backslash of the result is doubled so the text
// can stand in a JavaScript string literal. Empty when no pair is present.
// Throws ConversionError when a field of a pair is not a number (an empty
// field included), or is too large to be a coordinate.
std::string encodePointsEx(const std::string& track);

// Encodes "a,b;a,b;..." pairs: (lng,lat) when lngAtFront, else (lat,lng).
// Pieces with fewer than two fields are skipped, fields that are not numbers
// read as 0, and pairs with latitude <= 0 or longitude <= 0 are dropped, so
// only points north of the equator and east of Greenwich are written.
// Backslashes doubled as in encodePointsEx. Never throws.
std::string encodePoints(const std::string& track, bool lngAtFront);

// Decodes the plain encoding (backslashes not doubled) into positions in
// degrees, each a whole multiple of 1e-5 degree. Throws ConversionError on a
// character outside '?'..'~', a value cut off at the end of the text, or a
// latitude without its longitude.
LatLngList decodePolyline(const std::string& encoded);

}  // namespace korvane
