#include "export/tile_database_export.h"

#include <algorithm>
#include <array>
#include <optional>
#include <stdexcept>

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
    // A new database is built under a temporary name and takes its name once finished, so a
    // kill never leaves a partial database under it; an existing one is added to in place,
    // through its journal.
    removeStrayTemporaries(QFileInfo(m_fileName).path());
    const bool adding = QFileInfo::exists(m_fileName);
    const QString building = adding ? m_fileName : temporaryOutputName(m_fileName);
    std::unique_ptr<TileDatabase> writer;
    try {
        writer = createTileDatabase(m_kind, building, prefix());
        exportLevels(*writer, result);
        writer.reset();
        if (!adding) {
            // Not synced: what a kill must never show is a partial database under the name, and
            // the rename alone ensures that; syncing hundreds of megabytes would slow the
            // export down by a good part.
            publishOutput(building, m_fileName, FileSync::None);
        }
    } catch (...) {
        writer.reset();
        if (!adding) {
            QFile::remove(building);
        }
        throw;
    }
    result.images.push_back(m_fileName);
    if (!m_calibration.isEmpty()) {
        result.images.push_back(m_calibration);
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
        TileReadAhead readAhead(range, [&source, &vertexTiles, z](int x, int y) -> std::optional<QString> {
            if (!source.isMerged(TilePoint{x, y}, vertexTiles)) {
                return std::nullopt;
            }
            return QString::fromStdString(source.tileFile(x, y, z));
        });
        const auto store = [&](int x, int y, bool last) {
            try {
                if (!source.isMerged(TilePoint{x, y}, vertexTiles)) {
                    return;
                }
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
        return LevelEnd::Next;
    });
    // A cancelled export keeps and describes the tiles stored so far.
    writer->finish(bounds);
    failedTiles += writer->droppedTiles();
    if (writer->droppedTiles() > loggedDrops) {
        logQuietly(QString("loop col:") + writer->lastError());
    }
    if (const auto* orux = dynamic_cast<const OruxMapsWriter*>(writer)) {
        m_calibration = orux->calibrationFileName();
    }
    if (failedTiles > 0) {
        result.failures.push_back(
            QString("%1 of the tiles could not be stored; the main log names the reasons").arg(failedTiles));
    }
}

}  // namespace korvane
