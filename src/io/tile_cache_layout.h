#pragma once

// Where tiles live in the tile cache: <output folder><source folder>/<z>/<x>/<y><extension>,
// or <z>/<y>/<x> for path style 1. The downloader writes this layout; the merge and the
// exports read it.

#include <array>
#include <optional>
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

// The extensions a tile may be stored under. The downloader names every tile after the image
// it received, which is not always the type the catalogue gives the source (a source serving
// PNG where JPEG is expected), so readers of the cache look under each of them.
inline constexpr std::array<std::string_view, 5> kStoredTileExtensions = {".jpg", ".png", ".gif", ".bmp",
                                                                          ".tif"};

// The stored file of a tile: its path under `expectedExtension` when a regular file (or a link
// to one) is there, else under the first other stored-tile extension that has one; nothing
// when the tile is under none of them. The one lookup every reader of the cache uses.
std::optional<std::string> findStoredTile(std::string_view folder, const Tile& tile, int tilePathStyleIndex,
                                          std::string_view expectedExtension);

// The folder of the tiles sharing the tile's zoom and first path number (its column for path
// style 0, its row for style 1): when it is missing, none of them is stored.
std::string tileParentFolder(std::string_view folder, const Tile& tile, int tilePathStyleIndex);

// The main-layer and overlay-layer folders of a source under an output folder (the overlay
// folder is empty for sources without one).
std::string mainLayerFolder(const std::string& outputDirectory, MapType type);
std::string overlayLayerFolder(const std::string& outputDirectory, MapType type);

}  // namespace korvane
