/*
 * Gathers the pieces shared by the merge and export runs: options read from settings, the task
 * read from its profiles, and MergeSource, which maps a task's area to tile ranges per zoom and to
 * the files of its tile cache. MergeSource builds a level's polygon cover lazily, once per level,
 * when isMerged first asks about it, so tiles outside a non-rectangular area can be left out.
 * composeTile draws a label overlay tile over a base tile and writes the result. The remaining
 * helpers create temporary files, pace progress reports and add log lines around the run's
 * callbacks.
 */
#include "export/merge_common.h"

#include <sys/stat.h>
#include <algorithm>
#include <mutex>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include "config/download_log.h"
#include "config/settings.h"
#include "config/task_profile.h"
#include "core/error.h"
#include "core/polygon_tile_cover.h"
#include "core/tile_math.h"
#include "export/tile_decoder.h"
#include "io/atomic_file_writer.h"
#include "io/tile_cache_layout.h"

namespace korvane {
namespace {

// Indexed by the settings' compression type index; compressNameOf maps an out-of-range index to
// LZW.
constexpr std::array<const char*, 5> kCompressNames = {"JPEG", "LZW", "PACKBITS", "DEFLATE", "NONE"};

// Hybrid maps whose labels lie in a separate overlay layer.
constexpr std::array<MapType, 12> kOverlayMaps = {
    MapType::MapAbcHybrid, MapType::GoogleSatellite_EN, MapType::GoogleHybrid_NoLabel,
    MapType::SosoHybrid,   MapType::SosoTerrain,        MapType::BingHybrid,
    MapType::TDTRoadMap,   MapType::TDTHybrid,          MapType::TDTTerrain,
    MapType::ShipXY,       MapType::NavInfoHybrid,      MapType::BaiduHybrid,
};

TilePoint tileOf(Tiling tiling, int z, const LatLng& p) {
    return tiling == Tiling::Geographic ? latLngToGeoTile(z, p.lat, p.lng) : latLngToTile(z, p.lat, p.lng);
}

// Source-over drawing of an RGBA image, scaled to the canvas (nearest pixel).
void drawOver(const PixelImage& image, PixelImage& canvas) {
    for (int y = 0; y < canvas.height; ++y) {
        // Nearest-pixel sampling by integer scaling: a 256-pixel image on a 512-pixel canvas maps
        // canvas row 3 to image row 1. The 64-bit product keeps y * height from overflowing.
        const auto sy = static_cast<std::size_t>(std::int64_t{y} * image.height / canvas.height);
        for (int x = 0; x < canvas.width; ++x) {
            const auto sx = static_cast<std::size_t>(std::int64_t{x} * image.width / canvas.width);
            const std::uint8_t* src =
                image.pixels.data() + (sy * static_cast<std::size_t>(image.width) + sx) * 4;
            std::uint8_t* dst = canvas.pixels.data() + (static_cast<std::size_t>(y) * canvas.width + x) * 4;
            // Source-over in straight alpha: with sa = 0.5 over da = 1, outA = 1 and each channel
            // is half source, half canvas. A fully transparent result gets colour 0.
            const double sa = src[3] / 255.0;
            const double da = dst[3] / 255.0;
            const double outA = sa + da * (1 - sa);
            for (int c = 0; c < 3; ++c) {
                const double value = outA > 0 ? (src[c] * sa + dst[c] * da * (1 - sa)) / outA : 0;
                dst[c] = static_cast<std::uint8_t>(value + 0.5);
            }
            dst[3] = static_cast<std::uint8_t>(outA * 255 + 0.5);
        }
    }
}

}  // namespace

QString compressNameOf(int compressTypeIndex) {
    if (compressTypeIndex < 0 || compressTypeIndex >= static_cast<int>(kCompressNames.size())) {
        return "LZW";
    }
    return kCompressNames[static_cast<std::size_t>(compressTypeIndex)];
}

MergeOptions MergeOptions::fromSettings(const Settings& settings) {
    MergeOptions options;
    options.byRectangle = settings.boolValue("ByRectangle");
    options.offsetMap = settings.boolValue("OffsetMap");
    options.latitudeOffset = settings.floatValue("LatitudeOffset");
    options.longitudeOffset = settings.floatValue("LongitudeOffset");
    options.noDataValue = static_cast<std::uint32_t>(settings.intValue("NoDataValue")) & 0xFFFFFFu;
    options.compressName = settings.text("CompressName");
    if (options.compressName.isEmpty()) {
        // A stored name wins; otherwise the index picks one, with LZW for an unknown index.
        options.compressName = compressNameOf(settings.intValue("CompressTypeIndex"));
    }
    const int quality = settings.intValue("ImageQuality");
    // Values below 1 give the default 30 and values above 100 are capped: 0 gives 30, 150 gives
    // 100.
    options.imageQuality = quality < 1 ? 30 : std::min(quality, 100);
    options.writeWorldFile = settings.boolValue("IsWriteWorldFile");
    return options;
}

MergeTask MergeTask::fromProfiles(const TaskProfile& profiles) {
    // Only the low byte of the stored index names the map type; an unknown type stops with
    // ConfigError.
    const std::optional<MapType> type = mapTypeFromOrdinal(profiles.mapTypeIndex() & 0xFF);
    if (!type) {
        throw ConfigError("the task's map type " + std::to_string(profiles.mapTypeIndex()) + " is unknown");
    }
    MergeTask task;
    task.name = profiles.name();
    task.directory = profiles.directory();
    task.coordinates = profiles.coordinates();
    task.mapType = *type;
    task.tileSize = profiles.tileSize();
    task.noLabel = profiles.noLabel();
    task.tiandituIndex = profiles.tiandituIndex();
    task.tilePathStyleIndex = profiles.tilePathStyleIndex();
    task.zoomLevels = profiles.zoomLevels();
    task.tileBounds = profiles.tileBounds();
    return task;
}

bool mergesOverlay(MapType type) {
    return std::find(kOverlayMaps.begin(), kOverlayMaps.end(), type) != kOverlayMaps.end();
}

struct MergeSource::LevelCovers {
    // One flag and one optional cover per zoom level, so std::call_once builds each level's cover
    // at most once, even when several threads ask at the same time.
    std::array<std::once_flag, kZoomLevelCount> once;
    std::array<std::optional<PolygonTileCover>, kZoomLevelCount> covers;
};

MergeSource::MergeSource(const MergeTask& task, bool byRectangle)
    : m_task(task), m_byRectangle(byRectangle), m_covers(std::make_shared<LevelCovers>()) {
    const std::string coordinates = task.coordinates.toStdString();
    m_vertices = strToArray(coordinates);
    if (m_vertices.empty()) {
        throw ConfigError("the task has no area");
    }
    m_rectangle = korvane::isRectangle(coordinates);
    // Any tiling other than Geographic is treated as Web-Mercator.
    m_tiling = tilingFor(task.mapType, task.tiandituIndex) == Tiling::Geographic ? Tiling::Geographic
                                                                                 : Tiling::WebMercator;
    const AreaExtent extent = getBounds(coordinates);
    // The bound's north-east corner is the extent's maximum latitude and longitude, and the
    // south-west corner is the minimum.
    m_bound = {{extent.maxY, extent.maxX}, {extent.minY, extent.minX}};
    const std::string directory = task.directory.toStdString();
    m_tileFolder = mainLayerFolder(directory, task.mapType);
    m_extension = std::string(imageExtension(mapSource(task.mapType).defaultTileType));
    if (mergesOverlay(task.mapType)) {
        m_overlayFolder = overlayLayerFolder(directory, task.mapType);
        // The overlay is composed only when labels are wanted and an overlay folder was found; a
        // map outside kOverlayMaps never composes one.
        m_composeOverlay = !task.noLabel && !m_overlayFolder.empty();
    }
}

ImageType MergeSource::tileImageType() const {
    return mapSource(m_task.mapType).defaultTileType;
}

TileRange MergeSource::range(int z) const {
    // When isBaidu() holds, the range is the tile bound stored in the task for that level, not one
    // computed from the area.
    if (isBaidu()) {
        const TileBound& b = m_task.tileBounds[static_cast<std::size_t>(z)];
        return {b.minRow, b.maxRow, b.minCol, b.maxCol};
    }
    const TilePoint ne = tileOf(m_tiling, z, m_bound.northEast);
    const TilePoint sw = tileOf(m_tiling, z, m_bound.southWest);
    // min and max give an ordered range whatever rows and columns the two corners fall in.
    return {std::min(ne.y, sw.y), std::max(ne.y, sw.y), std::min(ne.x, sw.x), std::max(ne.x, sw.x)};
}

TilePointList MergeSource::vertexTiles(int z) const {
    TilePointList tiles;
    for (const LatLng& vertex : m_vertices) {
        const TilePoint tile = tileOf(m_tiling, z, vertex);
        // Vertices lying in the same tile give a single entry.
        if (!pointListContains(tile, tiles)) {
            tiles.push_back(tile);
        }
    }
    return tiles;
}

bool MergeSource::isMerged(const TilePoint& tile, int z) const {
    // Every tile counts as merged when the source does not leave tiles out or z lies outside the
    // levels, so no cover is built in those cases.
    if (!leavesTilesOut() || z < 0 || z >= kZoomLevelCount) {
        return true;
    }
    const auto level = static_cast<std::size_t>(z);
    std::call_once(m_covers->once[level], [this, z, level] {
        m_covers->covers[level].emplace(tileCoordinatesOf(m_vertices, z, m_tiling));
    });
    return m_covers->covers[level]->covers(tile);
}

std::string MergeSource::tileFile(int x, int y, int z) const {
    return tileFilePath(m_tileFolder, Tile{x, y, static_cast<std::int8_t>(z)}, m_task.tilePathStyleIndex,
                        m_extension);
}

std::string MergeSource::overlayFile(int x, int y, int z) const {
    if (m_overlayFolder.empty()) {
        return {};
    }
    return tileFilePath(m_overlayFolder, Tile{x, y, static_cast<std::int8_t>(z)}, m_task.tilePathStyleIndex,
                        ".png");
}

std::optional<std::string> MergeSource::storedTileFile(int x, int y, int z) const {
    return findStoredTile(m_tileFolder, Tile{x, y, static_cast<std::int8_t>(z)}, m_task.tilePathStyleIndex,
                          m_extension);
}

bool MergeSource::hasStoredTiles(int z, const std::atomic<bool>& cancel) const {
    const auto isFolder = [](const std::string& path) {
        struct stat info {};
        return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    };
    const TileRange r = range(z);
    const TilePointList vertices = vertexTiles(z);
    const auto zoom = static_cast<std::int8_t>(z);
    const std::string first =
        tileParentFolder(m_tileFolder, Tile{r.minCol, r.minRow, zoom}, m_task.tilePathStyleIndex);
    // The level's folder is taken as the parent of the first tile's folder; if it does not exist,
    // no tile of the level can be stored.
    if (vertices.empty() || !isFolder(first.substr(0, first.rfind('/')))) {
        return false;  // not even the level's folder
    }
    // The cache holds zoom/column/row, or zoom/row/column for path style 1.
    const bool columnFirst = m_task.tilePathStyleIndex == 0;
    const int outerFirst = columnFirst ? r.minCol : r.minRow;
    const int outerLast = columnFirst ? r.maxCol : r.maxRow;
    const int innerFirst = columnFirst ? r.minRow : r.minCol;
    const int innerLast = columnFirst ? r.maxRow : r.maxCol;
    // Missing outer folders are skipped without probing their tiles, which keeps the scan cheap
    // over large empty ranges; the first stored tile inside the area answers true.
    for (int outer = outerFirst; outer <= outerLast; ++outer) {
        if (cancel.load()) {
            return true;
        }
        const Tile head = columnFirst ? Tile{outer, innerFirst, zoom} : Tile{innerFirst, outer, zoom};
        if (!isFolder(tileParentFolder(m_tileFolder, head, m_task.tilePathStyleIndex))) {
            continue;
        }
        for (int inner = innerFirst; inner <= innerLast; ++inner) {
            const TilePoint tile = columnFirst ? TilePoint{outer, inner} : TilePoint{inner, outer};
            if (isMerged(tile, z) && storedTileFile(tile.x, tile.y, z)) {
                return true;
            }
        }
    }
    return false;
}

QString noTilesText(int z, const QString& folder) {
    return QString("第 %1 级没有任何瓦片 / no tiles of level %1 in %2")
        .arg(z)
        .arg(QDir::toNativeSeparators(folder));
}

bool composeTile(const std::string& overlayFile, const std::string& baseFile, const std::string& targetFile,
                 int size) {
    // The base tile's extension decides the output encoding; only jpg and png are handled.
    const QString extension = QFileInfo(QString::fromStdString(baseFile)).suffix().toLower();
    if ((extension != "jpg" && extension != "png") || size <= 0) {
        return false;
    }
    std::vector<std::uint8_t> bytes;
    TileDecoder decoder;
    PixelImage base;
    PixelImage overlay;
    // One byte buffer is reused: the base is decoded before the overlay's bytes overwrite it. Any
    // read or decode failure returns false.
    if (!readFileBytes(baseFile, bytes) || !decoder.decode(bytes, 4, base) ||
        !readFileBytes(overlayFile, bytes) || !decoder.decode(bytes, 4, overlay)) {
        return false;
    }
    // The canvas starts all zero and fully transparent, so the base drawn first keeps its own
    // colours and alpha.
    PixelImage canvas{size, size, 4, std::vector<std::uint8_t>(static_cast<std::size_t>(size) * size * 4)};
    drawOver(base, canvas);
    drawOver(overlay, canvas);
    if (extension == "jpg") {
        PixelImage rgb{size, size, 3, {}};
        rgb.pixels.reserve(static_cast<std::size_t>(size) * size * 3);
        // jpg has no alpha: each RGBA pixel is cut to its first three bytes before encoding at
        // quality 100.
        for (std::size_t i = 0; i < canvas.pixels.size(); i += 4) {
            rgb.pixels.insert(rgb.pixels.end(), canvas.pixels.begin() + static_cast<std::ptrdiff_t>(i),
                              canvas.pixels.begin() + static_cast<std::ptrdiff_t>(i + 3));
        }
        bytes = encodeJpeg(rgb, 100);
    } else {
        bytes = encodePng(canvas);
    }
    if (bytes.empty()) {
        return false;
    }
    // A write failure is reported as false, like the other failures, not thrown.
    try {
        writeFileAtomically(QString::fromStdString(targetFile),
                            std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    } catch (const IoError&) {
        return false;
    }
    return true;
}

std::string temporaryTileFile() {
    QTemporaryFile file(QDir::tempPath() + "/tmpXXXXXX");
    // Keeps the file on disk after `file` goes out of scope; this function never removes it.
    file.setAutoRemove(false);
    if (!file.open()) {
        throw IoError("cannot create a temporary file in " + QDir::tempPath().toStdString());
    }
    // encodeName gives the file name in the local 8-bit encoding that file-system calls take.
    return QFile::encodeName(file.fileName()).toStdString();
}

bool ProgressThrottle::shouldReport(std::int64_t counter, std::int64_t total, Clock::time_point now) {
    // Reports each of the first ten counts, every tenth count, the final count, and otherwise
    // whenever a second has passed: counter 13 half a second after the last report is skipped,
    // while counter 20 is reported.
    const bool due = counter % 10 == 0 || counter == total || counter < 10 ||
                     (m_last && now - *m_last >= std::chrono::seconds(1));
    // The first call starts the clock even when it is not due, so the one-second rule has a
    // reference point.
    if (due || !m_last) {
        m_last = now;
    }
    return due;
}

void logQuietly(const QString& message, const QString& fileName) noexcept {
    try {
        appendLogLine(message, fileName);
    } catch (...) {
        // The log is the last resort for reporting; a run must not fail because of it.
    }
}

MergeCallbacks withLevelLogLines(MergeCallbacks callbacks) {
    MergeCallbacks logged = callbacks;
    // Each wrapper writes its log line first and then forwards to the original callback when one
    // was set, so callers keep their own handling.
    logged.begin = [next = callbacks.begin](std::int64_t steps, const QString& logFile) {
        if (!logFile.isEmpty()) {
            logQuietly("开始拼图.", logFile);
        }
        if (next) {
            next(steps, logFile);
        }
    };
    logged.convertBegin = [next = callbacks.convertBegin](const QString& logFile) {
        logQuietly("正在转换地图格式，请稍候...", logFile);
        if (next) {
            next(logFile);
        }
    };
    logged.convertCompleted = [next = callbacks.convertCompleted](const QString& logFile,
                                                                  const QString& image, bool written) {
        if (!logFile.isEmpty()) {
            logQuietly(written ? "拼接完毕." : "拼接失败.", logFile);
        }
        if (next) {
            next(logFile, image, written);
        }
    };
    return logged;
}

}  // namespace korvane
