#pragma once
// A task of its own over a small tile cache in a temporary folder, for the merge window tests:
// solid-colour 16-pixel PNG tiles of a rectangle, the task's profile file and an output folder.
#include <fstream>
#include <string>
#include <vector>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include "config/profile_store.h"
#include "config/task_profile.h"
#include "core/map_source.h"
#include "core/tile_math.h"
#include "export/tile_decoder.h"
#include "io/tile_cache_layout.h"

namespace korvane::testutil {

constexpr int kMergeTileSize = 16;

inline std::uint8_t redOf(int x) {
    return static_cast<std::uint8_t>((x * 23 + 10) % 256);
}
inline std::uint8_t greenOf(int y) {
    return static_cast<std::uint8_t>((y * 37 + 20) % 256);
}

// "lng,lat,..." of the centres of two corner tiles: a rectangle area.
inline QString rectangleArea(int x1, int y1, int x2, int y2, int z) {
    QStringList fields;
    for (const auto& [x, y] : {std::pair{x1, y1}, std::pair{x2, y2}}) {
        const LatLng nw = tileToLatLng(x, y, z);
        const LatLng se = tileToLatLng(x + 1, y + 1, z);
        fields << QString::number((nw.lng + se.lng) / 2, 'f', 10)
               << QString::number((nw.lat + se.lat) / 2, 'f', 10);
    }
    return fields.join(',');
}

// Writes PNG tiles of colour (redOf(x), greenOf(y), 200) for x1..x2, y1..y2 at z.
inline void putTiles(const QString& tiles, int z, int x1, int y1, int x2, int y2) {
    for (int y = y1; y <= y2; ++y) {
        for (int x = x1; x <= x2; ++x) {
            PixelImage image{kMergeTileSize, kMergeTileSize, 3, {}};
            for (int i = 0; i < kMergeTileSize * kMergeTileSize; ++i) {
                image.pixels.insert(image.pixels.end(), {redOf(x), greenOf(y), 200});
            }
            const std::string path =
                tileFilePath(mainLayerFolder(tiles.toStdString(), MapType::GoogleRoadMap),
                             Tile{x, y, static_cast<std::int8_t>(z)}, 0, ".png");
            QDir().mkpath(QFileInfo(QString::fromStdString(path)).path());
            const std::vector<std::uint8_t> bytes = encodePng(image);
            std::ofstream(path, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()),
                       static_cast<std::streamsize>(bytes.size()));
        }
    }
}

// Saves the task "demo" of the Google road map over `area` at level z; returns its file.
inline QString saveTask(const QString& folder, const QString& tiles, const QString& area, int z) {
    ProfileStore store(folder);
    TaskProfile profiles;
    profiles.setName("demo");
    profiles.setDirectory(tiles);
    profiles.setCoordinates(area);
    profiles.setMapTypeIndex(ordinal(MapType::GoogleRoadMap));
    profiles.setTileSize(kMergeTileSize);
    ZoomLevelArray levels{};
    levels[static_cast<std::size_t>(z)] = true;
    profiles.setZoomLevels(levels);
    store.save(profiles);
    return store.fileName(profiles.name());
}

}  // namespace korvane::testutil
