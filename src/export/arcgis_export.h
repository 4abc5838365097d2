#pragma once

// The export of a task's tiles into an exploded ArcGIS Server tile cache.

#include "export/tile_run.h"

namespace korvane {

// Writes F/P_ArcGIS瓦片/ under the output folder F with prefix P: conf.xml, conf.cdi and the
// tiles under _alllayers/ (arcGisTilePath). Hybrid maps get their labels composed in unless
// the task has no labels. The result names conf.xml as the output and lists the cache folder
// once conf.xml exists. A tile that cannot be copied ends the run (IoError).
class ArcGisExport final : public TileRun {
public:
    explicit ArcGisExport(TileRunJob job);

private:
    void execute(MergeResult& result) override;
};

// File of tile (x, y, z) in the ArcGIS cache under `root` (with its trailing "/"):
// root + "/_alllayers/L<z, 2 digits>/R<y, 8 hex digits>/C<x, 8 hex digits>" + extension,
// upper-case digits. The doubled "/" after the root is kept; file systems accept it.
QString arcGisTilePath(const QString& root, int x, int y, int z, const QString& extension);

}  // namespace korvane
