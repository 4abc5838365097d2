/*
 * Merges the tiles of each selected zoom level into one image file per level: JPEG or PNG streamed
 * in a single pass, or BMP or GeoTIFF as GDAL rasters; for types after GeoTif, run hands the whole
 * job to runTileExport. For each level, mergeLevel checks size limits, makes the level folder,
 * writes the georeference and creates the writer, then writeStrips decodes one row of tiles at a
 * time into a strip buffer on the calling thread. A StripWriter passes each finished strip to the
 * sink on its own thread, in submission order, cycling a fixed pair of buffers between a free list
 * and a queue under one mutex. Every strip must be written and the writer finished before the
 * image is finished or closed and listed in the result; a cancel or failed write deletes the
 * level's file and stops the run.
 */
#include "export/tile_merge.h"

#include <cpl_error.h>

#include <algorithm>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <thread>

#include <QDir>
#include <QFile>

#include "config/app_folders.h"
#include "core/datum.h"
#include "core/error.h"
#include "export/gdal_writer.h"
#include "export/georeference.h"
#include "export/stream_image_writer.h"
#include "export/tile_decoder.h"
#include "export/tile_export.h"

namespace korvane {

// Shown and stored as the error when a JPEG level is taller or wider than kJpegMaxEdge pixels.
const char* const kJpegTooBigMessage = "图片太大了，JPG不支持，请用GeoTif格式！";
// Logged and stored when neither a streamed writer nor a GDAL raster could be created for a level.
const char* const kGdalCreateErrorMessage = "GDALCreate 错误！";

namespace {

// Levels wider or taller than this many pixels are refused before any file is made for JPEG
// output.
constexpr std::int64_t kJpegMaxEdge = 65535;

// A plain numeric cast, so the image kinds of ImageCombineType must share their numbers with
// ImageType.
ImageType outputImageType(ImageCombineType type) {
    return static_cast<ImageType>(type);
}

// ArcGIS street and community maps serve some tiles as PNG under the same numbers.
bool looksForPngFallback(MapType type) {
    // An ordinal range test, so it covers every MapType declared from ArcGIS_Community through
    // ArcGIS_CommunityENG and depends on that enum's order.
    const int n = ordinal(type);
    return n >= ordinal(MapType::ArcGIS_Community) && n <= ordinal(MapType::ArcGIS_CommunityENG);
}

// Hands finished row strips to a sink on a thread of its own, in the order they are
// submitted, so that decoding the next strip overlaps with compressing and writing the last
// one. Owns a fixed number of strip buffers: memory does not grow with the image.
class StripWriter {
public:
    // Writes one strip whose first row is image row `y`; throws on failure. Runs on the
    // writer thread.
    using Sink = std::function<void(const std::uint8_t* pixels, int y)>;

    // Each buffer holds one strip of width × stripRows RGB pixels: 2560 pixels by 256 rows is
    // 1,966,080 bytes. The thread starts only after the buffers and free list exist, because loop
    // reads them.
    StripWriter(Sink sink, int width, int stripRows, std::size_t bufferCount) : m_sink(std::move(sink)) {
        const std::size_t size = static_cast<std::size_t>(width) * static_cast<std::size_t>(stripRows) * 3;
        m_buffers.resize(bufferCount);
        for (auto& buffer : m_buffers) {
            buffer.resize(size);
            m_free.push_back(&buffer);
        }
        m_thread = std::thread([this] { loop(); });
    }
    // Stopping still writes every queued strip, since loop ends only once the queue is empty.
    ~StripWriter() { stop(); }
    StripWriter(const StripWriter&) = delete;
    StripWriter& operator=(const StripWriter&) = delete;

    // A free buffer; waits while every buffer is queued or being written.
    std::vector<std::uint8_t>* acquire() {
        std::unique_lock lock(m_mutex);
        // With two buffers, the decoding thread can be at most one strip ahead of the one being
        // written.
        m_changed.wait(lock, [this] { return !m_free.empty(); });
        auto* buffer = m_free.front();
        m_free.pop_front();
        return buffer;
    }
    // Returns a buffer that was acquired but will not be submitted, as on cancel.
    void release(std::vector<std::uint8_t>* buffer) {
        const std::lock_guard lock(m_mutex);
        m_free.push_back(buffer);
        m_changed.notify_all();
    }
    // The queue is first in, first out, so strips reach the sink in the order submitted, which the
    // streamed writers need.
    void submit(std::vector<std::uint8_t>* buffer, int y) {
        const std::lock_guard lock(m_mutex);
        m_queue.push_back({buffer, y});
        m_changed.notify_all();
    }
    bool failed() const {
        const std::lock_guard lock(m_mutex);
        return m_failed;
    }
    // Drops the strips not yet taken by the writer thread.
    void discard() {
        const std::lock_guard lock(m_mutex);
        // Strips already taken by the writer thread are not affected; the one being written still
        // completes.
        for (const Job& job : m_queue) {
            m_free.push_back(job.buffer);
        }
        m_queue.clear();
        m_changed.notify_all();
    }
    // Waits until every submitted strip is written or a write failed, calling `progress` on
    // this thread with the number of strips written whenever it grows.
    void drain(const std::function<void(std::int64_t written)>& progress) {
        // Starts at -1 so the first wake always reports, even when zero strips are written yet.
        std::int64_t reported = -1;
        for (;;) {
            std::int64_t written = 0;
            bool done = false;
            {
                std::unique_lock lock(m_mutex);
                m_changed.wait(lock, [&] { return m_written != reported || m_failed || idle(); });
                written = m_written;
                done = m_failed || idle();
            }
            // The progress callback runs after the lock is released, so a slow callback never
            // holds up the writer thread.
            if (written != reported) {
                reported = written;
                progress(written);
            }
            if (done) {
                return;
            }
        }
    }
    // Waits until every submitted strip is written and ends the thread. Returns the message
    // of the first failed write, empty when all succeeded.
    std::string finish() {
        // After the join no other thread touches m_error, so reading it needs no lock.
        stop();
        return m_error;
    }

private:
    struct Job {
        std::vector<std::uint8_t>* buffer;
        int y;
    };

    // Callers must hold m_mutex; a strip popped but still in the sink counts as busy, not idle.
    bool idle() const { return m_queue.empty() && !m_busy; }

    void loop() {
        // Pushed on the writer thread itself, since GDAL keeps its error handler stack per thread.
        CPLPushErrorHandler(CPLQuietErrorHandler);
        for (;;) {
            Job job{};
            {
                std::unique_lock lock(m_mutex);
                m_changed.wait(lock, [this] { return !m_queue.empty() || m_stopping; });
                if (m_queue.empty()) {
                    break;
                }
                job = m_queue.front();
                m_queue.pop_front();
                // After a failure the remaining strips are skipped but their buffers go back to
                // the free list, so acquire never waits forever.
                if (m_failed) {
                    m_free.push_back(job.buffer);
                    m_changed.notify_all();
                    continue;
                }
                // Set under the lock so that idle() stays false while the sink runs unlocked.
                m_busy = true;
            }
            std::string error;
            try {
                m_sink(job.buffer->data(), job.y);
            } catch (const std::exception& e) {
                // An empty message is replaced, so a non-empty m_error always means a write
                // failed.
                error = *e.what() != '\0' ? e.what() : "writing the image failed";
            }
            const std::lock_guard lock(m_mutex);
            m_busy = false;
            // Only the first error is kept; later strips are skipped by the check above.
            if (!error.empty() && !m_failed) {
                m_failed = true;
                m_error = error;
            } else if (error.empty()) {
                ++m_written;
            }
            m_free.push_back(job.buffer);
            m_changed.notify_all();
        }
        CPLPopErrorHandler();
    }

    void stop() {
        {
            const std::lock_guard lock(m_mutex);
            // The flag alone does not end the loop: it waits for an empty queue, so queued strips
            // are still written before the join.
            m_stopping = true;
            m_changed.notify_all();
        }
        if (m_thread.joinable()) {
            m_thread.join();
        }
    }

    Sink m_sink;
    std::vector<std::vector<std::uint8_t>> m_buffers;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::vector<std::uint8_t>*> m_free;
    std::deque<Job> m_queue;
    bool m_busy = false;
    bool m_stopping = false;
    bool m_failed = false;
    std::int64_t m_written = 0;
    std::string m_error;
    std::thread m_thread;
};

void fillRgb(std::uint8_t* data, std::size_t pixels, const std::array<std::uint8_t, 3>& colour) {
    // A grey colour such as (255, 255, 255) fills with one memset; other colours are copied pixel
    // by pixel.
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
        // Row by row with the pitch, because the view is a tile-wide window inside a strip as wide
        // as the level.
        fillRgb(view.data + y * view.pitch, static_cast<std::size_t>(view.width), colour);
    }
}

void removeFile(const QString& fileName) {
    if (!fileName.isEmpty()) {
        QFile::remove(fileName);
    }
}

// Everything one level needs while its tiles are decoded.
struct LevelContext {
    // Referenced, not copied: the MergeSource must outlive the level's decoding.
    const MergeSource& source;
    int z;
    TileRange range;
    int tileSize;
    // The level's width in pixels, capped at INT_MAX; a wider level gets no writer and stops the
    // run.
    int width;
    TilePointList vertexTiles;
    QString logFile;
    // Empty unless the map is TDTRoadMap; then the file used in place of any missing tile.
    std::string missingRoadTile;
    // Zero (black) unless a no-data colour applies; every strip is filled with it before tiles are
    // drawn.
    std::array<std::uint8_t, 3> background{};
};

// Reads, decodes and (with an overlay) composes one tile into its place in the strip.
void mergeTile(const LevelContext& level, TileDecoder& decoder, int x, int y, std::uint8_t* strip,
               std::vector<std::uint8_t>& bytes, PixelImage& overlay) {
    // Tiles outside the merged shape are skipped and keep the background.
    if (!level.source.isMerged(TilePoint{x, y}, level.vertexTiles)) {
        return;
    }
    const MapType type = level.source.task().mapType;
    std::string file = level.source.tileFile(x, y, level.z);
    bool found = readFileBytes(file, bytes);
    if (!found && looksForPngFallback(type)) {
        // The source's extension is cut from the path's end and ".png" put in its place, for
        // ArcGIS maps that store some tiles as PNG.
        file = file.substr(0, file.size() - level.source.tileExtension().size()) + ".png";
        found = readFileBytes(file, bytes);
    }
    if (!found && type == MapType::TDTRoadMap) {
        file = level.missingRoadTile;
        found = readFileBytes(file, bytes);
    }
    if (!found) {
        // A missing tile is logged with its last tried path and leaves the background in its
        // place.
        logQuietly(QString("图片 %1 不存在").arg(QString::fromStdString(file)), level.logFile);
        return;
    }
    // Offsets the view to the tile's column: with minCol 100, x 102 and 256-pixel tiles it starts
    // 2 × 256 × 3 = 1536 bytes into the strip; the pitch spans the whole strip.
    const PixelView view{strip + static_cast<std::ptrdiff_t>(x - level.range.minCol) * level.tileSize * 3,
                         level.tileSize, level.tileSize, static_cast<std::ptrdiff_t>(level.width) * 3};
    if (!decoder.decodeRgbInto(bytes, view)) {
        // Overwrites whatever a failed decode left in the view.
        fillView(view, level.background);  // an undecodable tile stays empty
        return;
    }
    // The overlay is read into the same `bytes` buffer, which is safe because the base tile is
    // already drawn.
    if (level.source.composesOverlay() && readFileBytes(level.source.overlayFile(x, y, level.z), bytes) &&
        decoder.decode(bytes, 4, overlay)) {
        blendOverRgb(overlay, view);
    }
}

// Decodes the rows of tiles into strips, top row of the image first, and hands each finished
// strip to the writer thread. For JPEG and PNG the wait for the last strips is reported as the
// conversion (convertBegin, then 100 steps by the share of strips written). Returns whether the
// run was cancelled; `writeError` receives the first failed write.
bool writeStrips(const LevelContext& level, StripWriter::Sink sink, std::int64_t positions, bool streamed,
                 const MergeCallbacks& callbacks, const std::atomic<bool>& cancel, std::string& writeError) {
    const TileRange& range = level.range;
    const int s = level.tileSize;
    bool cancelled = false;
    // Two buffers: one strip is decoded while the other is written.
    StripWriter writer(std::move(sink), level.width, s, 2);
    TileDecoder decoder;
    std::vector<std::uint8_t> bytes;
    PixelImage overlay;
    ProgressThrottle throttle;
    // Counts tile positions across all strips from 1, the scale given to begin as `positions`.
    std::int64_t counter = 1;
    const int strips = static_cast<int>(range.rows());
    for (int strip = 0; strip < strips && !cancelled && !writer.failed(); ++strip) {
        // Baidu rows grow northward: the highest row is the top of the image.
        const int y = level.source.isBaidu() ? range.maxRow - strip : range.minRow + strip;
        std::vector<std::uint8_t>* pixels = writer.acquire();
        // A failure in one tile is logged and the strip is still submitted with that tile left as
        // background.
        try {
            fillRgb(pixels->data(), static_cast<std::size_t>(level.width) * static_cast<std::size_t>(s),
                    level.background);
            for (int x = range.minCol; x <= range.maxCol; ++x, ++counter) {
                if (cancel.load()) {
                    if (callbacks.process) {
                        callbacks.process(counter, true);
                    }
                    cancelled = true;
                    break;
                }
                if (callbacks.process && throttle.shouldReport(counter, positions)) {
                    callbacks.process(counter, false);
                }
                try {
                    mergeTile(level, decoder, x, y, pixels->data(), bytes, overlay);
                } catch (const std::exception& e) {
                    logQuietly(QString("loop col:") + QString::fromUtf8(e.what()));
                }
            }
        } catch (const std::exception& e) {
            logQuietly(QString("loop row:") + QString::fromUtf8(e.what()));
        }
        // On cancel the current strip is returned unsubmitted and queued strips are dropped; a
        // strip already in the sink still finishes.
        if (cancelled) {
            writer.release(pixels);
            writer.discard();
            break;
        }
        // The sink gets the strip's first pixel row: strip 3 of 256-pixel tiles starts at image
        // row 768, whatever the tile row.
        writer.submit(pixels, strip * s);
    }
    // Only streamed images show a conversion phase; GDAL rasters wait silently in finish below.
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
                // Share of strips written, capped at 99: 10 of 40 strips reports 25.
                callbacks.process(std::min<std::int64_t>(written * 100 / strips, 99), false);
            }
        });
    }
    // Blocks until every queued strip is written, which is the whole wait for GDAL rasters.
    writeError = writer.finish();
    return cancelled;
}

}  // namespace

TileMerge::TileMerge(MergeTask task, QString outputFolder, QString prefix, ImageCombineType type,
                     MergeOptions options, MergeCallbacks callbacks)
    : m_task(std::move(task)),
      m_outputFolder(std::move(outputFolder)),
      m_prefix(std::move(prefix)),
      m_type(type),
      m_options(std::move(options)),
      m_callbacks(std::move(callbacks)),
      m_levels(m_task.zoomLevels) {
    // Paths below are built by plain concatenation, so the folder must end in a slash.
    if (!m_outputFolder.endsWith('/')) {
        m_outputFolder += '/';
    }
}

MergeResult TileMerge::run() {
    // Types numbered after GeoTif are tile exports, not merged images.
    if (static_cast<int>(m_type) > static_cast<int>(ImageCombineType::GeoTif)) {
        return runTileExport({m_task, m_outputFolder, m_prefix, m_type, m_options, m_callbacks, m_levels},
                             m_cancel);
    }
    MergeResult result;
    try {
        const GdalQuietScope quiet;
        gdalAllRegister();
        setBlockCacheFromFreeMemory();
        const MergeSource source(m_task, m_options.byRectangle);
        // Levels are merged from lowest to highest; unselected ones are skipped and cancellation
        // is checked before each.
        for (int z = 0; z < kZoomLevelCount; ++z) {
            if (!m_levels[static_cast<std::size_t>(z)]) {
                continue;
            }
            if (isCancelled()) {
                result.cancelled = true;
                break;
            }
            if (mergeLevel(source, z, result) == LevelEnd::Stop) {
                break;
            }
        }
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& e) {
        if (result.error.isEmpty()) {
            result.error = QString::fromUtf8(e.what());
        }
    }
    // Called on success, error and cancel alike, with the last level's log and image paths.
    if (m_callbacks.convertCompleted) {
        m_callbacks.convertCompleted(result.logFile, result.outputFile);
    }
    return result;
}

TileMerge::LevelEnd TileMerge::mergeLevel(const MergeSource& source, int z, MergeResult& result) {
    const ImageType outType = outputImageType(m_type);
    const TileRange range = source.range(z);
    const int s = m_task.tileSize;
    // Computed in 64 bits: 300 rows of 256-pixel tiles is 76,800 pixels, past JPEG's limit and
    // checked before any cast to int.
    const std::int64_t height = std::int64_t{s} * range.rows();
    const std::int64_t width = std::int64_t{s} * range.cols();
    const std::int64_t positions = range.positions();

    if (outType == ImageType::Jpg && (height > kJpegMaxEdge || width > kJpegMaxEdge)) {
        if (m_callbacks.message) {
            m_callbacks.message(kJpegTooBigMessage);
        }
        if (result.error.isEmpty()) {
            result.error = kJpegTooBigMessage;
        }
        // Only this level is skipped; the run goes on with the next.
        return LevelEnd::Next;
    }

    const QString levelFolder = m_outputFolder + m_prefix + "_L" + QString::number(z) + "/";
    if (!QDir().mkpath(levelFolder)) {
        throw IoError("cannot create the folder " + levelFolder.toStdString());
    }
    const QString imageFile = levelFolder + m_prefix + QString::fromLatin1(imageExtension(outType).data());
    const QString logFile = levelFolder + m_prefix + ".log";
    // An older image is deleted first, so the level's file never mixes old and new content;
    // failing to delete stops the run with IoError.
    if (QFile::exists(imageFile) && !QFile::remove(imageFile)) {
        throw IoError("cannot replace " + imageFile.toStdString());
    }
    result.logFile = logFile;
    result.outputFile = imageFile;
    if (m_callbacks.begin) {
        m_callbacks.begin(positions, logFile);
    }

    LatLngBound bound = source.bound();
    if (m_options.offsetMap) {
        // For offset maps both corners are converted from GCJ to WGS and then shifted by the
        // user's offsets before georeferencing.
        for (LatLng* corner : {&bound.northEast, &bound.southWest}) {
            *corner = gcjToWgs(*corner);
            corner->lat += m_options.latitudeOffset;
            corner->lng += m_options.longitudeOffset;
        }
    }
    // Georeference files are written before any pixels; the transform is also set on GeoTIFF
    // rasters after the strips are written.
    const GeoTransform geoTransform =
        writeGeoReference(imageFile, z, bound, outType, s, m_options.writeWorldFile);

    LevelContext level{source,
                       z,
                       range,
                       s,
                       static_cast<int>(std::min<std::int64_t>(width, INT_MAX)),
                       source.vertexTiles(z),
                       logFile,
                       {},
                       {}};
    // No tiles to merge: the level is skipped after begin has already been reported.
    if (level.vertexTiles.empty()) {
        return LevelEnd::Next;
    }
    if (m_task.mapType == MapType::TDTRoadMap) {
        level.missingRoadTile = (AppFolders::programDataDir() + "/404_TDT.png").toStdString();
    }

    // JPEG and PNG are encoded in one pass as the strips come, straight into the image file
    // (under a temporary name until finished); BMP and GeoTIFF are GDAL rasters.
    const bool streamed = outType == ImageType::Jpg || outType == ImageType::Png;
    // A no-data colour applies only when it is non-zero and the shape has more than four vertices,
    // leaving uncovered areas outside a polygon.
    const bool hasNoData = m_options.noDataValue != 0 && source.vertices().size() > 4;
    if (hasNoData) {
        for (std::size_t i = 0; i < 3; ++i) {
            // Byte i of the value becomes channel i, lowest byte first: 0x0000FF gives background
            // (255, 0, 0).
            level.background[i] = static_cast<std::uint8_t>((m_options.noDataValue >> (8 * i)) & 0xFFu);
        }
    }
    GdalDataset raster;
    std::unique_ptr<StreamImageWriter> image;
    // Edges past INT_MAX create nothing, which ends the run below with the creation error.
    if (width <= INT_MAX && height <= INT_MAX) {
        if (streamed) {
            std::unique_ptr<AtomicFileWriter> file;
            try {
                file = std::make_unique<AtomicFileWriter>(imageFile);
            } catch (const IoError&) {
                // reported as a failed creation below
            }
            // A failure to open the temporary file leaves `file` null and falls to the same
            // creation error.
            if (file) {
                try {
                    image = outType == ImageType::Jpg
                                ? makeJpegStreamWriter(std::move(file), static_cast<int>(width),
                                                       static_cast<int>(height), m_options.imageQuality)
                                : makePngStreamWriter(
                                      std::move(file), static_cast<int>(width), static_cast<int>(height),
                                      pngCompressionLevel(m_options.imageQuality),
                                      hasNoData ? std::optional(level.background) : std::nullopt);
                } catch (const IoError& e) {
                    // The encoder refuses the image (libjpeg ends at 65500 pixels): this level
                    // fails, the next one is tried.
                    logQuietly(QString::fromUtf8(e.what()), logFile);
                    if (result.error.isEmpty()) {
                        result.error = QString::fromUtf8(e.what());
                    }
                    return LevelEnd::Next;
                }
            }
        } else {
            const CreationOptions options =
                outType == ImageType::Tiff
                    ? geoTiffCreationOptions(m_options.compressName, m_options.imageQuality)
                    : CreationOptions{};
            raster = createImage(outType, imageFile, static_cast<int>(width), static_cast<int>(height), 3,
                                 options);
        }
    }
    // No writer of either kind: this and every later level are abandoned.
    if (!raster && !image) {
        logQuietly(kGdalCreateErrorMessage, logFile);
        result.error = kGdalCreateErrorMessage;
        return LevelEnd::Stop;
    }
    if (raster && hasNoData) {
        setNoDataColour(raster.get(), m_options.noDataValue);
    }

    StripWriter::Sink sink;
    if (image) {
        // Captures the writer by reference, which stays valid because writeStrips returns before
        // `image` is reset; the row index is unused because the stream takes rows in order.
        sink = [&image, s](const std::uint8_t* pixels, int) { image->writeRows(pixels, s); };
    } else {
        // A GDAL raster is written at each strip's own row offset; a failed write throws so the
        // StripWriter records the error.
        sink = [dataset = raster.get(), width = level.width, s](const std::uint8_t* pixels, int y) {
            if (!writeRgbRows(dataset, y, width, s, pixels)) {
                throw IoError(lastGdalError());
            }
        };
    }
    std::string writeError;
    const bool cancelled =
        writeStrips(level, std::move(sink), positions, streamed, m_callbacks, m_cancel, writeError);

    // A cancel or failed write deletes the partial file and ends the run, not just this level.
    if (cancelled || !writeError.empty()) {
        image.reset();  // drops the unfinished file
        raster.reset();
        removeFile(imageFile);
        result.cancelled = cancelled;
        if (!writeError.empty()) {
            logQuietly(QString::fromStdString(writeError), logFile);
            if (result.error.isEmpty()) {
                result.error = QString::fromStdString(writeError);
            }
        }
        return LevelEnd::Stop;
    }

    std::string error;
    // The transform and projection are set before the raster is closed, so they are part of the
    // GeoTIFF.
    if (outType == ImageType::Tiff) {
        GDALSetGeoTransform(raster.get(), const_cast<double*>(geoTransform.data()));
        GDALSetProjection(raster.get(), kWebMercatorWkt);
    }
    // Closing flushes the raster; a failure leaves no partial file behind.
    if (raster && !closeImage(raster)) {
        error = lastGdalError();
        removeFile(imageFile);
    }
    if (image) {
        try {
            // Completes the streamed image; writeStrips reported at most 99, so 100 is reported
            // only once this succeeds.
            image->finish();
        } catch (const IoError& e) {
            error = e.what();
        }
        image.reset();
        if (error.empty() && m_callbacks.process) {
            m_callbacks.process(100, false);
        }
    }
    // A file missing after success also counts as a failure of this level, though later levels are
    // still tried.
    if (!error.empty() || !QFile::exists(imageFile)) {
        logQuietly(QString::fromStdString(error), logFile);
        if (result.error.isEmpty()) {
            result.error =
                error.empty() ? QString("cannot write %1").arg(imageFile) : QString::fromStdString(error);
        }
        return LevelEnd::Next;
    }
    // Only levels whose image exists under its name are listed.
    result.images.push_back(imageFile);
    return LevelEnd::Next;
}

}  // namespace korvane
