/*
 * Turns an area coordinate string into latitude/longitude vertices and maps each vertex to a tile
 * number per zoom level, using one of three tilings. Each checked level is then reduced to a
 * bounding rectangle of tiles, and the rectangle sizes add up to the download total.
 * summarizeTileBounds turns those bounds and that total into the two summary lines. TileCursor
 * walks the same bounds tile by tile under a mutex for the download workers. One crossing-count
 * template serves both the tile-point and the latitude/longitude polygon tests. The usual order is
 * strToArray, tilingFor, calculateTileBounds, then summarizeTileBounds and TileCursor::reset.
 */
#include "core/area.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include <QString>
#include <QStringList>

#include "core/baidu_projection.h"
#include "core/tile_math.h"

namespace korvane {
namespace {

// Anything unparsable, infinite or NaN reads as 0.0, which strToArray then treats as a missing
// coordinate, dropping the whole pair.
double fieldOrZero(const QString& field) {
    bool ok = false;
    const double value = field.trimmed().toDouble(&ok);
    return ok && std::isfinite(value) ? value : 0.0;
}

// The tile functions take their arguments in different orders: Baidu's takes (lat, lng, zoom), the
// other two take zoom first. WebMercator leaves the switch and reaches the final return.
TilePoint vertexTile(const LatLng& vertex, int zoom, Tiling tiling) {
    switch (tiling) {
        case Tiling::Geographic:
            return latLngToGeoTile(zoom, vertex.lat, vertex.lng);
        case Tiling::Baidu:
            return baidu::latLngToTile(vertex.lat, vertex.lng, zoom);
        case Tiling::WebMercator:
            break;
    }
    return latLngToTile(zoom, vertex.lat, vertex.lng);
}

// Crossing test shared by the integer and the latitude/longitude variants.
template <typename Point, typename Coordinate>
bool crossingTest(const Point& p, const std::vector<Point>& polygon, Coordinate x(const Point&),
                  Coordinate y(const Point&)) {
    const std::size_t n = polygon.size();
    if (n == 0) {
        return false;
    }
    // A list whose last vertex repeats the first is closed, so that repeated vertex adds no edge.
    // An open list gets the closing edge from its last vertex back to the first through the modulo
    // below.
    const bool open = x(polygon.front()) != x(polygon.back()) || y(polygon.front()) != y(polygon.back());
    const std::size_t edges = open ? n : n - 1;
    int left = 0;
    int right = 0;
    for (std::size_t i = 0; i < edges; ++i) {
        const Point& a = polygon[i];
        const Point& b = polygon[(i + 1) % n];
        // Half-open in y: an edge counts when p's y lies in [lower end, upper end). A vertex
        // shared by two edges is counted once, and horizontal edges never count, so they never
        // reach the division below.
        const bool crosses = (y(a) <= y(p) && y(p) < y(b)) || (y(b) <= y(p) && y(p) < y(a));
        if (!crosses) {
            continue;
        }
        // x where the edge meets the horizontal line through p. It is computed in double so that
        // integer tile coordinates divide without truncation.
        const double xc = static_cast<double>(x(b) - x(a)) / static_cast<double>(y(b) - y(a)) *
                              static_cast<double>(y(p) - y(a)) +
                          static_cast<double>(x(a));
        // A crossing exactly at p's x, meaning p lies on the edge, increments neither counter.
        if (xc < static_cast<double>(x(p))) {
            ++left;
        } else if (xc > static_cast<double>(x(p))) {
            ++right;
        }
    }
    // Example: square (0,0),(4,0),(4,4),(0,4) and p=(2,2): edge x=4 crosses on the right and edge
    // x=0 on the left, so p is inside. For p=(6,2) both crossings are on the left and none on the
    // right, so p is outside.
    return left % 2 == 1 && right % 2 == 1;
}

std::int32_t pointX(const TilePoint& p) {
    return p.x;
}
std::int32_t pointY(const TilePoint& p) {
    return p.y;
}
double latLngX(const LatLng& p) {
    return p.lng;
}
double latLngY(const LatLng& p) {
    return p.lat;
}

}  // namespace

// Bounds are inclusive: rows 3..5 and columns 10..11 give 3 x 2 = 6 tiles. Widening to 64 bits
// before subtracting keeps large levels from overflowing int.
std::int64_t TileBound::tileCount() const {
    if (!checked) {
        return 0;
    }
    return (static_cast<std::int64_t>(maxRow) - minRow + 1) *
           (static_cast<std::int64_t>(maxCol) - minCol + 1);
}

LatLngList strToArray(std::string_view value, bool* rectangle) {
    LatLngList points;
    QString text = QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
    // Rewriting ";" to "," lets the pair loop below see one flat list of fields.
    text.replace(';', ',');
    if (!text.isEmpty()) {
        const QStringList fields = text.split(',');
        // i + 1 < size stops before a lone trailing field, so odd field counts lose their last
        // field.
        for (qsizetype i = 0; i + 1 < fields.size(); i += 2) {
            const double lng = fieldOrZero(fields[i]);
            const double lat = fieldOrZero(fields[i + 1]);
            // Drops a pair when either coordinate is exactly 0, including a field that failed to
            // parse.
            if (lng != 0.0 && lat != 0.0) {
                points.push_back({lat, lng});
            }
        }
    }
    const bool isRect = points.size() == 2;
    if (isRect) {
        const LatLng p1 = points[0];
        const LatLng p2 = points[1];
        // Example: "116.3,39.9,116.5,40.1" keeps (39.9,116.3) and (40.1,116.5) and becomes
        // (39.9,116.3), (40.1,116.3), (40.1,116.5), (39.9,116.5).
        points = {p1, {p2.lat, p1.lng}, p2, {p1.lat, p2.lng}};
    }
    if (rectangle != nullptr) {
        *rectangle = isRect;
    }
    return points;
}

std::optional<std::string> firstNonNumberField(std::string_view value) {
    if (value.empty()) {
        return std::nullopt;
    }
    QString text = QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
    text.replace(';', ',');
    for (const QString& field : text.split(',')) {
        bool ok = false;
        const double number = field.trimmed().toDouble(&ok);
        // The failing field is returned untrimmed. An empty field, as after a trailing comma, also
        // fails to parse and comes back as an empty string.
        if (!ok || !std::isfinite(number)) {
            return field.toStdString();
        }
    }
    return std::nullopt;
}

bool isRectangle(std::string_view value) {
    if (value.empty()) {
        return false;
    }
    // Counts only commas and never looks at the values, so ";" separators are not counted.
    return std::count(value.begin(), value.end(), ',') == 3;
}

AreaExtent getBounds(std::string_view value) {
    // A two-point rectangle arrives already expanded to its four corners, which share the same
    // extremes.
    const LatLngList points = strToArray(value);
    if (points.empty()) {
        throw std::invalid_argument("the area has no vertex");
    }
    // Seeding from the first vertex rather than 0 keeps the extremes right when all coordinates
    // are negative.
    AreaExtent extent{points[0].lng, points[0].lng, points[0].lat, points[0].lat};
    for (const LatLng& p : points) {
        extent.maxX = std::max(extent.maxX, p.lng);
        extent.minX = std::min(extent.minX, p.lng);
        extent.maxY = std::max(extent.maxY, p.lat);
        extent.minY = std::min(extent.minY, p.lat);
    }
    return extent;
}

TilePointList latLngsToMercators(const LatLngList& points) {
    TilePointList out;
    out.reserve(points.size());
    for (const LatLng& p : points) {
        double mx = 0;
        double my = 0;
        latLngToMercator(p.lat, p.lng, mx, my);
        // std::trunc rounds toward zero: -12.7 m becomes -12 and 12.7 m becomes 12.
        out.push_back({static_cast<std::int32_t>(std::trunc(mx)), static_cast<std::int32_t>(std::trunc(my))});
    }
    return out;
}

Tiling tilingFor(MapType type, int tiandituIndex) {
    // Baidu is tested first, so a type matching both families gets the Baidu tiling. Tianditu with
    // index 0 stays on Web Mercator.
    if (isBaiduMap(type)) {
        return Tiling::Baidu;
    }
    if (isTiandituMap(type) && tiandituIndex > 0) {
        return Tiling::Geographic;
    }
    return Tiling::WebMercator;
}

TileBounds calculateTileBounds(const ZoomLevelArray& zoomLevels, const LatLngList& latLngs, Tiling tiling,
                               std::int64_t& count) {
    TileBounds bounds{};
    count = 0;
    // The logarithm of the Mercator row does not depend on the zoom: take it once per vertex.
    std::vector<MercatorFraction> fractions;
    if (tiling == Tiling::WebMercator) {
        fractions.reserve(latLngs.size());
        for (const LatLng& vertex : latLngs) {
            fractions.push_back(latLngToMercatorFraction(vertex.lat, vertex.lng));
        }
    }
    for (int z = 0; z < kZoomLevelCount; ++z) {
        TileBound& bound = bounds[static_cast<std::size_t>(z)];
        if (!zoomLevels[static_cast<std::size_t>(z)]) {
            continue;
        }
        for (std::size_t i = 0; i < latLngs.size(); ++i) {
            // fractions is filled only for Web Mercator, so whether it is empty selects the path.
            // The other tilings recompute from degrees at every level.
            const TilePoint tile =
                fractions.empty() ? vertexTile(latLngs[i], z, tiling) : tileOfFraction(fractions[i], z);
            // Repeats are skipped, so points holds each vertex tile once, in order of first
            // appearance.
            if (!pointListContains(tile, bound.points)) {
                bound.points.push_back(tile);
            }
        }
        // Reached only when there are no vertices; the level then stays unchecked and adds nothing
        // to count.
        if (bound.points.empty()) {
            continue;
        }
        const PointBounds extent = pointListBounds(bound.points);
        bound.minCol = extent.minX;
        bound.maxCol = extent.maxX;
        bound.minRow = extent.minY;
        bound.maxRow = extent.maxY;
        bound.checked = true;
        bound.zoom = z;
        // Each checked level keeps its own copy of every vertex.
        bound.latLngs = latLngs;
        // count adds whole bounding rectangles, not just the tiles a polygon covers.
        count += bound.tileCount();
    }
    return bounds;
}

bool isPointInPolygon(const TilePoint& p, const TilePointList& polygon) {
    return crossingTest<TilePoint, std::int32_t>(p, polygon, pointX, pointY);
}

bool isLatLngInPolygon(const LatLng& p, const LatLngList& polygon) {
    return crossingTest<LatLng, double>(p, polygon, latLngX, latLngY);
}

int tileSize(MapType type, bool bigFontMode) {
    using enum MapType;
    // The physical relief map is 512 whether or not big-font mode is on.
    if (type == PhysicalReliefMap) {
        return 512;
    }
    if (bigFontMode) {
        switch (type) {
            case GoogleRoadMap:
            case GoogleSatellite:
            case GoogleHybrid:
            case GoogleTerrain:
            case GoogleRoadMap_NoLabel:
            case GoogleHybrid_NoLabel:
            case GoogleTerrain_NoLabel:
                return 512;
            default:
                break;
        }
    }
    return 256;
}

TileCountSummary summarizeTileBounds(const TileBounds& bounds, std::int64_t total, MapType type,
                                     bool bigFontMode, int printDpi) {
    TileCountSummary summary;
    summary.total = total;
    // The loop keeps the last checked entry, which is the highest zoom because bounds is indexed
    // by zoom.
    const TileBound* highest = nullptr;
    for (const TileBound& bound : bounds) {
        if (bound.checked) {
            highest = &bound;
        }
    }
    if (highest == nullptr) {
        return summary;
    }
    // The pointer's offset from the array start is that level's zoom.
    summary.zoom = static_cast<int>(highest - bounds.data());
    summary.cols = highest->maxCol - highest->minCol + 1;
    summary.rows = highest->maxRow - highest->minRow + 1;
    const int size = tileSize(type, bigFontMode);
    const double dpi = printDpi > 0 ? printDpi : 150;
    // Width in cm is columns x tile pixels / dpi x 2.54, truncated. Example: 10 columns of 256 px
    // at 150 dpi give 17.07 in, which is 43.35 cm, shown as 43.
    summary.widthCm = static_cast<int>(std::trunc(summary.cols * static_cast<double>(size) / dpi * 2.54));
    summary.heightCm = static_cast<int>(std::trunc(summary.rows * static_cast<double>(size) / dpi * 2.54));
    char line1[128];
    char line2[128];
    std::snprintf(line1, sizeof line1, "共 %lld 瓦片，第 %d 级 %d 列 x %d 行", static_cast<long long>(total),
                  summary.zoom, summary.cols, summary.rows);
    std::snprintf(line2, sizeof line2, "宽 %d cm x 高 %d cm (dpi:%d)", summary.widthCm, summary.heightCm,
                  printDpi);
    summary.text = std::string(line1) + "\r\n" + line2;
    return summary;
}

// Emptying both optionals makes the next call start at the first column and row of the first
// checked level.
void TileCursor::reset(const TileBounds& bounds) {
    const std::lock_guard lock(m_mutex);
    m_bounds = bounds;
    m_x.reset();
    m_y.reset();
    m_z = 0;
}

void TileCursor::rewind() {
    const std::lock_guard lock(m_mutex);
    m_x.reset();
    m_y.reset();
    m_z = 0;
}

bool TileCursor::nextTile(Tile& tile) {
    const std::lock_guard lock(m_mutex);
    // Once past the last level, every call returns false and finished() is true.
    if (m_z >= kZoomLevelCount) {
        return false;
    }
    const TileBound& bound = m_bounds[static_cast<std::size_t>(m_z)];
    // An unchecked level is skipped one call at a time: that call advances m_z and returns false
    // without a tile.
    if (!bound.checked) {
        m_x.reset();
        m_y.reset();
        ++m_z;
        return false;
    }
    // Empty optionals mean the column or row has not started; each takes the level's minimum on
    // first use.
    if (!m_x) {
        m_x = bound.minCol;
    }
    if (!m_y) {
        m_y = bound.minRow;
    }
    // Example with columns 0..1 and rows 5..6: calls give (0,5), (0,6), false, (1,5), (1,6),
    // false, then false as m_z moves on. Callers therefore keep calling until finished().
    if (*m_x > bound.maxCol) {
        m_x.reset();
        m_y.reset();
        ++m_z;
        return false;
    }
    if (*m_y > bound.maxRow) {
        ++*m_x;
        m_y.reset();
        return false;
    }
    // Zoom is narrowed to int8, which holds 0..21.
    tile = {*m_x, *m_y, static_cast<std::int8_t>(m_z)};
    ++*m_y;
    return true;
}

bool TileCursor::finished() const {
    const std::lock_guard lock(m_mutex);
    return m_z >= kZoomLevelCount;
}

TileBounds TileCursor::bounds() const {
    const std::lock_guard lock(m_mutex);
    return m_bounds;
}

}  // namespace korvane
