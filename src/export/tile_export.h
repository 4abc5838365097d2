#pragma once

// Exports of a task's tiles that keep every tile's bytes as they are (only an overlay
// composition re-encodes a tile): a tile database for mobile map programs (MBTiles, MBTiles
// with shared images, OruxMaps, RMaps), a Google Earth folder with one KML file per level,
// and an exploded ArcGIS Server tile cache. They run in the tile merge (TileMerge::run
// dispatches to them) and share its tile range, tile files and reports.

#include <atomic>

#include <QString>

#include "core/area.h"
#include "export/merge_common.h"
#include "export/tile_merge.h"

namespace korvane {

struct TileExportJob {
    MergeTask task;
    QString outputFolder;  // with or without a trailing "/"
    QString prefix;        // names the outputs; must be usable as a file name
    ImageCombineType type = ImageCombineType::MBTiles;
    MergeOptions options;
    MergeCallbacks callbacks;
    ZoomLevelArray levels{};
};

// Runs one export on the calling thread, levels in ascending order, reading `cancel` before
// every tile position. Outputs under the output folder F with prefix P:
//   database kinds  F/P_MBTiles/P.mbtiles, F/P_MBTilesEx/P.mbtiles,
//                   F/P_OruxMaps/OruxMapsImages.db (+ P.otrk2.xml), F/P_RMaps/P.sqlitedb
//   Google Earth    F/P/.log, and per level F/P_L<z>/P<z>.kml with the tiles under <z>/<x>/<y>
//   ArcGIS          F/P_ArcGIS瓦片/ with conf.xml, conf.cdi and _alllayers/
// The result lists the outputs written in `images`; `outputFile` and `logFile` are what the
// final convertCompleted report names. A cancelled database export still finishes its
// database. Failures are reported in the result (and the logs), never thrown, except
// std::bad_alloc and std::invalid_argument for one of the four image kinds.
MergeResult runTileExport(const TileExportJob& job, const std::atomic<bool>& cancel);

// The GroundOverlay element of tile (x, y, z) in the Google Earth KML file: 13 lines, each
// ended by CR LF; `extension` with its dot. The box is the tile's own corners in `tiling`
// (Web-Mercator, or the geographic tiling of Tianditu's provincial sources).
QString groundOverlayText(int x, int y, int z, const QString& extension, Tiling tiling = Tiling::WebMercator);

// The whole KML file of level z (without the byte-order mark the file starts with).
QString levelKmlText(const QString& prefix, int z, const QString& groundOverlays);

// File of tile (x, y, z) in the ArcGIS cache under `root` (with its trailing "/"):
// root + "/_alllayers/L<z, 2 digits>/R<y, 8 hex digits>/C<x, 8 hex digits>" + extension,
// upper-case digits. The doubled "/" after the root is kept; file systems accept it.
QString arcGisTilePath(const QString& root, int x, int y, int z, const QString& extension);

}  // namespace korvane
