#pragma once

// The machinery shared by every merge and export run: which tiles of a task take part at
// each zoom level (tile range, vertex tiles, polygon mask), where their files lie (tile and
// overlay folders), the options read from the settings, the progress throttle and the
// reports a run sends to whoever drives it (the merge window, korvane-cli).

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QString>

#include "core/area.h"
#include "core/map_source.h"

namespace korvane {

class TaskProfile;
class Settings;

// Output kinds, in the order of the merge window's list (the index is stored in the setting
// OutImageIndex). The first four are also the ImageType of the output.
enum class ImageCombineType : std::uint8_t {
    Bmp,
    Jpg,
    Png,
    GeoTif,
    MBTiles,
    MBTilesEx,
    OruxMaps,
    RMaps,
    GoogleEarth,
    ArcGIS,
};
constexpr int kImageCombineTypeCount = 10;

// The GeoTIFF compression names by CompressTypeIndex: "JPEG", "LZW", "PACKBITS", "DEFLATE",
// "NONE"; "LZW" for an index outside 0..4.
QString compressNameOf(int compressTypeIndex);

// The settings a run reads.
struct MergeOptions {
    bool byRectangle = true;
    bool offsetMap = false;
    double latitudeOffset = 0;      // degrees, added when offsetMap is on
    double longitudeOffset = 0;     // degrees
    std::uint32_t noDataValue = 0;  // background colour 0x00BBGGRR; 0: none
    QString compressName = "LZW";
    int imageQuality = 90;  // 1..100
    bool writeWorldFile = true;

    // ByRectangle, OffsetMap, LatitudeOffset, LongitudeOffset, NoDataValue, CompressName (the
    // name of CompressTypeIndex when empty), ImageQuality (kept within 1..100),
    // IsWriteWorldFile.
    static MergeOptions fromSettings(const Settings& settings);
};

// What a run reports, with the payloads of the merge window's messages. Every callback runs
// on the thread that runs the merge and may be left empty; the run waits for it to return.
struct MergeCallbacks {
    // Work begins: its number of steps (tile positions, or 100 for a format conversion) and
    // the level log file (empty for a conversion).
    std::function<void(std::int64_t steps, const QString& logFile)> begin;
    // Steps done; `cancelled` once, when the run stops on the cancel flag.
    std::function<void(std::int64_t position, bool cancelled)> process;
    // The finished raster is being converted into the output format.
    std::function<void(const QString& logFile)> convertBegin;
    // The run ended, for whatever reason: the last level's log and output (either may be
    // empty), and whether this run wrote that output (false when its level failed or was
    // cancelled; an earlier run's output may still stand under the name).
    std::function<void(const QString& logFile, const QString& outputFile, bool written)> convertCompleted;
    // A message for the user ("图片太大了，JPG不支持，请用GeoTif格式！").
    std::function<void(const QString& text)> message;
};

// The fields of a task a run reads.
struct MergeTask {
    QString name;
    QString directory;
    QString coordinates;
    MapType mapType = MapType::MapAbcRoadMap;
    int tileSize = 256;
    bool noLabel = false;
    int tiandituIndex = 0;
    int tilePathStyleIndex = 0;
    ZoomLevelArray zoomLevels{};
    TileBounds tileBounds{};  // stored per-level ranges, used for the Baidu family

    // Throws ConfigError when the task's map type is unknown.
    static MergeTask fromProfiles(const TaskProfile& profiles);
};

struct TileRange {
    int minRow = 0;
    int maxRow = 0;
    int minCol = 0;
    int maxCol = 0;

    std::int64_t rows() const { return std::int64_t{maxRow} - minRow + 1; }
    std::int64_t cols() const { return std::int64_t{maxCol} - minCol + 1; }
    std::int64_t positions() const { return rows() * cols(); }
};

// A task seen as tiles: its area, its tile files and which tiles take part. Immutable after
// construction; safe to share between threads.
class MergeSource {
public:
    // Throws ConfigError when the area has no vertex.
    MergeSource(const MergeTask& task, bool byRectangle);

    const MergeTask& task() const { return m_task; }
    const LatLngList& vertices() const { return m_vertices; }
    bool isRectangle() const { return m_rectangle; }
    bool isBaidu() const { return isBaiduMap(m_task.mapType); }
    // Tiling of the range and the vertex tiles: geographic for Tianditu with a provincial
    // source, Web-Mercator otherwise (never the Baidu page).
    Tiling tiling() const { return m_tiling; }
    // The area's bounding box (north-east and south-west corners).
    const LatLngBound& bound() const { return m_bound; }

    // Tile range of a level: from the bounding box, or the task's stored range for Baidu.
    TileRange range(int z) const;
    // Distinct tiles holding a vertex, in vertex order.
    TilePointList vertexTiles(int z) const;
    // Whether tile (x, y) of zoom z (0..21) is merged: always for rectangles, Baidu maps and
    // ByRectangle; otherwise when its square shares area with the polygon (PolygonTileCover).
    // Each level's cover is worked out once, on first use; safe from several threads.
    bool isMerged(const TilePoint& tile, int z) const;
    // Whether isMerged() leaves tiles out: a polygon area merged by its polygon.
    bool leavesTilesOut() const { return !m_rectangle && !isBaidu() && !m_byRectangle; }

    // Extension of the tile files (".png", ".jpg", ...) by the catalogue.
    std::string tileExtension() const { return m_extension; }
    ImageType tileImageType() const;
    // The folder of the main layer's tiles.
    const std::string& tileFolder() const { return m_tileFolder; }
    // Where tile (x, y, z) is expected: under the catalogue's extension.
    std::string tileFile(int x, int y, int z) const;
    // Where tile (x, y, z) is stored, under whichever image extension the downloader gave it
    // (the catalogue's first); nothing when it is not in the cache.
    std::optional<std::string> storedTileFile(int x, int y, int z) const;
    // Whether any tile of level z that takes part is in the cache. Stops at the first one
    // found, and (answering true) once `cancel` is set, so the run notices the cancel itself.
    // Folders of whole columns (or rows) that do not exist are passed over in one look.
    bool hasStoredTiles(int z, const std::atomic<bool>& cancel) const;
    // Whether overlay tiles are composed over the tiles (hybrid maps without NoLabel).
    bool composesOverlay() const { return m_composeOverlay; }
    // The overlay tile (PNG) of (x, y, z); empty when the map has none.
    std::string overlayFile(int x, int y, int z) const;

private:
    MergeTask m_task;
    LatLngList m_vertices;
    bool m_rectangle = false;
    bool m_byRectangle = true;
    Tiling m_tiling = Tiling::WebMercator;
    LatLngBound m_bound;
    std::string m_tileFolder;
    std::string m_overlayFolder;
    std::string m_extension;
    bool m_composeOverlay = false;
    struct LevelCovers;
    std::shared_ptr<LevelCovers> m_covers;  // shared by copies: a cover depends on the area only
};

// Whether a map type's overlay layer is composed over its tiles when merging.
bool mergesOverlay(MapType type);

// Draws the base tile and then the overlay tile, both scaled to size x size pixels, onto a
// transparent canvas and saves it to `target`: as JPEG (quality 100) when the base file's
// extension is ".jpg", as PNG with alpha when it is ".png" (either case). Returns false, and
// writes nothing, when either image cannot be read or decoded or the base extension is
// another. The merge composes in memory instead; the exports store the composed file.
bool composeTile(const std::string& overlayFile, const std::string& baseFile, const std::string& targetFile,
                 int size);
// A new unique file name "tmpXXXXXX" in the user's temporary folder for a composed tile; the
// caller deletes the file when done. Throws IoError when no such file can be made.
std::string temporaryTileFile();

// Decides which progress positions are reported: multiples of 10, the last, those below
// 10, and any position at least a second after the last report.
class ProgressThrottle {
public:
    using Clock = std::chrono::steady_clock;
    bool shouldReport(std::int64_t counter, std::int64_t total, Clock::time_point now = Clock::now());

private:
    std::optional<Clock::time_point> m_last;
};

// The failure of a level of which no tile is in the cache:
// "第 <z> 级没有任何瓦片 / no tiles of level <z> in <folder>".
QString noTilesText(int z, const QString& folder);

// Logs a line without letting a logging failure end a run.
void logQuietly(const QString& message, const QString& fileName = QString()) noexcept;

// Adds the level log lines the merge window writes while it follows a run: "开始拼图." when a
// level begins, "正在转换地图格式，请稍候..." when its conversion begins, and "拼接完毕." or
// "拼接失败." at the end, depending on whether the run wrote the reported image. Used by drivers
// other than the window (korvane-cli) so every image's log reads the same.
MergeCallbacks withLevelLogLines(MergeCallbacks callbacks);

}  // namespace korvane
