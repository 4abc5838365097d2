#pragma once

// The tile merge: turns the tiles of a task into one large georeferenced image per zoom
// level (BMP, JPEG, PNG or GeoTIFF) with its side files and a log. Runs on the caller's
// thread (the merge window runs it on a worker thread, korvane-cli on a thread of its own)
// and decodes tiles on that thread while a second thread writes finished row strips: JPEG and
// PNG are encoded in one pass from the strips (libjpeg, libspng), BMP and GeoTIFF go through
// GDAL. Memory holds a few strips of one tile height (plus GDAL's block cache for BMP and
// GeoTIFF), whatever the size of the image.

#include "core/map_source.h"
#include "export/tile_run.h"

namespace korvane {

// "图片太大了，JPG不支持，请用GeoTif格式！": JPEG images end at 65535 pixels; that level fails
// (a message and a failure in the result), the next one is tried.
extern const char* const kJpegTooBigMessage;
// "GDALCreate 错误！": the raster (or the JPEG or PNG file) could not be created; logged, and
// the run ends with an IoError of this text.
extern const char* const kGdalCreateErrorMessage;

// Writes one folder "<prefix>_L<z>" per level under the output folder, holding the image
// "<prefix>.<ext>", its side files and the level log "<prefix>.log". A cancelled level's
// unfinished image is closed and deleted. An image that cannot be encoded or closed fails its
// level only; a failed creation or strip write ends the run.
class MergeRun final : public TileRun {
public:
    // `format`: Bmp, Jpg, Png or Tiff; throws std::invalid_argument for another.
    MergeRun(ImageType format, TileRunJob job);

private:
    void execute(MergeResult& result) override;
    LevelEnd mergeLevel(const MergeSource& source, int z, MergeResult& result);

    ImageType m_format;
};

}  // namespace korvane
