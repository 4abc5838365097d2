/*
 * Copies a task's stored tiles level by level into a folder tree and writes, for each level, a KML
 * file with one ground overlay per copied tile. execute checks the task name and drops levels
 * without tiles. It then walks each remaining level's tile range, copies every stored tile,
 * collects its overlay and saves the KML once the walk completes. tileGroundOverlay derives each
 * overlay's box from tileCorner, and levelKml turns the collected overlays into the file's bytes.
 */
#include "export/google_earth_export.h"

#include <cmath>
#include <optional>
#include <string>

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include "config/profile_text.h"
#include "core/error.h"
#include "core/tile_math.h"
#include "export/georeference.h"
#include "export/tile_export.h"
#include "export/tile_walk.h"

namespace korvane {
namespace {

// North-west corner of tile (x, y) in the tiling its number belongs to.
LatLng tileCorner(Tiling tiling, int x, int y, int z) {
    // Geographic tiles are square in degrees: at zoom z there are 2^z columns over 360°, so at z=1
    // each is 180° wide and tile (1, 0) starts at latitude 90, longitude 0.
    if (tiling == Tiling::Geographic) {
        const double size = 360.0 / std::ldexp(1.0, z);
        return {90.0 - y * size, x * size - 180.0};
    }
    return tileToLatLng(x, y, z);
}

QString number(double value) {
    return QString::fromStdString(formatGeneral(value));
}

}  // namespace

GoogleEarthExport::GoogleEarthExport(TileRunJob job) : TileRun(std::move(job)) {}

void GoogleEarthExport::execute(MergeResult& result) {
    const QString taskFolder = outputFolder() + prefix();
    checkTaskName(prefix());
    const MergeSource source(task(), true);
    // Levels without a tile in the cache are failures and write nothing, not even a log.
    if (!dropLevelsWithoutTiles(source, result)) {
        return;
    }
    // The folder path with ".log" appended: a file ".log" inside the task's folder.
    result.logFile = taskFolder + "/.log";
    if (!QDir().mkpath(taskFolder)) {
        throw IoError("cannot create the folder " + taskFolder.toStdString());
    }
    forEachLevel(result, [&](int z) {
        const QString levelFolder = taskFolder + "_L" + QString::number(z) + '/';
        const QString kmlFile = levelFolder + prefix() + QString::number(z) + ".kml";
        result.outputFile = kmlFile;
        // Reset for each level, so a level whose walk is cancelled leaves the result marked
        // unwritten while still naming that level's KML file.
        result.outputWritten = false;
        const TileRange range = source.range(z);
        if (callbacks().begin) {
            callbacks().begin(range.positions(), result.logFile);
        }
        std::vector<KmlGroundOverlay> overlays;
        MissingTiles counts{z, 0, 0};
        // Counts every walked position as expected and each one without a stored file as missing;
        // a missing tile gets neither a copy nor an overlay.
        const auto copy = [&](int x, int y, bool) {
            ++counts.expected;
            const std::optional<std::string> stored = source.storedTileFile(x, y, z);
            if (!stored) {
                ++counts.missing;
                return;
            }
            // The copy keeps the extension the tile was stored with, and its overlay names it.
            const QString tile = QString::fromStdString(*stored);
            const QString extension = '.' + QFileInfo(tile).suffix();
            copyTile(tile, levelFolder + QString("%1/%2/%3%4").arg(z).arg(x).arg(y).arg(extension));
            overlays.push_back(tileGroundOverlay(x, y, z, extension, source.tiling()));
        };
        TileWalk walk(range.positions(), ProgressPace::Copy, callbacks(), cancelFlag());
        // A cancelled walk stops all further levels and skips saving this level's KML.
        if (!walkPositions(range, walk, copy)) {
            result.cancelled = true;
            return LevelEnd::Stop;
        }
        saveText(kmlFile, levelKml(prefix(), z, overlays));
        result.images.push_back(kmlFile);
        result.outputWritten = true;
        if (counts.missing > 0) {
            result.missing.push_back(counts);
        }
        return LevelEnd::Next;
    });
}

KmlGroundOverlay tileGroundOverlay(int x, int y, int z, const QString& extension, Tiling tiling) {
    // The tile's east edge is the west edge of column x + 1 and its south edge the north edge of
    // row y + 1, so both corners come from tileCorner; the box is passed as north, south, east,
    // west.
    const LatLng northEast = tileCorner(tiling, x + 1, y, z);
    const LatLng southWest = tileCorner(tiling, x, y + 1, z);
    return {QString("Tile z=%1 x=%2 y=%3").arg(z).arg(x).arg(y),
            QString("%1/%2/%3%4").arg(z).arg(x).arg(y).arg(extension),
            number(northEast.lat),
            number(southWest.lat),
            number(northEast.lng),
            number(southWest.lng)};
}

QByteArray levelKml(const QString& prefix, int z, const std::vector<KmlGroundOverlay>& overlays) {
    KmlWriter kml({.ns = QString::fromLatin1(kGoogleEarthKml20Namespace), .indent = 4});
    kml.beginFolder(prefix + "_L" + QString::number(z));
    for (const KmlGroundOverlay& overlay : overlays) {
        kml.groundOverlay(overlay);
    }
    return kml.finish();
}

}  // namespace korvane
