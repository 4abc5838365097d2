#include "export/tile_database_export.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>
#include <stdexcept>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "config/profile_text.h"
#include "core/error.h"
#include "core/tile_math.h"
#include "export/orux_writer.h"
#include "export/output_file.h"
#include "export/tile_export.h"
#include "export/tile_read_ahead.h"
#include "export/tile_walk.h"

namespace korvane {
namespace {

struct DatabaseOutput {
    ImageCombineType type;
    TileDatabaseKind kind;
    const char* folderSuffix;  // after the prefix
    const char* fileName;      // "%1" is the prefix
};

constexpr std::array<DatabaseOutput, 4> kDatabaseOutputs = {{
    {ImageCombineType::MBTiles, TileDatabaseKind::MbTiles, "_MBTiles", "%1.mbtiles"},
    {ImageCombineType::MBTilesEx, TileDatabaseKind::MbTilesEx, "_MBTilesEx", "%1.mbtiles"},
    {ImageCombineType::OruxMaps, TileDatabaseKind::OruxMaps, "_OruxMaps", "OruxMapsImages.db"},
    {ImageCombineType::RMaps, TileDatabaseKind::RMaps, "_RMaps", "%1.sqlitedb"},
}};

// Hybrid maps whose labels the database export composes over the tiles, whatever NoLabel
// says, into tiles of kDatabaseComposedSize pixels.
constexpr std::array<MapType, 10> kDatabaseOverlayMaps = {
    MapType::MapAbcHybrid, MapType::GoogleSatellite_EN, MapType::GoogleHybrid_NoLabel,
    MapType::SosoHybrid,   MapType::BingHybrid,         MapType::TDTRoadMap,
    MapType::TDTHybrid,    MapType::TDTTerrain,         MapType::NavInfoHybrid,
    MapType::BaiduHybrid,
};
constexpr int kDatabaseComposedSize = 256;

const DatabaseOutput& outputOf(ImageCombineType type) {
    const auto* output = std::find_if(kDatabaseOutputs.begin(), kDatabaseOutputs.end(),
                                      [type](const DatabaseOutput& o) { return o.type == type; });
    if (output == kDatabaseOutputs.end()) {
        throw std::invalid_argument("not a tile database kind");
    }
    return *output;
}

}  // namespace

TileDatabaseExport::TileDatabaseExport(ImageCombineType type, TileRunJob job)
    : TileRun(std::move(job)), m_kind(outputOf(type).kind) {
    const DatabaseOutput& output = outputOf(type);
    QString name = QString::fromLatin1(output.fileName);
    m_fileName = outputFolder() + prefix() + output.folderSuffix + '/' + name.replace("%1", prefix());
}

void TileDatabaseExport::execute(MergeResult& result) {
    result.outputFile = m_fileName;
    checkTaskName(prefix());
    // Levels without a tile in the cache are failures; without any level left nothing is
    // written, and an earlier database stays as it was.
    MergeTask webMercatorTask = task();
    webMercatorTask.tiandituIndex = 0;
    if (!dropLevelsWithoutTiles(MergeSource(webMercatorTask, options().byRectangle), result)) {
        return;
    }
    const QString folder = QFileInfo(m_fileName).path();
    removeStrayTemporaries(folder);
    removeStrayTemporaryFolders(folder);
    if (QFileInfo::exists(m_fileName)) {
        // An existing database is added to in place, through its journal.
        const std::unique_ptr<TileDatabase> writer = createTileDatabase(m_kind, m_fileName, prefix());
        exportLevels(*writer, result);
    } else if (m_kind == TileDatabaseKind::OruxMaps) {
        exportNewMapFolder(result);
    } else {
        exportNewDatabase(result);
    }
    result.images.push_back(m_fileName);
    if (m_kind == TileDatabaseKind::OruxMaps) {
        result.images.push_back(oruxCalibrationFileName(m_fileName, prefix()));
    }
    result.outputWritten = true;
}

void TileDatabaseExport::exportNewDatabase(MergeResult& result) {
    // Built under a temporary name that it leaves once finished, so a kill never leaves a
    // partial database under its name.
    const QString building = temporaryOutputName(m_fileName);
    try {
        {
            const std::unique_ptr<TileDatabase> writer = createTileDatabase(m_kind, building, prefix());
            exportLevels(*writer, result);
        }
        // Not synced: what a kill must never show is a partial database under the name, and
        // the rename alone ensures that; syncing hundreds of megabytes would slow the export
        // down by a good part.
        publishOutput(building, m_fileName, FileSync::None);
    } catch (...) {
        QFile::remove(building);
        throw;
    }
}

void TileDatabaseExport::exportNewMapFolder(MergeResult& result) {
    // OruxMaps lists a map by its calibration file and reads the tiles from the database beside
    // it: neither is any use without the other. Both are built in a temporary folder beside the
    // map's folder, which then takes the folder's name in one rename, so a kill leaves either
    // no new map or all of it.
    const QFileInfo database(m_fileName);
    const QString folder = database.path();
    const QString building = temporaryOutputName(folder);
    if (!QDir().mkpath(building)) {
        throw IoError("cannot create folder " + building.toStdString());
    }
    try {
        {
            const std::unique_ptr<TileDatabase> writer =
                createTileDatabase(m_kind, building + '/' + database.fileName(), prefix());
            exportLevels(*writer, result);
        }
        const QByteArray from = QFile::encodeName(building);
        if (::rename(from.constData(), QFile::encodeName(resolvedOutputName(folder)).constData()) != 0) {
            // The folder holds other files (a rename replaces an empty folder only): the files
            // move in one by one, the calibration last, so OruxMaps lists the map only once its
            // database is there.
            const QString built = building + '/' + database.fileName();
            publishOutput(built, m_fileName, FileSync::None);
            publishOutput(oruxCalibrationFileName(built, prefix()),
                          oruxCalibrationFileName(m_fileName, prefix()), FileSync::None);
            QDir().rmdir(building);
        }
    } catch (...) {
        QDir(building).removeRecursively();
        throw;
    }
}

void TileDatabaseExport::exportLevels(TileDatabase& database, MergeResult& result) {
    TileDatabase* const writer = &database;
    // Database rows carry Web-Mercator numbers, also for Tianditu's geographic tiling.
    MergeTask webMercatorTask = task();
    webMercatorTask.tiandituIndex = 0;
    const MergeSource source(webMercatorTask, options().byRectangle);
    const bool composes = listed(kDatabaseOverlayMaps, webMercatorTask.mapType);
    // OruxMaps numbers each level's tiles from its top-left tile.
    const bool fromOrigin = m_kind == TileDatabaseKind::OruxMaps;
    int failedTiles = 0;
    int loggedDrops = 0;
    LatLngBound bounds{};
    forEachLevel(result, [&](int z) {
        const TileRange range = source.range(z);
        if (callbacks().begin) {
            callbacks().begin(range.positions(), QString());
        }
        bounds = {tileToLatLng(range.maxCol + 1, range.minRow, z),
                  tileToLatLng(range.minCol, range.maxRow + 1, z)};
        writer->beginLevel(bounds, z, webMercatorTask.tileSize);
        const TilePointList vertexTiles = source.vertexTiles(z);
        if (vertexTiles.empty()) {
            return LevelEnd::Next;
        }
        // The files are read on a thread of their own while SQLite stores the tiles before.
        // A tile is found under whichever image extension it was stored with.
        TileReadAhead readAhead(range, [&source, z](int x, int y) -> std::optional<QString> {
            if (!source.isMerged(TilePoint{x, y}, z)) {
                return std::nullopt;
            }
            return QString::fromStdString(source.storedTileFile(x, y, z).value_or(source.tileFile(x, y, z)));
        });
        MissingTiles counts{z, 0, 0};
        const auto store = [&](int x, int y, bool last) {
            try {
                if (!source.isMerged(TilePoint{x, y}, z)) {
                    return;
                }
                ++counts.expected;
                std::optional<TileReadAhead::Tile> read = readAhead.take(x, y);
                if (!read) {
                    return;
                }
                if (!read->error.empty()) {
                    throw IoError(read->error);
                }
                const QString& tile = read->file;
                const std::optional<QByteArray>& bytes = read->bytes;
                if (!bytes) {
                    ++counts.missing;
                    return;
                }
                const int column = fromOrigin ? x - range.minCol : x;
                const int row = fromOrigin ? y - range.minRow : y;
                ComposedTile composed;
                const QString file =
                    composes ? composed.compose(tile, source.overlayFile(x, y, z), kDatabaseComposedSize)
                             : tile;
                if (file == tile) {
                    writer->writeData(column, row, z, *bytes, last);
                } else {
                    writer->write(column, row, z, file, last);
                }
            } catch (const std::exception& e) {
                ++failedTiles;
                logQuietly(QString("loop col:") + QString::fromUtf8(e.what()));
            }
            if (writer->droppedTiles() > loggedDrops) {
                loggedDrops = writer->droppedTiles();
                logQuietly(QString("loop col:") + writer->lastError());
            }
        };
        TileWalk walk(range.positions(), ProgressPace::Database, callbacks(), cancelFlag());
        bool finished = true;
        try {
            finished = walkPositions(range, walk, store);
        } catch (const std::exception& e) {
            logQuietly(QString("loop row:") + QString::fromUtf8(e.what()));
        }
        if (!finished) {
            result.cancelled = true;
            return LevelEnd::Stop;
        }
        if (counts.missing > 0) {
            result.missing.push_back(counts);
        }
        return LevelEnd::Next;
    });
    // A cancelled export keeps and describes the tiles stored so far.
    writer->finish(bounds);
    failedTiles += writer->droppedTiles();
    if (writer->droppedTiles() > loggedDrops) {
        logQuietly(QString("loop col:") + writer->lastError());
    }
    if (failedTiles > 0) {
        result.failures.push_back(
            QString("%1 of the tiles could not be stored; the main log names the reasons").arg(failedTiles));
    }
}

}  // namespace korvane
