/*
 * Builds, for one zoom level, an index of the tiles a polygon covers and answers per-tile queries
 * against it. The constructor turns the closed point list into edges ordered top to bottom. It
 * then collects column spans from two passes: tiles the outline passes through, and tiles whose
 * centres lie inside by a scanline at each row's centre. It sorts and merges those spans into
 * per-row runs that covers() binary-searches. tileCoordinatesOf produces the tile-unit points the
 * constructor expects; a polygon without area skips indexing and covers everything.
 */
#include "core/polygon_tile_cover.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "core/tile_math.h"

namespace korvane {
namespace {

constexpr long double kPi = 3.141592653589793238462643383279502884L;

// One run of covered columns of one row.
struct RowSpan {
    std::int64_t row;
    std::int32_t first;
    std::int32_t last;
};

// An outline edge with y0 <= y1.
struct Edge {
    double x0;
    double y0;
    double x1;
    double y1;

    // A horizontal edge has no single x for a given y, so x0 is returned instead of dividing by
    // zero.
    double xAt(double y) const {
        if (y1 == y0) {
            return x0;
        }
        return x0 + (x1 - x0) * ((y - y0) / (y1 - y0));
    }
};

// Clamping before the cast keeps far-off doubles from overflowing the int32 conversion.
std::int32_t toColumn(double value) {
    constexpr double kLow = std::numeric_limits<std::int32_t>::min();
    constexpr double kHigh = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(std::clamp(value, kLow, kHigh));
}

// The columns whose open squares meet the open interval (a, b) of x (a <= b; a == b is a
// vertical piece of outline): it touches a tile's interior unless it only runs along a column
// line.
void addColumnsMeeting(std::vector<RowSpan>& spans, std::int64_t row, double a, double b) {
    // kContact shrinks the interval so a mere touch of a column line adds nothing. For a = b = 3.0
    // this gives first 3 and last 2, so nothing is added; for a = b = 3.5 it gives column 3 only;
    // for a = 3.0, b = 5.0 it gives columns 3..4.
    const double first = std::floor(a + PolygonTileCover::kContact);
    const double last = std::ceil(b - PolygonTileCover::kContact) - 1;
    if (first <= last) {
        spans.push_back({row, toColumn(first), toColumn(last)});
    }
}

// The tiles an edge passes through (through their open squares, not along their sides).
// Where the outline passes, the polygon has area on one side at least.
void addOutlineTiles(std::vector<RowSpan>& spans, const Edge& edge) {
    // Rows whose open band the edge crosses: y0 = 2.0, y1 = 4.0 gives rows 2..3. A horizontal edge
    // lying exactly on y = 2.0 gives no rows.
    const auto firstRow = static_cast<std::int64_t>(std::floor(edge.y0 + PolygonTileCover::kContact));
    const auto lastRow = static_cast<std::int64_t>(std::ceil(edge.y1 - PolygonTileCover::kContact)) - 1;
    for (std::int64_t row = firstRow; row <= lastRow; ++row) {
        // Clip the edge to this row's band so only the x range it spans inside the row is added.
        const double top = std::max(edge.y0, static_cast<double>(row));
        const double bottom = std::min(edge.y1, static_cast<double>(row + 1));
        const double xTop = edge.y1 == edge.y0 ? edge.x0 : edge.xAt(top);
        const double xBottom = edge.y1 == edge.y0 ? edge.x1 : edge.xAt(bottom);
        addColumnsMeeting(spans, row, std::min(xTop, xBottom), std::max(xTop, xBottom));
    }
}

// The tiles whose centres lie inside the polygon, row by row along the row's centre line.
// A tile the outline does not pass through lies wholly inside or wholly outside, so its
// centre decides.
void addInsideTiles(std::vector<RowSpan>& spans, std::vector<Edge> edges, std::int64_t firstRow,
                    std::int64_t lastRow) {
    // Horizontal edges never cross a centre line. Sorting by top lets edges join the active list
    // in one forward sweep.
    std::erase_if(edges, [](const Edge& e) { return e.y0 == e.y1; });
    std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.y0 < b.y0; });
    std::vector<const Edge*> active;
    std::vector<double> crossings;
    std::size_t next = 0;
    for (std::int64_t row = firstRow; row <= lastRow; ++row) {
        const double centre = static_cast<double>(row) + 0.5;
        // Edges are active while y0 <= centre < y1, so a vertex lying on the centre line is
        // counted by exactly one of its two edges.
        while (next < edges.size() && edges[next].y0 <= centre) {
            active.push_back(&edges[next]);
            ++next;
        }
        std::erase_if(active, [centre](const Edge* e) { return e->y1 <= centre; });
        crossings.clear();
        for (const Edge* e : active) {
            crossings.push_back(e->xAt(centre));
        }
        std::sort(crossings.begin(), crossings.end());
        // Even-odd rule: crossings pair up as enter/leave. Crossings 1.2 and 4.7 give columns
        // 1..4, whose centres 1.5..4.5 lie strictly between them.
        for (std::size_t i = 0; i + 1 < crossings.size(); i += 2) {
            // Columns c with c + 0.5 strictly between the two crossings.
            const double first = std::floor(crossings[i] - 0.5) + 1;
            const double last = std::ceil(crossings[i + 1] - 0.5) - 1;
            if (first <= last) {
                spans.push_back({row, toColumn(first), toColumn(last)});
            }
        }
    }
}

// Shoelace sum taken relative to polygon[0] to limit cancellation with large tile coordinates;
// collinear or degenerate input yields near-zero area.
bool hasArea(const std::vector<TileCoordinate>& polygon) {
    if (polygon.size() < 3) {
        return false;
    }
    double twiceArea = 0;
    double minX = polygon[0].x;
    double maxX = minX;
    double minY = polygon[0].y;
    double maxY = minY;
    for (std::size_t i = 0; i < polygon.size(); ++i) {
        const TileCoordinate& a = polygon[i];
        const TileCoordinate& b = polygon[(i + 1) % polygon.size()];
        twiceArea +=
            (a.x - polygon[0].x) * (b.y - polygon[0].y) - (b.x - polygon[0].x) * (a.y - polygon[0].y);
        minX = std::min(minX, a.x);
        maxX = std::max(maxX, a.x);
        minY = std::min(minY, a.y);
        maxY = std::max(maxY, a.y);
    }
    // Relative to its box, so that a small polygon at a low zoom level still counts.
    const double box = (maxX - minX) * (maxY - minY);
    return box > 0 && std::abs(twiceArea) > 1e-9 * box;
}

}  // namespace

PolygonTileCover::PolygonTileCover(const std::vector<TileCoordinate>& polygon) {
    if (!hasArea(polygon)) {
        m_everything = true;
        return;
    }
    std::vector<Edge> edges;
    edges.reserve(polygon.size());
    double minY = polygon[0].y;
    double maxY = minY;
    for (std::size_t i = 0; i < polygon.size(); ++i) {
        const TileCoordinate& a = polygon[i];
        const TileCoordinate& b = polygon[(i + 1) % polygon.size()];
        minY = std::min(minY, a.y);
        maxY = std::max(maxY, a.y);
        // Repeated consecutive points, including a closing copy of the first point, would make
        // zero-length edges.
        if (a.x == b.x && a.y == b.y) {
            continue;
        }
        edges.push_back(a.y <= b.y ? Edge{a.x, a.y, b.x, b.y} : Edge{b.x, b.y, a.x, a.y});
    }
    m_firstRow = static_cast<std::int64_t>(std::floor(minY));
    // Rows spanned by the y range, at least one: y from 2.3 to 5.0 gives rows 2..4.
    const auto lastRow = std::max(m_firstRow, static_cast<std::int64_t>(std::ceil(maxY)) - 1);

    std::vector<RowSpan> spans;
    for (const Edge& edge : edges) {
        addOutlineTiles(spans, edge);
    }
    addInsideTiles(spans, edges, m_firstRow, lastRow);
    // Sorting by row, then first column, lets the merge below work in a single pass.
    std::sort(spans.begin(), spans.end(), [](const RowSpan& a, const RowSpan& b) {
        return a.row != b.row ? a.row < b.row : a.first < b.first;
    });

    const auto rows = static_cast<std::size_t>(lastRow - m_firstRow + 1);
    // One offset per row plus a final sentinel, so row i's spans are always
    // m_rowStart[i]..m_rowStart[i + 1].
    m_rowStart.assign(rows + 1, 0);
    std::size_t i = 0;
    for (std::size_t r = 0; r < rows; ++r) {
        m_rowStart[r] = m_spans.size();
        const std::int64_t row = m_firstRow + static_cast<std::int64_t>(r);
        while (i < spans.size() && spans[i].row < row) {
            ++i;  // outside the polygon's rows: cannot happen, skipped for safety
        }
        for (; i < spans.size() && spans[i].row == row; ++i) {
            // Merge only within the current row, when spans overlap or are adjacent. The
            // comparison is done in int64 so that last + 1 cannot overflow at the int32 maximum.
            if (m_rowStart[r] < m_spans.size() &&
                static_cast<std::int64_t>(spans[i].first) <= std::int64_t{m_spans.back().last} + 1) {
                m_spans.back().last = std::max(m_spans.back().last, spans[i].last);
            } else {
                m_spans.push_back({spans[i].first, spans[i].last});
            }
        }
    }
    m_rowStart[rows] = m_spans.size();
}

bool PolygonTileCover::covers(const TilePoint& tile) const {
    if (m_everything) {
        return true;
    }
    const std::int64_t index = std::int64_t{tile.y} - m_firstRow;
    // Rows outside the indexed range have no spans; the sentinel entry is why index + 1 is
    // compared.
    if (index < 0 || index + 1 >= static_cast<std::int64_t>(m_rowStart.size())) {
        return false;
    }
    const auto begin =
        m_spans.begin() + static_cast<std::ptrdiff_t>(m_rowStart[static_cast<std::size_t>(index)]);
    const auto end =
        m_spans.begin() + static_cast<std::ptrdiff_t>(m_rowStart[static_cast<std::size_t>(index) + 1]);
    // The first span ending at or after x is the only one that can contain it, since spans are
    // ascending and disjoint.
    const auto span =
        std::lower_bound(begin, end, tile.x, [](const Span& s, std::int32_t x) { return s.last < x; });
    return span != end && span->first <= tile.x;
}

std::vector<TileCoordinate> tileCoordinatesOf(const LatLngList& vertices, int z, Tiling tiling) {
    // Rejected up front because Baidu areas are never cut by a polygon.
    if (tiling == Tiling::Baidu) {
        throw std::invalid_argument("the Baidu tiling has no polygon cover");
    }
    // n is 2^z, the number of columns; at z = 1, longitude 0 maps to x = 1.
    const long double n = std::ldexp(1.0L, z);
    std::vector<TileCoordinate> points;
    points.reserve(vertices.size());
    for (const LatLng& vertex : vertices) {
        const long double x = n * (std::clamp(vertex.lng, -180.0, 180.0) + 180.0L) / 360.0L;
        long double y = 0;
        if (tiling == Tiling::Geographic) {
            y = std::ldexp(1.0L, z - 1) * (90.0L - std::clamp(vertex.lat, -90.0, 90.0)) / 180.0L;
        } else {
            const long double phi =
                std::clamp(vertex.lat, -kMercatorMaxLatitude, kMercatorMaxLatitude) * kPi / 180.0L;
            // Clamping to 0..n keeps points within the tile grid after the latitude clamp.
            y = std::clamp(n * (1.0L - std::asinh(std::tan(phi)) / kPi) / 2.0L, 0.0L, n);
        }
        points.push_back({static_cast<double>(x), static_cast<double>(y)});
    }
    return points;
}

}  // namespace korvane
