#pragma once

// Where tiles live in the tile cache: <output folder><source folder>/<z>/<x>/<y><extension>,
// or <z>/<y>/<x> for path style 1. The downloader writes this layout; the merge and the
// exports read it.

#include <string>
#include <string_view>

#include "core/geo_types.h"
#include "core/map_source.h"

namespace korvane {

// Path of a tile file: <folder>/<z>/<x>/<y><extension>, or <z>/<y>/<x> for path style 1.
// `folder` is the output folder joined with a source's tile or overlay folder.
std::string tileFilePath(const std::string& folder, const Tile& tile, int tilePathStyleIndex,
                         std::string_view extension);
// The same into `out`, reusing its capacity (the downloader builds one path per tile).
void buildTileFilePath(std::string& out, std::string_view folder, const Tile& tile, int tilePathStyleIndex,
                       std::string_view extension);

// The main-layer and overlay-layer folders of a source under an output folder (the overlay
// folder is empty for sources without one).
std::string mainLayerFolder(const std::string& outputDirectory, MapType type);
std::string overlayLayerFolder(const std::string& outputDirectory, MapType type);

}  // namespace korvane
