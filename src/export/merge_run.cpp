#include "export/merge_run.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <optional>
#include <stdexcept>

#include <QDir>
#include <QFile>

#include "config/app_folders.h"
#include "core/datum.h"
#include "core/error.h"
#include "export/gdal_writer.h"
#include "export/georeference.h"
#include "export/output_file.h"
#include "export/stream_image_writer.h"
#include "export/strip_writer.h"
#include "export/tile_decoder.h"
#include "export/tile_walk.h"

namespace korvane {

const char* const kJpegTooBigMessage = "图片太大了，JPG不支持，请用GeoTif格式！";
const char* const kGdalCreateErrorMessage = "GDALCreate 错误！";

namespace {

constexpr std::int64_t kJpegMaxEdge = 65535;

void fillRgb(std::uint8_t* data, std::size_t pixels, const std::array<std::uint8_t, 3>& colour) {
    if (colour[0] == colour[1] && colour[1] == colour[2]) {
        std::memset(data, colour[0], pixels * 3);
        return;
    }
    for (std::size_t i = 0; i < pixels; ++i) {
        std::memcpy(data + 3 * i, colour.data(), 3);
    }
}

void fillView(const PixelView& view, const std::array<std::uint8_t, 3>& colour) {
    for (int y = 0; y < view.height; ++y) {
        fillRgb(view.data + y * view.pitch, static_cast<std::size_t>(view.width), colour);
    }
}

void removeFile(const QString& fileName) {
    if (!fileName.isEmpty()) {
        QFile::remove(fileName);
    }
}

// The tiles of one level: those that take part and those of them missing from the cache.
struct TileCounts {
    std::int64_t expected = 0;
    std::int64_t missing = 0;
};

// Everything one level needs while its tiles are decoded.
struct LevelContext {
    const MergeSource& source;
    int z;
    TileRange range;
    int tileSize;
    int width;
    TilePointList vertexTiles;
    QString logFile;
    std::string missingRoadTile;
    std::array<std::uint8_t, 3> background{};
    bool missingLoggedBefore = false;  // the missing tiles were logged before the strips
};

// Baidu rows grow northward, so its image is built from maxRow down; its missing tiles are
// logged beforehand, in the walking order from minRow to maxRow, as for every other map.
void logMissingTilesInWalkingOrder(const LevelContext& level, const std::atomic<bool>& cancel) {
    for (int y = level.range.minRow; y <= level.range.maxRow && !cancel.load(); ++y) {
        for (int x = level.range.minCol; x <= level.range.maxCol; ++x) {
            if (!level.source.isMerged(TilePoint{x, y}, level.z)) {
                continue;
            }
            if (!level.source.storedTileFile(x, y, level.z)) {
                const std::string file = level.source.tileFile(x, y, level.z);
                logQuietly(QString("图片 %1 不存在").arg(QString::fromStdString(file)), level.logFile);
            }
        }
    }
}

// Reads, decodes and (with an overlay) composes one tile into its place in the strip. The
// tile is found under whichever image extension it was stored with.
void mergeTile(const LevelContext& level, TileDecoder& decoder, int x, int y, std::uint8_t* strip,
               std::vector<std::uint8_t>& bytes, PixelImage& overlay, TileCounts& counts) {
    if (!level.source.isMerged(TilePoint{x, y}, level.z)) {
        return;
    }
    ++counts.expected;
    const std::optional<std::string> stored = level.source.storedTileFile(x, y, level.z);
    bool found = stored && readFileBytes(*stored, bytes);
    if (!found) {
        ++counts.missing;  // also when a stand-in fills its place
        if (level.source.task().mapType == MapType::TDTRoadMap) {
            found = readFileBytes(level.missingRoadTile, bytes);
        }
    }
    if (!found) {
        if (!level.missingLoggedBefore) {
            const std::string file = level.source.tileFile(x, y, level.z);
            logQuietly(QString("图片 %1 不存在").arg(QString::fromStdString(file)), level.logFile);
        }
        return;
    }
    const PixelView view{strip + static_cast<std::ptrdiff_t>(x - level.range.minCol) * level.tileSize * 3,
                         level.tileSize, level.tileSize, static_cast<std::ptrdiff_t>(level.width) * 3};
    if (!decoder.decodeRgbInto(bytes, view)) {
        fillView(view, level.background);  // an undecodable tile stays empty
        return;
    }
    if (level.source.composesOverlay() && readFileBytes(level.source.overlayFile(x, y, level.z), bytes) &&
        decoder.decode(bytes, 4, overlay)) {
        blendOverRgb(overlay, view);
    }
}

// The mask rows of one strip: 255 where a tile is merged, 0 where the polygon leaves it out.
void fillMaskRows(const LevelContext& level, int strip, std::vector<std::uint8_t>& rows) {
    const int y = level.source.isBaidu() ? level.range.maxRow - strip : level.range.minRow + strip;
    const auto width = static_cast<std::size_t>(level.width);
    const auto s = static_cast<std::size_t>(level.tileSize);
    rows.resize(width * s);
    for (int x = level.range.minCol; x <= level.range.maxCol; ++x) {
        const std::uint8_t value = level.source.isMerged(TilePoint{x, y}, level.z) ? 255 : 0;
        std::memset(rows.data() + static_cast<std::size_t>(x - level.range.minCol) * s, value, s);
    }
    for (std::size_t row = 1; row < s; ++row) {
        std::memcpy(rows.data() + row * width, rows.data(), width);
    }
}

// How the strips of a level ended.
struct StripsEnd {
    bool cancelled = false;
    std::string writeError;  // the first failed write; empty when all succeeded
    TileCounts counts;
};

// Decodes the rows of tiles into strips, top row of the image first, and hands each finished
// strip to the writer thread. For JPEG and PNG the wait for the last strips is reported as the
// conversion (convertBegin, then 100 steps by the share of strips written). Stops at the cancel
// flag or the first failed write.
StripsEnd writeStrips(const LevelContext& level, StripWriter::Sink sink, std::int64_t positions,
                      bool streamed, const MergeCallbacks& callbacks, const std::atomic<bool>& cancel) {
    const TileRange& range = level.range;
    const int s = level.tileSize;
    bool cancelled = false;
    StripWriter writer(std::move(sink), level.width, s, 2);
    TileDecoder decoder;
    std::vector<std::uint8_t> bytes;
    PixelImage overlay;
    TileCounts counts;
    TileWalk walk(positions, ProgressPace::Merge, callbacks, cancel);
    if (level.missingLoggedBefore) {
        logMissingTilesInWalkingOrder(level, cancel);
    }
    const int strips = static_cast<int>(range.rows());
    for (int strip = 0; strip < strips && !cancelled && !writer.failed(); ++strip) {
        // Baidu rows grow northward: the highest row is the top of the image.
        const int y = level.source.isBaidu() ? range.maxRow - strip : range.minRow + strip;
        std::vector<std::uint8_t>* pixels = writer.acquire();
        try {
            fillRgb(pixels->data(), static_cast<std::size_t>(level.width) * static_cast<std::size_t>(s),
                    level.background);
            for (int x = range.minCol; x <= range.maxCol; ++x) {
                if (!walk.next()) {
                    cancelled = true;
                    break;
                }
                try {
                    mergeTile(level, decoder, x, y, pixels->data(), bytes, overlay, counts);
                } catch (const std::exception& e) {
                    logQuietly(QString("loop col:") + QString::fromUtf8(e.what()));
                }
            }
        } catch (const std::exception& e) {
            logQuietly(QString("loop row:") + QString::fromUtf8(e.what()));
        }
        if (cancelled) {
            writer.release(pixels);
            writer.discard();
            break;
        }
        writer.submit(pixels, strip * s);
    }
    if (streamed && !cancelled && !writer.failed()) {
        if (callbacks.convertBegin) {
            callbacks.convertBegin(level.logFile);
        }
        if (callbacks.begin) {
            callbacks.begin(100, QString());
        }
        // 100 is reported once the file is complete under its name.
        writer.drain([&](std::int64_t written) {
            if (callbacks.process) {
                callbacks.process(std::min<std::int64_t>(written * 100 / strips, 99), false);
            }
        });
    }
    return {cancelled, writer.finish(), counts};
}

}  // namespace

MergeRun::MergeRun(ImageType format, TileRunJob job) : TileRun(std::move(job)), m_format(format) {
    if (format != ImageType::Bmp && format != ImageType::Jpg && format != ImageType::Png &&
        format != ImageType::Tiff) {
        throw std::invalid_argument("a merge writes BMP, JPEG, PNG or GeoTIFF images");
    }
}

void MergeRun::execute(MergeResult& result) {
    const GdalQuietScope quiet;
    gdalAllRegister();
    setBlockCacheFromFreeMemory();
    const MergeSource source(task(), options().byRectangle);
    forEachLevel(result, [&](int z) { return mergeLevel(source, z, result); });
}

TileRun::LevelEnd MergeRun::mergeLevel(const MergeSource& source, int z, MergeResult& result) {
    const ImageType outType = m_format;
    const TileRange range = source.range(z);
    const int s = task().tileSize;
    const std::int64_t height = std::int64_t{s} * range.rows();
    const std::int64_t width = std::int64_t{s} * range.cols();
    const std::int64_t positions = range.positions();

    if (outType == ImageType::Jpg && (height > kJpegMaxEdge || width > kJpegMaxEdge)) {
        if (callbacks().message) {
            callbacks().message(kJpegTooBigMessage);
        }
        result.failures.emplace_back(kJpegTooBigMessage);
        return LevelEnd::Next;
    }

    // A level of which no tile is in the cache fails without writing anything: a blank image
    // would pass for a merge.
    if (!source.hasStoredTiles(z, cancelFlag())) {
        result.failures.push_back(noTilesText(z, QString::fromStdString(source.tileFolder())));
        return LevelEnd::Next;
    }

    const QString levelFolder = outputFolder() + prefix() + "_L" + QString::number(z) + "/";
    if (!QDir().mkpath(levelFolder)) {
        throw IoError("cannot create the folder " + levelFolder.toStdString());
    }
    const QString imageFile = levelFolder + prefix() + QString::fromLatin1(imageExtension(outType).data());
    const QString logFile = levelFolder + prefix() + ".log";
    // An earlier image stays as it is until the new one replaces it whole; what killed runs
    // left half-written under temporary names goes.
    removeStrayTemporaries(levelFolder);
    result.logFile = logFile;
    result.outputFile = imageFile;
    result.outputWritten = false;
    resetGdalNoRoomError();
    if (callbacks().begin) {
        callbacks().begin(positions, logFile);
    }

    LatLngBound bound = source.bound();
    if (options().offsetMap) {
        for (LatLng* corner : {&bound.northEast, &bound.southWest}) {
            *corner = gcjToWgs(*corner);
            corner->lat += options().latitudeOffset;
            corner->lng += options().longitudeOffset;
        }
    }
    const GeoTransform geoTransform = geoTransformOf(imageExtent(z, bound, s));

    LevelContext level{source,
                       z,
                       range,
                       s,
                       static_cast<int>(std::min<std::int64_t>(width, INT_MAX)),
                       source.vertexTiles(z),
                       logFile,
                       {},
                       {}};
    if (level.vertexTiles.empty()) {
        return LevelEnd::Next;
    }
    level.missingLoggedBefore = source.isBaidu();
    if (task().mapType == MapType::TDTRoadMap) {
        level.missingRoadTile = (AppFolders::programDataDir() + "/404_TDT.png").toStdString();
    }

    // JPEG and PNG are encoded in one pass as the strips come, straight into the image file
    // (under a temporary name until finished); BMP and GeoTIFF are GDAL rasters.
    const bool streamed = outType == ImageType::Jpg || outType == ImageType::Png;
    // The outside of a polygon is filled with the background colour. It is marked as no data
    // by a mask (GeoTIFF) rather than by a colour key, which would also hide every pixel of
    // that colour inside the area (white roads on a white background).
    const bool fillsBackground = options().noDataValue != 0 && source.vertices().size() > 4;
    if (fillsBackground) {
        for (std::size_t i = 0; i < 3; ++i) {
            level.background[i] = static_cast<std::uint8_t>((options().noDataValue >> (8 * i)) & 0xFFu);
        }
    }
    GdalDataset raster;
    QString rasterBuilding;  // the GDAL raster's temporary name
    std::unique_ptr<StreamImageWriter> image;
    if (width <= INT_MAX && height <= INT_MAX) {
        if (streamed) {
            std::unique_ptr<AtomicFileWriter> file;
            try {
                file = std::make_unique<AtomicFileWriter>(imageFile);
            } catch (const IoError&) {
                // reported as a failed creation below
            }
            if (file) {
                try {
                    image = outType == ImageType::Jpg
                                ? makeJpegStreamWriter(std::move(file), static_cast<int>(width),
                                                       static_cast<int>(height), options().imageQuality)
                                : makePngStreamWriter(
                                      std::move(file), static_cast<int>(width), static_cast<int>(height),
                                      pngCompressionLevel(options().imageQuality), std::nullopt);
                } catch (const IoError& e) {
                    // The encoder refuses the image (libjpeg ends at 65500 pixels): this level
                    // fails, the next one is tried.
                    logQuietly(QString::fromUtf8(e.what()), logFile);
                    result.failures.push_back(QString::fromUtf8(e.what()));
                    return LevelEnd::Next;
                }
            }
        } else {
            CreationOptions creation =
                outType == ImageType::Tiff
                    ? geoTiffCreationOptions(options().compressName, options().imageQuality)
                    : CreationOptions{};
            if (!creation.empty()) {
                // The strips are compressed on every core while the tiles of the next row are
                // decoded; one thread alone would make the compression the whole merge's pace.
                creation.emplace_back("NUM_THREADS", "ALL_CPUS");
            }
            rasterBuilding = temporaryOutputName(imageFile);
            raster = createImage(outType, rasterBuilding, static_cast<int>(width), static_cast<int>(height),
                                 3, creation);
        }
    }
    if (!raster && !image) {
        removeFile(rasterBuilding);
        logQuietly(kGdalCreateErrorMessage, logFile);
        throw IoError(kGdalCreateErrorMessage);
    }
    GDALRasterBandH mask = nullptr;
    if (raster && outType == ImageType::Tiff && source.leavesTilesOut()) {
        mask = createDatasetMask(raster.get());
        if (mask == nullptr) {
            const std::string error =
                "cannot add a mask to " + imageFile.toStdString() + ": " + lastGdalError();
            raster.reset();
            removeFile(rasterBuilding);
            logQuietly(QString::fromStdString(error), logFile);
            throw IoError(error);
        }
    }

    StripWriter::Sink sink;
    if (image) {
        sink = [&image, s](const std::uint8_t* pixels, int) { image->writeRows(pixels, s); };
    } else {
        // Runs on the writer thread, where errno and GDAL's last error of the failed write are.
        sink = [dataset = raster.get(), mask, &level, &imageFile, s, maskRows = std::vector<std::uint8_t>()](
                   const std::uint8_t* pixels, int y) mutable {
            if (!writeRgbRows(dataset, y, level.width, s, pixels)) {
                throw IoError(describeWriteFailure(imageFile, gdalNoRoomError(), lastGdalError()));
            }
            if (mask != nullptr) {
                fillMaskRows(level, y / s, maskRows);
                if (!writeMaskRows(mask, y, level.width, s, maskRows.data())) {
                    throw IoError(describeWriteFailure(imageFile, gdalNoRoomError(), lastGdalError()));
                }
            }
        };
    }
    const auto [cancelled, writeError, counts] =
        writeStrips(level, std::move(sink), positions, streamed, callbacks(), cancelFlag());

    if (cancelled || !writeError.empty()) {
        image.reset();  // drops the unfinished file
        raster.reset();
        removeFile(rasterBuilding);
        // The image of an earlier run, and its side files, stay as they were: the outcome is
        // the result's, never read from whether a file exists.
        if (!writeError.empty()) {
            logQuietly(QString::fromStdString(writeError), logFile);
        }
        // A stop asked for wins over the write that failed meanwhile: both leave no image.
        if (cancelled) {
            result.cancelled = true;
            return LevelEnd::Stop;
        }
        throw IoError(writeError);
    }

    std::string error;
    if (outType == ImageType::Tiff) {
        GDALSetGeoTransform(raster.get(), const_cast<double*>(geoTransform.data()));
        if (!setWebMercatorSrs(raster.get())) {
            GDALSetProjection(raster.get(), kWebMercatorWkt);  // no EPSG table: the same system, uncoded
        }
    }
    if (raster) {
        if (!closeImage(raster)) {
            error = describeWriteFailure(imageFile, gdalNoRoomError(), lastGdalError());
            removeFile(rasterBuilding);
        } else {
            try {
                publishOutput(rasterBuilding, imageFile);
            } catch (const IoError& e) {
                error = e.what();
            }
        }
    }
    if (image) {
        try {
            image->finish();
        } catch (const IoError& e) {
            error = e.what();
        }
        image.reset();
        if (error.empty() && callbacks().process) {
            callbacks().process(100, false);
        }
    }
    if (!error.empty()) {
        // Whatever stands under the image's name is an earlier run's whole image: it stays.
        logQuietly(QString::fromStdString(error), logFile);
        result.failures.push_back(QString::fromStdString(error));
        return LevelEnd::Next;
    }
    // The side files describe the image in place; each is replaced whole.
    writeGeoReference(imageFile, z, bound, outType, s, options().writeWorldFile);
    result.images.push_back(imageFile);
    result.outputWritten = true;
    if (counts.missing > 0) {
        result.missing.push_back({z, counts.missing, counts.expected});
    }
    return LevelEnd::Next;
}

}  // namespace korvane
