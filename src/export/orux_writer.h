#pragma once

// OruxMaps offline maps: the tiles of every level in "OruxMapsImages.db", each level's tiles
// numbered from its own top-left tile, and the calibration file <map name>.otrk2.xml beside
// it that tells OruxMaps where every level lies.

#include <optional>

#include <QString>
#include <QStringList>

#include "export/tile_database.h"
#include "io/sqlite.h"

namespace korvane {

// The calibration file of the map `mapName` whose database is `databaseFile`:
// <database folder>/<map name>.otrk2.xml.
QString oruxCalibrationFileName(const QString& databaseFile, const QString& mapName);

class OruxMapsWriter final : public TileDatabase {
public:
    // Opens or creates the database and its schema and starts the calibration text. Throws
    // TaskNameError for a map name that cannot name a file in the database's folder, IoError
    // or sqlite::DatabaseError.
    OruxMapsWriter(const QString& fileName, const QString& mapName);

    // Appends the calibration line of level z: the tiles `bounds` covers (for the tile-aligned
    // rectangle of a level, exactly that level's tiles), the image size for tiles of
    // `tileSize` pixels, the bounds and the four corner points. The tiles written for the
    // level must be numbered from the range's top-left tile.
    void addConfigLevel(const LatLngBound& bounds, int z, int tileSize);
    void beginLevel(const LatLngBound& bounds, int z, int tileSize) override {
        addConfigLevel(bounds, z, tileSize);
    }

    // Commits the pending rows, ends the calibration text and saves it (UTF-8 with a byte-order
    // mark, CR LF line ends, replaced atomically). Throws IoError.
    void finishAtlasCreation();
    void finish(const LatLngBound&) override { finishAtlasCreation(); }

    // <database folder>/<map name>.otrk2.xml
    QString calibrationFileName() const;

protected:
    void insertRow(int x, int y, int z, const QByteArray& bytes) override;

private:
    QString m_mapName;
    QStringList m_calibration;
    std::optional<sqlite::Statement> m_insert;
};

}  // namespace korvane
