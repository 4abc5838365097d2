#include "export/tile_database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "core/error.h"
#include "export/mbtiles_writer.h"
#include "export/orux_writer.h"
#include "export/rmaps_writer.h"

namespace korvane {
namespace {

// A new database is built under a temporary name and takes its name only when complete, so a
// kill loses nothing but the temporary file: it needs neither a journal on disk nor syncing.
// The page cache (8 MiB) holds what a batch touches of the indexes; the tiles' own pages
// are appended and are not read again, so a larger cache only raises the peak memory.
constexpr const char* kNewDatabasePragmas =
    "PRAGMA temp_store=MEMORY;"
    "PRAGMA page_size=4096;"
    "PRAGMA cache_size=-8192;"
    "PRAGMA synchronous=OFF;"
    "PRAGMA journal_mode=MEMORY;"
    "PRAGMA locking_mode=EXCLUSIVE;";

// A database that is added to is the user's file all along: a journal on disk lets a kill
// roll back the batch in progress, so the file never holds half a transaction.
constexpr const char* kAddingPragmas =
    "PRAGMA temp_store=MEMORY;"
    "PRAGMA cache_size=-8192;"
    "PRAGMA synchronous=NORMAL;"
    "PRAGMA journal_mode=DELETE;"
    "PRAGMA locking_mode=EXCLUSIVE;";

QString preparedFolder(const QString& fileName) {
    const QString folder = QFileInfo(fileName).absolutePath();
    if (!QDir().mkpath(folder)) {
        throw IoError("cannot create folder " + folder.toStdString());
    }
    return fileName;
}

}  // namespace

TileDatabase::TileDatabase(const QString& fileName)
    : m_fileName(fileName), m_adding(QFileInfo::exists(fileName)), m_db(preparedFolder(fileName)) {
    m_db.exec(m_adding ? kAddingPragmas : kNewDatabasePragmas);
}

TileDatabase::~TileDatabase() {
    try {
        flush();
    } catch (...) {
        // flush() reports through droppedTiles(); nothing else can go wrong here.
    }
}

void TileDatabase::write(int x, int y, int z, const QString& tileFile, bool finished) {
    QFile file(tileFile);
    if (!file.open(QIODevice::ReadOnly)) {
        throw IoError("cannot read " + tileFile.toStdString() + ": " + file.errorString().toStdString());
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        throw IoError("cannot read " + tileFile.toStdString() + ": " + file.errorString().toStdString());
    }
    writeData(x, y, z, bytes, finished);
}

void TileDatabase::writeData(int x, int y, int z, const QByteArray& bytes, bool finished) {
    try {
        if (!m_transaction) {
            m_transaction.emplace(m_db);
        }
        insertRow(x, y, z, bytes);
    } catch (const sqlite::DatabaseError& e) {
        dropBatch(e, m_pending + 1);
        return;
    }
    ++m_pending;
    if (m_pending >= kBatchSize || finished) {
        commitBatch();
    }
}

void TileDatabase::flush() {
    if (m_transaction) {
        commitBatch();
    }
}

void TileDatabase::beginLevel(const LatLngBound&, int, int) {}

void TileDatabase::commitBatch() {
    try {
        m_transaction->commit();
    } catch (const sqlite::DatabaseError& e) {
        dropBatch(e, m_pending);
        return;
    }
    m_transaction.reset();
    m_pending = 0;
}

void TileDatabase::dropBatch(const sqlite::DatabaseError& error, int lost) {
    m_transaction.reset();  // rolls back
    m_dropped += lost;
    m_pending = 0;
    m_lastError = QString::fromStdString(error.what());
}

std::unique_ptr<TileDatabase> createTileDatabase(TileDatabaseKind kind, const QString& fileName,
                                                 const QString& mapName) {
    switch (kind) {
        case TileDatabaseKind::MbTiles:
            return std::make_unique<MbTilesWriter>(fileName, mapName);
        case TileDatabaseKind::MbTilesEx:
            return std::make_unique<MbTilesExWriter>(fileName, mapName);
        case TileDatabaseKind::OruxMaps:
            return std::make_unique<OruxMapsWriter>(fileName, mapName);
        case TileDatabaseKind::RMaps:
            break;
    }
    return std::make_unique<RMapsWriter>(fileName);
}

}  // namespace korvane
