#pragma once

// The export of a task's tiles into a Google Earth folder: the tiles of each level copied as
// they are, with one KML file per level placing them as ground overlays.

#include "export/tile_run.h"

namespace korvane {

// Writes under the output folder F with prefix P the folder F/P (its log is the file
// F/P/.log) and per level F/P_L<z>/P<z>.kml with the tiles under <z>/<x>/<y>. The result
// lists the KML files written and names the last level's as the output. A cancelled level
// writes no KML file; a tile that cannot be copied ends the run (IoError).
class GoogleEarthExport final : public TileRun {
public:
    explicit GoogleEarthExport(TileRunJob job);

private:
    void execute(MergeResult& result) override;
};

// The GroundOverlay element of tile (x, y, z) in the Google Earth KML file: 13 lines, each
// ended by CR LF; `extension` with its dot. The box is the tile's own corners in `tiling`
// (Web-Mercator, or the geographic tiling of Tianditu's provincial sources).
QString groundOverlayText(int x, int y, int z, const QString& extension, Tiling tiling = Tiling::WebMercator);

// The whole KML file of level z (without the byte-order mark the file starts with).
QString levelKmlText(const QString& prefix, int z, const QString& groundOverlays);

}  // namespace korvane
