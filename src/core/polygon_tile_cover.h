#pragma once

// The tiles of one zoom level that a polygon area covers: every tile whose square shares some
// area with the polygon. Merges and exports of polygon areas keep exactly these tiles, so the
// whole polygon is in the output and no tile lying wholly outside it is.

#include <cstdint>
#include <vector>

#include "core/area.h"
#include "core/geo_types.h"

namespace korvane {

// A point in tile units of one zoom level, not rounded to a tile: x grows eastward from the
// western edge of column 0, y southward from the northern edge of row 0, so tile (c, r) is
// the square [c, c + 1] x [r, r + 1].
struct TileCoordinate {
    double x = 0;
    double y = 0;
};

class PolygonTileCover {
public:
    // The polygon of the given points, closed by the edge from the last point to the first (a
    // first point repeated at the end changes nothing); its inside follows the even-odd rule.
    // A polygon without area (fewer than three points, or all on one line) has no inside to
    // cut the tiles by: it covers every tile, as a rectangle area does.
    // Cost: the tiles along the outline plus the rows of the polygon, once; queries are
    // logarithmic in the spans of one row.
    explicit PolygonTileCover(const std::vector<TileCoordinate>& polygon);

    // Whether the tile's square and the polygon share area. An outline running closer than a
    // ten-millionth of a tile to a tile's edge counts as running along it: such a contact is
    // what rounding the vertices' degrees leaves, far below a pixel. Thread-safe (const).
    bool covers(const TilePoint& tile) const;
    // True for a polygon without area.
    bool coversEverything() const { return m_everything; }

    // Precision of the contact rule of covers(), in tile units.
    static constexpr double kContact = 1e-7;

private:
    struct Span {
        std::int32_t first;
        std::int32_t last;
    };

    bool m_everything = false;
    std::int64_t m_firstRow = 0;
    // Spans of row m_firstRow + i: m_spans[m_rowStart[i] .. m_rowStart[i + 1]), ascending and
    // disjoint.
    std::vector<std::size_t> m_rowStart;
    std::vector<Span> m_spans;
};

// The vertices of an area in tile units of zoom z (0..21), computed exactly in double
// precision (no float rounding of the latitude on the way): Web Mercator, or the geographic
// tiling. Longitudes are clamped to -180..180 and latitudes to the tiling's world first.
// Throws std::invalid_argument for the Baidu tiling, whose areas are never cut by a polygon.
std::vector<TileCoordinate> tileCoordinatesOf(const LatLngList& vertices, int z, Tiling tiling);

}  // namespace korvane
