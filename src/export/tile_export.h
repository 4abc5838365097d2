#pragma once

// The file work the tile exports share (export/tile_database_export.h,
// export/google_earth_export.h, export/arcgis_export.h): reading, copying and composing tile
// files, and writing their text files. Every export keeps each tile's bytes as they are; only
// an overlay composition re-encodes a tile.

#include <algorithm>
#include <array>
#include <optional>
#include <string>

#include <QByteArray>
#include <QString>

#include "core/map_source.h"

namespace korvane {

template <std::size_t N>
bool listed(const std::array<MapType, N>& types, MapType type) {
    return std::find(types.begin(), types.end(), type) != types.end();
}

// A composed tile in the temporary folder, removed when done with.
class ComposedTile {
public:
    ComposedTile() = default;
    ~ComposedTile();
    ComposedTile(const ComposedTile&) = delete;
    ComposedTile& operator=(const ComposedTile&) = delete;

    // The file to store for `tile`: the overlay composed over it when the overlay exists and
    // can be composed, else the tile itself. Throws IoError when no temporary file can be made.
    QString compose(const QString& tile, const std::string& overlay, int size);

private:
    QString m_file;
};

// Whether a tile file is there: a regular file (or a link to one). Anything else at a tile's
// path (a folder, a socket, a pipe) is a missing tile.
bool isTileFile(const QString& fileName);

// Reads a whole tile file with as few system calls as the database export can afford per
// tile. Returns nothing when there is no tile file (nothing, or no regular file, at that
// path); throws IoError with the system's message when it exists but cannot be read.
std::optional<QByteArray> readTile(const QString& fileName);

// Copies a tile's bytes to `target`, creating its folder and replacing an existing file.
// Throws IoError with the system's message.
void copyTile(const QString& source, const QString& target);

// Writes a whole text file atomically, creating its folder. Throws IoError.
void saveText(const QString& fileName, const QByteArray& bytes);

}  // namespace korvane
