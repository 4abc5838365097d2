#pragma once

// MBTiles databases: tiles in the table "tiles" with rows counted from the south, and the
// metadata a map program needs to place them. MbTilesExWriter stores every distinct tile
// content once (table "images", keyed by its MD5 digest) and lists the tiles in "map"; the
// view "tiles" joins them, so readers see an ordinary MBTiles file.

#include <array>
#include <cstdint>
#include <optional>

#include <QString>

#include "core/image_type.h"
#include "export/tile_database.h"
#include "io/sqlite.h"

namespace korvane {

// The text of the "center" metadata: the rectangle's midpoint, longitude then latitude, each
// with up to 15 significant digits, then the lowest zoom ("116.405,39.9,10").
QString mbTilesCenterText(const LatLngBound& bounds, int minZoom);

// The text of the "bounds" metadata: west, south, east, north, each in the shortest text that
// reads back as the same double. Given the outer tile edges, a reader that takes the bounds
// for the extent (GDAL) opens exactly the tiles, not a pixel more or less.
QString mbTilesBoundsText(const LatLngBound& bounds);

// Row number of tile row y at zoom z counted from the south: 2^z - 1 - y.
std::int64_t mbTilesRow(int y, int z);

class MbTilesBase : public TileDatabase {
public:
    // Writes the metadata rows for `bounds` ("bounds", "center", "minzoom", "maxzoom", "name",
    // "type", "version", "description", "format") in one transaction, replacing those of an
    // earlier export. "format" names the tiles' real encoding ("jpg" or "png"), judged from
    // the tiles stored by this writer, else from a stored tile, else "png". Throws
    // sqlite::DatabaseError after rolling back.
    void finishAtlasCreation(const LatLngBound& bounds);
    void finish(const LatLngBound& bounds) override { finishAtlasCreation(bounds); }

protected:
    // `name`: the "name" row, the name of the tile set (the task's); "Korvane" when empty.
    MbTilesBase(const QString& fileName, const QString& name);
    // Counts the tile's encoding for the "format" row.
    void noteFormat(const QByteArray& bytes);

private:
    QString tileFormat();

    QString m_name;
    std::array<int, kImageTypeCount> m_formatCounts{};
};

class MbTilesWriter final : public MbTilesBase {
public:
    // Opens or creates the database and its schema. Throws IoError or sqlite::DatabaseError.
    explicit MbTilesWriter(const QString& fileName, const QString& name = QString());

protected:
    void insertRow(int x, int y, int z, const QByteArray& bytes) override;

private:
    std::optional<sqlite::Statement> m_insert;
};

class MbTilesExWriter final : public MbTilesBase {
public:
    // Opens or creates the database and its schema. Throws IoError or sqlite::DatabaseError.
    explicit MbTilesExWriter(const QString& fileName, const QString& name = QString());

    // The tile digest: MD5 of the raw bytes as 32 lower-case hexadecimal digits.
    static QString tileId(const QByteArray& bytes);

protected:
    void insertRow(int x, int y, int z, const QByteArray& bytes) override;

private:
    std::optional<sqlite::Statement> m_insertMap;
    std::optional<sqlite::Statement> m_insertImage;
};

}  // namespace korvane
