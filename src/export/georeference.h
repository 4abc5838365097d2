#pragma once

// Georeference side files of merged images (world file, information file, GDAL auxiliary
// file) and the two description files of an exploded ArcGIS Server tile cache. Pure
// computations followed by file writes; safe on any thread.

#include <array>
#include <string>

#include <QString>

#include "core/area.h"
#include "core/geo_types.h"
#include "core/image_type.h"

namespace korvane {

// The Web-Mercator system of merged images: EPSG:3857 in WKT 1, with its authority codes.
extern const char* const kWebMercatorWkt;

// GDAL geotransform: x0, dx, 0, y0, 0, dy (metres; dy negative).
using GeoTransform = std::array<double, 6>;

// Whole-tile extent of a bound at one zoom level in the Web-Mercator tiling.
struct ImageExtent {
    int minRow = 0;
    int maxRow = 0;
    int minCol = 0;
    int maxCol = 0;
    int width = 0;                                  // pixels
    int height = 0;                                 // pixels
    double latS = 0, latN = 0, lngW = 0, lngE = 0;  // degrees, latN >= latS, lngE >= lngW
    double xW = 0, xE = 0, yS = 0, yN = 0;          // Web-Mercator metres
};

// The tiles covering `bound` at zoom z (0..21) with tile edge `tileSize` pixels.
ImageExtent imageExtent(int z, const LatLngBound& bound, int tileSize);
GeoTransform geoTransformOf(const ImageExtent& extent);

// Writes the side files of one merged image: the world file, which places the centre of the
// top-left pixel as GIS programs read it (only when `writeWorldFile`; otherwise a world file
// left by an earlier merge of the same name is removed, so none describes the image), the
// information file "<image>.txt" and, unless `type` is ImageType::Tiff, "<image>.aux.xml";
// these two hold the outer corner. Each file is replaced whole. UTF-8 without byte-order mark,
// CR LF line ends. Returns the image's geotransform. Throws IoError when a file cannot be
// written.
GeoTransform writeGeoReference(const QString& imageFile, int z, const LatLngBound& bound, ImageType type,
                               int tileSize, bool writeWorldFile = true);

// Writes "conf.cdi" and "conf.xml" into `rootFolder` (UTF-8 with byte-order mark, CR LF)
// describing a cache of the selected levels; the extent is the one of the highest selected
// level (level 0 when none is). Throws IoError when a file cannot be written.
void writeArcGISCacheInfo(const QString& rootFolder, const LatLngBound& bound, const ZoomLevelArray& levels,
                          int tileSize, ImageType tileType);

// Number texts of the side files, independent of the process locale.
std::string formatFixed(double value, int decimals);
std::string formatGeneral(double value);  // shortest form, at most 15 significant digits

}  // namespace korvane
