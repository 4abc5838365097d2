#pragma once

// RMaps (.sqlitedb) databases: tiles keyed by x, y and the inverted zoom 17 - z, and an info
// row with the stored zoom range.

#include <optional>

#include "export/tile_database.h"
#include "io/sqlite.h"

namespace korvane {

class RMapsWriter final : public TileDatabase {
public:
    // The stored zoom of map zoom z.
    static constexpr int storedZoom(int z) { return 17 - z; }

    // Opens or creates the database and its schema. Throws IoError or sqlite::DatabaseError.
    explicit RMapsWriter(const QString& fileName);

    // Commits the pending rows and writes the info row: the lowest and highest stored zoom
    // over all tiles of the database. The row replaces the ones of earlier exports, so a
    // reader that takes the first row sees the whole database. Throws sqlite::DatabaseError
    // after rolling back.
    void updateTileMetaInfo();
    void finish(const LatLngBound&) override { updateTileMetaInfo(); }

protected:
    void insertRow(int x, int y, int z, const QByteArray& bytes) override;

private:
    std::optional<sqlite::Statement> m_insert;
};

}  // namespace korvane
