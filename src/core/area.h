#pragma once

// Areas and their tiles: the area coordinate string ("lng,lat,lng,lat,..."), the per-zoom
// tile ranges of an area, the total tile count and its summary text, the shared cursor the
// download workers walk, and the point-in-polygon tests of the POI filter.

#include <array>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "core/geo_types.h"
#include "core/map_source.h"

namespace korvane {

constexpr int kZoomLevelCount = 22;  // zoom levels 0..21

// Which zoom levels take part, indexed by zoom level.
using ZoomLevelArray = std::array<bool, kZoomLevelCount>;

// One zoom level's share of an area.
struct TileBound {
    int minRow = 0;
    int maxRow = 0;
    int minCol = 0;
    int maxCol = 0;
    TilePointList points;  // distinct tiles holding a vertex, in order of first appearance
    int zoom = 0;
    bool checked = false;  // the level takes part and has at least one vertex tile
    LatLngList latLngs;    // copy of the area's vertices

    // Number of tiles of the bounding rectangle; 0 when not checked.
    std::int64_t tileCount() const;
};

using TileBounds = std::array<TileBound, kZoomLevelCount>;

// Parses an area coordinate string: fields split at ",", taken in pairs (longitude,
// latitude); a field that is not a number reads as 0, a trailing single field is
// ignored, and a pair with a 0 coordinate is dropped. Exactly two kept points are a
// rectangle, returned as its four corners P1, (lat2, lng1), P2, (lat1, lng2), and
// `*rectangle` (when given) is set. ";" separators are accepted like ",".
LatLngList strToArray(std::string_view value, bool* rectangle = nullptr);

// The first field of an area coordinate string (split at "," and ";") that is not a finite
// number, as written; nullopt when every field is one. The empty text has no field. Files
// that store an area use it to refuse a damaged one rather than read the field as 0.
std::optional<std::string> firstNonNumberField(std::string_view value);

// True when the text, split at ",", has exactly 4 fields; false for an empty text.
bool isRectangle(std::string_view value);

// Extreme longitudes (x) and latitudes (y) of an area's vertices.
struct AreaExtent {
    double maxX = 0;
    double minX = 0;
    double maxY = 0;
    double minY = 0;
};
// Precondition: the area has at least one vertex (throws std::invalid_argument otherwise).
AreaExtent getBounds(std::string_view value);

// Web-Mercator metres of each point, truncated toward zero; same order and count.
TilePointList latLngsToMercators(const LatLngList& points);

// How the vertices of an area become tile numbers.
enum class Tiling : std::uint8_t {
    WebMercator,  // every source but the two below
    Geographic,   // Tianditu with a provincial source (TiandituIndex > 0)
    Baidu,        // the Baidu family, from BD-09 positions
};
Tiling tilingFor(MapType type, int tiandituIndex);

// Per-zoom tile ranges of an area over the checked zoom levels, and the total number of
// tiles of their bounding rectangles (64-bit). Bounds of unchecked levels are cleared.
// Never enumerates tiles: cost grows with vertices x levels only.
TileBounds calculateTileBounds(const ZoomLevelArray& zoomLevels, const LatLngList& latLngs, Tiling tiling,
                               std::int64_t& count);

// Integer crossing-count test on tile points: inside when the horizontal line through P
// crosses the polygon an odd number of times on both sides. A point on a crossing edge
// counts on neither side. Works for open and closed vertex lists.
bool isPointInPolygon(const TilePoint& p, const TilePointList& polygon);
// The same test with latitude as y and longitude as x.
bool isLatLngInPolygon(const LatLng& p, const LatLngList& polygon);
// Which tiles a polygon area covers is PolygonTileCover's (core/polygon_tile_cover.h): a test
// of the tiles' integer corners against the vertex tiles would drop tiles the polygon
// reaches into and keep tiles it does not.

// Tile edge in pixels: 512 for the physical relief map and, in big-font mode, for the
// Google road, satellite, hybrid and terrain maps (labelled or not); 256 otherwise.
int tileSize(MapType type, bool bigFontMode);

// The two summary lines shown under the zoom list (and printed by the command line), and the
// figures behind them. The total is the one count of the download: every checked level's
// bounding rectangle, the figure the download's progress and report count to. The columns,
// rows and print size are those of the highest checked level, which the line names.
struct TileCountSummary {
    std::int64_t total = 0;  // tiles of every checked level (bounding rectangles)
    int zoom = 0;            // the highest checked level
    int cols = 0;            // of that level
    int rows = 0;
    int widthCm = 0;
    int heightCm = 0;
    std::string
        text;  // "共 %lld 瓦片，第 %d 级 %d 列 x %d 行\r\n宽 %d cm x 高 %d cm (dpi:%d)"; empty when no level
};
TileCountSummary summarizeTileBounds(const TileBounds& bounds, std::int64_t total, MapType type,
                                     bool bigFontMode, int printDpi);

// The shared tile cursor: download workers take the next tile of the current bounds
// under its lock. Zoom levels ascend; within a level columns, within a column rows.
class TileCursor {
public:
    // Replaces the current bounds and restarts at zoom 0. Call only while no worker runs.
    void reset(const TileBounds& bounds);
    // Restarts at zoom 0 with the bounds it holds.
    void rewind();

    // Hands out the next tile. False either means "ask again" (a level or column ended)
    // or, when finished() is true, that every tile was handed out. Thread-safe.
    bool nextTile(Tile& tile);
    bool finished() const;

    TileBounds bounds() const;

private:
    mutable std::mutex m_mutex;
    TileBounds m_bounds{};
    // Column and row not yet started are empty rather than -1: Baidu tile numbers west of
    // Greenwich and south of the equator are negative, and -1 is a real column there.
    std::optional<int> m_x;
    std::optional<int> m_y;
    int m_z = 0;
};

}  // namespace korvane
