/*
 * Writes tiles to an SQLite database keyed by x, y, stored zoom and an s column that is always 0.
 * It keeps an info table whose single row holds the smallest and largest stored zoom.
 * updateTileMetaInfo recomputes that row once rows are flushed.
 */
#include "export/rmaps_writer.h"

namespace korvane {
namespace {

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS tiles (x int, y int, z int, s int, image blob, PRIMARY KEY (x,y,z,s));"
    "CREATE INDEX IF NOT EXISTS IND on tiles (x,y,z,s);"
    "CREATE TABLE IF NOT EXISTS info (minzoom int,maxzoom int);"
    "CREATE TABLE IF NOT EXISTS android_metadata (locale TEXT);"
    "INSERT OR REPLACE INTO android_metadata VALUES (\"zh_CN\");";

// OR IGNORE keeps the first image of a repeated key.
constexpr const char* kInsert = "INSERT OR IGNORE INTO tiles(x,y,z,s,image) VALUES (:x,:y,:z,:s,:image);";
constexpr const char* kMinZoom = "SELECT DISTINCT z FROM tiles ORDER BY z ASC LIMIT 1;";
constexpr const char* kMaxZoom = "SELECT DISTINCT z FROM tiles ORDER BY z DESC LIMIT 1;";
constexpr const char* kClearInfo = "DELETE FROM info;";
constexpr const char* kInsertInfo =
    "INSERT OR REPLACE INTO info (minzoom,maxzoom) VALUES (:minzoom,:maxzoom);";

std::int64_t zoomQuery(sqlite::Database& db, const char* sql) {
    sqlite::Statement query(db, sql);
    // An empty tiles table yields no row, so both zooms become 0.
    return query.step() ? query.columnInt64(0) : 0;
}

}  // namespace

RMapsWriter::RMapsWriter(const QString& fileName) : TileDatabase(fileName) {
    database().exec(kSchema);
    m_insert.emplace(database(), kInsert);
}

void RMapsWriter::updateTileMetaInfo() {
    // Flushes first so the zoom queries see every pending row.
    flush();
    sqlite::Database& db = database();
    sqlite::Transaction transaction(db);
    const std::int64_t minZoom = zoomQuery(db, kMinZoom);
    const std::int64_t maxZoom = zoomQuery(db, kMaxZoom);
    // The delete and insert commit together, leaving exactly one info row and never an empty table
    // in between.
    db.exec(kClearInfo);
    sqlite::Statement insert(db, kInsertInfo);
    insert.bind(1, minZoom).bind(2, maxZoom);
    insert.run();
    transaction.commit();
}

void RMapsWriter::insertRow(int x, int y, int z, const QByteArray& bytes) {
    sqlite::Statement::Scope scope(*m_insert);
    m_insert->bind(1, std::int64_t{x})
        .bind(2, std::int64_t{y})
        .bind(3, std::int64_t{storedZoom(z)})
        .bind(4, std::int64_t{0})
        .bindBlob(5, bytes);
    m_insert->run();
}

}  // namespace korvane
