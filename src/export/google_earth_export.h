#pragma once

// The export of a task's tiles into a Google Earth folder: the tiles of each level copied as
// they are, with one KML file per level placing them as ground overlays.

#include <vector>

#include "export/tile_run.h"
#include "io/kml_writer.h"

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

// The ground overlay of tile (x, y, z) in the Google Earth KML file: named "Tile z=Z x=X y=Y",
// its image Z/X/Y<extension> (`extension` with its dot), boxed by the tile's own corners in
// `tiling` (Web-Mercator, or the geographic tiling of Tianditu's provincial sources).
KmlGroundOverlay tileGroundOverlay(int x, int y, int z, const QString& extension,
                                   Tiling tiling = Tiling::WebMercator);

// The whole KML file of level z: a folder named "<prefix>_L<z>" holding the overlays, indented
// by four spaces a level, as KmlWriter gives it.
QByteArray levelKml(const QString& prefix, int z, const std::vector<KmlGroundOverlay>& overlays);

}  // namespace korvane
