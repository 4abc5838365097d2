#pragma once

// The export of a task's tiles into a tile database for mobile map programs: MBTiles,
// MBTiles with shared images, OruxMaps or RMaps (export/tile_database.h writes them). Every
// tile's bytes are stored as they are; hybrid maps get their labels composed in.

#include "export/tile_database.h"
#include "export/tile_run.h"

namespace korvane {

// Writes under the output folder F with prefix P:
//   MBTiles F/P_MBTiles/P.mbtiles, MBTilesEx F/P_MBTilesEx/P.mbtiles,
//   OruxMaps F/P_OruxMaps/OruxMapsImages.db and P.otrk2.xml, RMaps F/P_RMaps/P.sqlitedb.
// The result lists them in `images` and names the database as the output. A new database is
// built under a temporary name and takes its name once finished (a new OruxMaps map: its whole
// folder, so the database and its calibration file appear together); an existing one is added
// to, and its calibration file replaced.
// A cancelled export still finishes its database. A tile that cannot be read or stored is logged and
// counted in the result's failures; the export goes on.
class TileDatabaseExport final : public TileRun {
public:
    // `type`: MBTiles, MBTilesEx, OruxMaps or RMaps; throws std::invalid_argument for another.
    TileDatabaseExport(ImageCombineType type, TileRunJob job);

private:
    void execute(MergeResult& result) override;
    // A new database of a kind without side files.
    void exportNewDatabase(MergeResult& result);
    // A new OruxMaps map: the database and its calibration file.
    void exportNewMapFolder(MergeResult& result);
    // Stores every level's tiles and finishes the database.
    void exportLevels(TileDatabase& writer, MergeResult& result);

    TileDatabaseKind m_kind;
    QString m_fileName;
};

}  // namespace korvane
