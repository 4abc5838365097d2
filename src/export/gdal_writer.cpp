/*
 * Wraps GDAL's C API for writing merged images. Drivers are registered once per process, datasets
 * are owned by GdalDataset and flushed when closed, and name/value options become GDAL string
 * lists only for the length of each create call. Pixel rows are written in strips through RasterIO
 * on bands 1 to 3, and mask rows go to a mask stored in the file. GdalQuietScope installs a
 * handler that records no-room errno values per thread and turns off GDAL's side files while it
 * lives. The block cache is sized from the MemAvailable line of /proc/meminfo.
 */
#include "export/gdal_writer.h"

#include <cpl_conv.h>
#include <cpl_error.h>
#include <cpl_string.h>
#include <ogr_srs_api.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <mutex>
#include <sstream>

#include <QFile>

#include "export/stream_image_writer.h"
#include "io/atomic_file_writer.h"

namespace korvane {
namespace {

// Lets unique_ptr free a GDAL string list with CSLDestroy.
struct CslDeleter {
    void operator()(char** list) const noexcept { CSLDestroy(list); }
};
using CslList = std::unique_ptr<char*, CslDeleter>;

// CSLSetNameValue can reallocate the list, so its return value replaces the pointer on each step.
// Empty options give a null list, which GDAL takes as no options.
CslList toCsl(const CreationOptions& options) {
    char** list = nullptr;
    for (const auto& [name, value] : options) {
        list = CSLSetNameValue(list, name.c_str(), value.c_str());
    }
    return CslList(list);
}

// File names reach GDAL in Qt's local 8-bit file-name encoding, so non-ASCII paths open the same
// files Qt would.
QByteArray gdalName(const QString& fileName) {
    return QFile::encodeName(fileName);
}

// Adapts GDAL's progress callback. The data pointer is the caller's CopyProgress, called only when
// it holds a target. Returning TRUE always lets the copy go on, so progress cannot abort it.
int progressThunk(double complete, const char*, void* data) {
    const auto* progress = static_cast<const CopyProgress*>(data);
    if (progress != nullptr && *progress) {
        (*progress)(complete);
    }
    return TRUE;  // a copy always continues
}

constexpr std::int64_t kMiB = 1024 * 1024;
// The floor of the cache, used when the free memory is small or unknown (0).
constexpr std::int64_t kMinCache = 64 * kMiB;
// Strips are written in order, so the cache needs only a few of them; a larger one only
// raises the peak memory of wide images.
constexpr std::int64_t kMaxCache = 256 * kMiB;

}  // namespace

// Flushing first writes any blocks still held in the cache. A null pointer is skipped, so an empty
// GdalDataset destroys quietly.
void GdalDatasetCloser::operator()(void* dataset) const noexcept {
    if (dataset != nullptr) {
        GDALFlushCache(dataset);
        GDALClose(dataset);
    }
}

// call_once makes concurrent first calls register the drivers exactly once.
void gdalAllRegister() {
    static std::once_flag once;
    std::call_once(once, [] { GDALAllRegister(); });
}

// Registers the drivers before every lookup, so callers need no setup call of their own.
GDALDriverH gdalDriver(ImageType type) {
    gdalAllRegister();
    return GDALGetDriverByName(std::string(imageDriverName(type)).c_str());
}

CreationOptions geoTiffCreationOptions(const QString& compressName, int quality) {
    // "NONE" returns an empty list, so not even BIGTIFF is set.
    if (compressName.compare("NONE", Qt::CaseInsensitive) == 0) {
        return {};
    }
    const auto is = [&](const char* name) { return compressName.compare(name, Qt::CaseInsensitive) == 0; };
    CreationOptions options{{"COMPRESS", compressName.toStdString()}};
    if (is("DEFLATE") || is("LZW")) {
        options.emplace_back("PREDICTOR", "2");
    } else if (is("PACKBITS")) {
        options.emplace_back("INTERLEAVE", "BAND");
    }
    if (is("JPEG")) {
        options.emplace_back("JPEG_QUALITY", std::to_string(quality));
    } else if (is("DEFLATE")) {
        // The quality is scaled to a level capped at 9: DEFLATE at quality 75 gives ZLEVEL=7, and
        // at quality 100, min(10, 9) gives 9.
        options.emplace_back("ZLEVEL", std::to_string(std::min(quality / 10, 9)));
    }
    options.emplace_back("BIGTIFF", "IF_SAFER");
    return options;
}

CreationOptions copyCreationOptions(ImageType type, int quality) {
    // Types other than JPEG and PNG get no options.
    if (type == ImageType::Jpg) {
        return {{"QUALITY", std::to_string(quality)}};
    }
    if (type == ImageType::Png) {
        return {{"ZLEVEL", std::to_string(pngCompressionLevel(quality))}};
    }
    return {};
}

GdalDataset createImage(ImageType type, const QString& fileName, int width, int height, int bands,
                        const CreationOptions& options) {
    GDALDriverH driver = gdalDriver(type);
    if (driver == nullptr) {
        return nullptr;
    }
    const CslList list = toCsl(options);
    // The option list lives until GDALCreate returns. Every band is GDT_Byte.
    return GdalDataset(
        GDALCreate(driver, gdalName(fileName).constData(), width, height, bands, GDT_Byte, list.get()));
}

GdalDataset openImage(const QString& fileName) {
    gdalAllRegister();
    return GdalDataset(GDALOpen(gdalName(fileName).constData(), GA_ReadOnly));
}

GdalDataset createCopy(ImageType type, const QString& fileName, void* source, const CreationOptions& options,
                       const CopyProgress& progress) {
    GDALDriverH driver = gdalDriver(type);
    if (driver == nullptr || source == nullptr) {
        return nullptr;
    }
    const CslList list = toCsl(options);
    // FALSE asks for a non-strict copy. GDAL receives the progress object as void* and
    // progressThunk only reads it.
    return GdalDataset(GDALCreateCopy(driver, gdalName(fileName).constData(), source, FALSE, list.get(),
                                      progressThunk, const_cast<CopyProgress*>(&progress)));
}

// A null dataset counts as closed. The error state is reset first so that only errors raised by
// the flush and close in the deleter decide the result.
bool closeImage(GdalDataset& dataset) {
    if (!dataset) {
        return true;
    }
    CPLErrorReset();
    dataset.reset();
    return CPLGetLastErrorType() != CE_Failure && CPLGetLastErrorType() != CE_Fatal;
}

void setNoDataColour(void* dataset, std::uint32_t colour) {
    const int count = GDALGetRasterCount(dataset);
    for (int i = 1; i <= count; ++i) {
        // Band i takes byte i-1 of the colour. For example, 0x00FF8000 gives band 1 = 0, band 2 =
        // 128 and band 3 = 255.
        const auto value = static_cast<double>((colour >> (8 * (i - 1))) & 0xFFu);
        GDALSetRasterNoDataValue(GDALGetRasterBand(dataset, i), value);
    }
}

bool setWebMercatorSrs(void* dataset) {
    OGRSpatialReferenceH srs = OSRNewSpatialReference(nullptr);
    const bool set =
        OSRImportFromEPSG(srs, 3857) == OGRERR_NONE && GDALSetSpatialRef(dataset, srs) == CE_None;
    // The reference is destroyed on every path, whether or not it was applied.
    OSRDestroySpatialReference(srs);
    return set;
}

GDALRasterBandH createDatasetMask(void* dataset) {
    // Inside the GeoTIFF rather than in a ".msk" file beside it, which would be one more
    // file to keep with the image.
    const char* old = CPLGetThreadLocalConfigOption("GDAL_TIFF_INTERNAL_MASK", nullptr);
    // The previous value is copied before the option is overwritten. It is then restored, or
    // cleared when there was none, so the setting affects only this mask creation.
    const std::string previous = old == nullptr ? std::string() : std::string(old);
    CPLSetThreadLocalConfigOption("GDAL_TIFF_INTERNAL_MASK", "YES");
    const CPLErr created = GDALCreateDatasetMaskBand(dataset, GMF_PER_DATASET);
    CPLSetThreadLocalConfigOption("GDAL_TIFF_INTERNAL_MASK", old == nullptr ? nullptr : previous.c_str());
    // Without a band 1 there is no band to fetch the shared mask from.
    if (created != CE_None || GDALGetRasterCount(dataset) < 1) {
        return nullptr;
    }
    return GDALGetMaskBand(GDALGetRasterBand(dataset, 1));
}

bool writeMaskRows(GDALRasterBandH mask, int y, int width, int rows, const std::uint8_t* values) {
    // Spacings of 0 mean tightly packed rows of width bytes.
    return GDALRasterIO(mask, GF_Write, 0, y, width, rows, const_cast<std::uint8_t*>(values), width, rows,
                        GDT_Byte, 0, 0) == CE_None;
}

bool writeRgbRows(void* dataset, int y, int width, int rows, const std::uint8_t* pixels) {
    // Reads bands 1 to 3 from one interleaved buffer. A pixel is 3 bytes apart, a row is width*3
    // bytes, and the bands are 1 byte apart, so red, green and blue are consecutive bytes.
    int bandMap[3] = {1, 2, 3};
    const GSpacing pixelSpace = 3;
    const GSpacing lineSpace = static_cast<GSpacing>(width) * 3;
    return GDALDatasetRasterIOEx(dataset, GF_Write, 0, y, width, rows, const_cast<std::uint8_t*>(pixels),
                                 width, rows, GDT_Byte, 3, bandMap, pixelSpace, lineSpace, 1,
                                 nullptr) == CE_None;
}

namespace {
// Kept per thread so that concurrent merges each see only their own no-room error.
thread_local int t_noRoomError = 0;
}  // namespace

void CPL_STDCALL quietGdalErrorHandler(CPLErr level, CPLErrorNum, const char*) {
    // errno is read first, before any other call can change it. Only failures and worse are
    // recorded, and a later one replaces an earlier one.
    const int error = errno;
    if (level >= CE_Failure && isNoRoomError(error)) {
        t_noRoomError = error;
    }
}

int gdalNoRoomError() {
    return t_noRoomError;
}

void resetGdalNoRoomError() {
    t_noRoomError = 0;
}

std::string lastGdalError() {
    const char* message = CPLGetLastErrorMsg();
    return message == nullptr ? std::string() : std::string(message);
}

// The handler is pushed on this thread only. The old GDAL_PAM_ENABLED value is copied, and
// m_hadPam tells an unset option apart from one that was set.
GdalQuietScope::GdalQuietScope() {
    CPLPushErrorHandler(quietGdalErrorHandler);
    const char* old = CPLGetThreadLocalConfigOption("GDAL_PAM_ENABLED", nullptr);
    m_hadPam = old != nullptr;
    if (m_hadPam) {
        m_oldPam = old;
    }
    CPLSetThreadLocalConfigOption("GDAL_PAM_ENABLED", "NO");
}

GdalQuietScope::~GdalQuietScope() {
    // Undoes the constructor's steps in reverse order.
    CPLSetThreadLocalConfigOption("GDAL_PAM_ENABLED", m_hadPam ? m_oldPam.c_str() : nullptr);
    CPLPopErrorHandler();
}

std::int64_t blockCacheSize(std::int64_t availableBytes) {
    // Dividing before multiplying avoids overflow. 2 GiB available gives about 819 MiB, clamped to
    // kMaxCache (256 MiB), and 0 gives the 64 MiB floor.
    return std::clamp(availableBytes / 10 * 4, kMinCache, kMaxCache);
}

std::int64_t availablePhysicalMemory() {
    std::ifstream meminfo("/proc/meminfo");
    std::string line;
    while (std::getline(meminfo, line)) {
        if (line.rfind("MemAvailable:", 0) == 0) {
            // Skips the 13-character "MemAvailable:" label and reads the value in KiB. A missing
            // file or line returns 0.
            std::istringstream fields(line.substr(13));
            std::int64_t kib = 0;
            fields >> kib;
            return kib * 1024;
        }
    }
    return 0;
}

void setBlockCacheFromFreeMemory() {
    GDALSetCacheMax64(blockCacheSize(availablePhysicalMemory()));
}

}  // namespace korvane
