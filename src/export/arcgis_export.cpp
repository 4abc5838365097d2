/*
 * Copies a task's cached tiles into an exploded tile cache folder, one level at a time, naming
 * each tile file by its row and column in hexadecimal. execute finds the source tiles through
 * MergeSource and drops levels that have no tiles. For each remaining level it writes the cache
 * description, walks the level's positions and copies or composes each tile. Missing counts,
 * cancellation and the written outputs are recorded in the MergeResult.
 */
#include "export/arcgis_export.h"

#include <array>
#include <optional>
#include <string>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "config/profile_text.h"
#include "core/error.h"
#include "export/georeference.h"
#include "export/tile_export.h"
#include "export/tile_walk.h"

namespace korvane {
namespace {

// Hybrid maps whose labels the ArcGIS export composes over the tiles unless NoLabel is set.
constexpr std::array<MapType, 11> kArcGisOverlayMaps = {
    MapType::MapAbcHybrid, MapType::GoogleSatellite_EN, MapType::GoogleHybrid_NoLabel, MapType::SosoHybrid,
    MapType::SosoTerrain,  MapType::BingHybrid,         MapType::TDTRoadMap,           MapType::TDTHybrid,
    MapType::TDTTerrain,   MapType::NavInfoHybrid,      MapType::BaiduHybrid,
};

}  // namespace

ArcGisExport::ArcGisExport(TileRunJob job) : TileRun(std::move(job)) {}

void ArcGisExport::execute(MergeResult& result) {
    const QString root = outputFolder() + prefix() + "_ArcGIS瓦片/";
    result.outputFile = root + "conf.xml";
    checkTaskName(prefix());
    const MergeSource source(task(), true);
    // Levels without a tile in the cache are failures and write nothing.
    if (!dropLevelsWithoutTiles(source, result)) {
        return;
    }
    if (!QDir().mkpath(root)) {
        throw IoError("cannot create the folder " + root.toStdString());
    }
    const QString extension = QString::fromStdString(source.tileExtension());
    const bool composes = !task().noLabel && listed(kArcGisOverlayMaps, task().mapType);
    forEachLevel(result, [&](int z) {
        // This runs at the start of every level with the same arguments, so the description files
        // are in place before that level's first tile is copied.
        writeArcGISCacheInfo(root, source.bound(), levels(), task().tileSize, source.tileImageType());
        const TileRange range = source.range(z);
        if (callbacks().begin) {
            callbacks().begin(range.positions(), QString());
        }
        MissingTiles counts{z, 0, 0};
        // Every visited position counts as expected. A position with no stored file counts as
        // missing and is skipped rather than ending the run.
        const auto copy = [&](int x, int y, bool) {
            ++counts.expected;
            // Found under whichever image extension it was stored with, and kept under the
            // cache's own extension, the one its description names.
            const std::optional<std::string> stored = source.storedTileFile(x, y, z);
            if (!stored) {
                ++counts.missing;
                return;
            }
            const QString tile = QString::fromStdString(*stored);
            ComposedTile composed;
            const QString file =
                composes ? composed.compose(tile, source.overlayFile(x, y, z), task().tileSize) : tile;
            copyTile(file, arcGisTilePath(root, x, y, z, extension));
        };
        TileWalk walk(range.positions(), ProgressPace::Copy, callbacks(), cancelFlag());
        // A false return means the walk was cancelled. That level's missing counts are not
        // recorded, and no further level runs.
        if (!walkPositions(range, walk, copy)) {
            result.cancelled = true;
            return LevelEnd::Stop;
        }
        if (counts.missing > 0) {
            result.missing.push_back(counts);
        }
        // This is set once any level completes its walk, even if every tile in it was missing.
        result.outputWritten = true;
        return LevelEnd::Next;
    });
    if (QFile::exists(result.outputFile)) {
        result.images.push_back(root);
    }
}

QString arcGisTilePath(const QString& root, int x, int y, int z, const QString& extension) {
    // Example: z = 5, x = 10, y = 3 gives "/_alllayers/L05/R00000003/C0000000A". Because %.2d pads
    // to at least two digits, z = 12 stays "L12".
    return root +
           QString::asprintf("/_alllayers/L%.2d/R%08X/C%08X", z, static_cast<unsigned>(y),
                             static_cast<unsigned>(x)) +
           extension;
}

}  // namespace korvane
