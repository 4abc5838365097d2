#pragma once

#include <string>
#include <vector>

#include "core/geo_types.h"
#include "core/map_source.h"
#include "download/server_random.h"
#include "download/url_settings.h"

namespace korvane {

// The addresses of one tile: the main layer and, for two-layer sources, the overlay
// (empty when there is none).
struct TileUrls {
    std::string main;
    std::string overlay;
};

// Builds tile addresses from the source templates. Immutable after construction, so one
// builder may serve every download worker; each call draws its server numbers from the
// random source it is given.
class TileUrlBuilder {
public:
    explicit TileUrlBuilder(SourceTemplates templates = builtInSourceTemplates());

    // The main URL is never empty. A retry should build again: the server may change.
    TileUrls build(const Tile& tile, MapType type, const UrlSettings& settings, ServerRandom& random) const;

    const SourceTemplates& templates() const { return m_templates; }

private:
    SourceTemplates m_templates;
};

// Extent of a tile in spherical Mercator metres, "minX,minY,maxX,maxY", each number in the
// shortest form with at most 15 significant digits.
std::string topomapperBBox(const Tile& tile);

// Names of the provider keys and tokens that the URLs of `type` carry under `settings`.
std::vector<std::string> requiredProviderKeys(MapType type, const UrlSettings& settings);
// The required keys that are still empty.
std::vector<std::string> missingProviderKeys(MapType type, const UrlSettings& settings);
// A message for the user naming the source and the empty keys; empty when none is missing.
std::string missingKeyMessage(MapType type, const UrlSettings& settings);

}  // namespace korvane
