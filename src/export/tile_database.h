#pragma once

// Tile databases for mobile map programs: MBTiles (plain and with shared images), OruxMaps
// and RMaps. A writer stores each tile file's bytes as they are (never decoded) and groups
// the rows into transactions of up to kBatchSize rows, so a large export does not pay one
// disk commit per tile.
//
// Threads: a writer belongs to the one thread that created it. The database is opened in
// exclusive locking mode, so no other connection can read it until the writer is destroyed.

#include <memory>
#include <optional>

#include <QByteArray>
#include <QString>

#include "core/geo_types.h"
#include "io/sqlite.h"

namespace korvane {

enum class TileDatabaseKind { MbTiles, MbTilesEx, OruxMaps, RMaps };

class TileDatabase {
public:
    // Rows written in one transaction.
    static constexpr int kBatchSize = 1000;

    // Writes the rows still pending; never throws (a failure drops them, see write()).
    virtual ~TileDatabase();
    TileDatabase(const TileDatabase&) = delete;
    TileDatabase& operator=(const TileDatabase&) = delete;

    // Stores tile (x, y, z) with the whole content of `tileFile`. `finished` marks the last
    // tile of a level: the pending rows are committed with it. Every kBatchSize rows are
    // committed as well. A batch that the database refuses (full disk, I/O error) is rolled
    // back and counted in droppedTiles(); the export goes on. Throws IoError when the file
    // cannot be read (nothing is stored then).
    void write(int x, int y, int z, const QString& tileFile, bool finished = false);
    // The same with the tile's bytes at hand (an overlay composed in memory).
    void writeData(int x, int y, int z, const QByteArray& bytes, bool finished = false);
    // Commits the pending rows now.
    void flush();

    // Called at the start of every level with the level's tile-aligned rectangle and the
    // tile edge in pixels. Only the OruxMaps writer uses it (its calibration file).
    virtual void beginLevel(const LatLngBound& bounds, int z, int tileSize);
    // Commits the pending rows and writes what describes the whole database: the MBTiles
    // metadata for `bounds` (the rectangle of the last level), the OruxMaps calibration
    // file, the RMaps zoom range. Throws sqlite::DatabaseError (rolled back; the tiles
    // already committed stay) or IoError (calibration file).
    virtual void finish(const LatLngBound& bounds) = 0;

    const QString& fileName() const { return m_fileName; }
    // Rows stored since the last commit, 0 .. kBatchSize - 1.
    int pendingRows() const { return m_pending; }
    // Tiles lost to batches the database refused, and the last refusal's message, so the
    // caller can log them.
    int droppedTiles() const { return m_dropped; }
    const QString& lastError() const { return m_lastError; }

protected:
    // Creates the file's folder when missing, opens or creates the database and sets its
    // pragmas. A new file is written without a journal on disk, for speed: create it under a
    // temporary name and rename it when complete (TileDatabaseExport does). An existing file is
    // added to with a journal on disk, so a kill at any moment leaves whole batches only.
    // Throws IoError or sqlite::DatabaseError.
    explicit TileDatabase(const QString& fileName);

    sqlite::Database& database() { return m_db; }
    // Inserts one tile's rows inside the open transaction. Throws sqlite::DatabaseError.
    virtual void insertRow(int x, int y, int z, const QByteArray& bytes) = 0;

private:
    void commitBatch();
    void dropBatch(const sqlite::DatabaseError& error, int lost);

    QString m_fileName;
    bool m_adding = false;  // the file existed before: journaled writes
    sqlite::Database m_db;
    std::optional<sqlite::Transaction> m_transaction;
    int m_pending = 0;
    int m_dropped = 0;
    QString m_lastError;
};

// The writer of one kind for `fileName`; `mapName` names the OruxMaps map and the MBTiles tile
// set (ignored by the other kinds). Throws what the writer's constructor throws.
std::unique_ptr<TileDatabase> createTileDatabase(TileDatabaseKind kind, const QString& fileName,
                                                 const QString& mapName);

}  // namespace korvane
