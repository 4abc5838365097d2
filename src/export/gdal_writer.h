#pragma once

// The thin layer over GDAL's C API used by the merge: RAII-owned datasets, the creation
// options of the merged images, the process-wide block cache, and row-strip writes.
// GDAL's driver manager and block cache are process-wide; datasets are not thread-safe, so
// each dataset is used by one thread at a time.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gdal.h>
#include <QString>

#include "core/image_type.h"

namespace korvane {

// Flushes and closes a dataset. Never throws.
struct GdalDatasetCloser {
    void operator()(void* dataset) const noexcept;
};
using GdalDataset = std::unique_ptr<void, GdalDatasetCloser>;

// Name=value creation options, in the order they are given to GDAL.
using CreationOptions = std::vector<std::pair<std::string, std::string>>;

// Registers every driver (idempotent, thread-safe).
void gdalAllRegister();

// The driver of an image type ("BMP", "JPEG", "PNG", "GTiff", ...); null when unavailable.
GDALDriverH gdalDriver(ImageType type);

// Creation options of a GeoTIFF merge output: none at all for "NONE" (any case); otherwise
// COMPRESS, PREDICTOR=2 (DEFLATE, LZW) or INTERLEAVE=BAND (PACKBITS), JPEG_QUALITY (JPEG) or
// ZLEVEL = min(quality / 10, 9) (DEFLATE), and BIGTIFF=IF_SAFER.
CreationOptions geoTiffCreationOptions(const QString& compressName, int quality);
// Options of a copy into JPEG (QUALITY) or PNG (ZLEVEL = pngCompressionLevel(quality)).
CreationOptions copyCreationOptions(ImageType type, int quality);

// Creates a raster of 8-bit bands; null on failure (see lastGdalError()).
GdalDataset createImage(ImageType type, const QString& fileName, int width, int height, int bands,
                        const CreationOptions& options);
// Opens a file read-only; null when it cannot be read.
GdalDataset openImage(const QString& fileName);

// Progress of a copy: the completed fraction 0..1. Called on the copying thread.
using CopyProgress = std::function<void(double fraction)>;
// Copies `source` into a new file of `type` (not strict); null on failure.
GdalDataset createCopy(ImageType type, const QString& fileName, void* source, const CreationOptions& options,
                       const CopyProgress& progress);

// Closes the dataset and reports whether everything was flushed without a GDAL error.
bool closeImage(GdalDataset& dataset);

// Sets each band's no-data value to one byte of a colour 0x00BBGGRR (band 1 red).
void setNoDataColour(void* dataset, std::uint32_t colour);

// Sets the dataset's coordinate system from the EPSG code 3857 (Web Mercator), so that a
// GeoTIFF carries the code itself and readers recognise it. False when GDAL refuses.
bool setWebMercatorSrs(void* dataset);

// Adds a mask shared by every band of the dataset, stored inside the file for a GeoTIFF, and
// returns it; null when the driver cannot. Its values: 0 outside the data, 255 inside.
GDALRasterBandH createDatasetMask(void* dataset);
// Writes `rows` rows of mask values (`width` bytes each, rows packed) at row `y`. Returns
// false on a GDAL error.
bool writeMaskRows(GDALRasterBandH mask, int y, int width, int rows, const std::uint8_t* values);

// Writes `rows` rows of interleaved 8-bit RGB pixels (`width` pixels each, rows packed) at
// row `y` of bands 1..3. Returns false on a GDAL error.
bool writeRgbRows(void* dataset, int y, int width, int rows, const std::uint8_t* pixels);

// The message of GDAL's last error on this thread ("" when none).
std::string lastGdalError();

// An error handler for GDAL that prints nothing and, when a failure comes with errno saying the
// disk had no room (isNoRoomError), records that errno for this thread: GDAL's own messages
// ("TIFFRewriteDirectory:Error fetching directory count") do not say so.
void CPL_STDCALL quietGdalErrorHandler(CPLErr level, CPLErrorNum number, const char* message);
// The errno recorded by quietGdalErrorHandler on this thread since resetGdalNoRoomError(); 0
// when none.
int gdalNoRoomError();
void resetGdalNoRoomError();

// Keeps GDAL from printing errors to stderr on this thread while it lives (with
// quietGdalErrorHandler); failures are
// reported by results and lastGdalError() instead. Also keeps GDAL from writing its own
// .aux.xml side files, which would replace the merge's.
class GdalQuietScope {
public:
    GdalQuietScope();
    ~GdalQuietScope();
    GdalQuietScope(const GdalQuietScope&) = delete;
    GdalQuietScope& operator=(const GdalQuietScope&) = delete;

private:
    std::string m_oldPam;
    bool m_hadPam = false;
};

// Block cache size for a merge: 40 % of the available physical memory, at least 64 MiB and
// at most 384 MiB (bytes).
std::int64_t blockCacheSize(std::int64_t availableBytes);
// Available physical memory in bytes (MemAvailable of /proc/meminfo); 0 when unknown.
std::int64_t availablePhysicalMemory();
// Sets GDAL's process-wide block cache with blockCacheSize(availablePhysicalMemory()).
void setBlockCacheFromFreeMemory();

}  // namespace korvane
