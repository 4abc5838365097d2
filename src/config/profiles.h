#pragma once

// Task profiles: one small file per download task ("任务") that remembers the map type, the
// area, the zoom levels, where the tiles went, the tile ranges per zoom level and the few
// settings that shaped the tiles. The main window saves, lists, loads and deletes them; the
// merge window reads the profile of the task it merges.

#include <cstdint>

#include <QString>
#include <QStringList>

#include "core/area.h"

namespace korvane {

// Tile numbering scheme of a task's cache; ordinals are stored in profiles.
enum class TileType : std::uint8_t { Google, ArcGIS, TMS };

// Holds one profile at a time (the documented TProfiles) and reads and writes profile files.
// Not thread-safe: one owner (the main window, a CLI command) uses it.
class Profiles {
public:
    static constexpr const char* kExtension = ".vpx";
    static constexpr const char* kDefaultName = "DefaultProfile";

    // Uses <documents>/Vendaplex/Profiles/ and creates it. Throws IoError when it cannot.
    Profiles();
    // Uses `folder` (created when missing); tests and tools. Throws IoError.
    explicit Profiles(const QString& folder);

    // The profiles folder, ending in "/".
    const QString& folder() const { return m_path; }

    // The explicitly assigned file name when set, otherwise folder + name + ".vpx" with an
    // empty name standing for "DefaultProfile". Throws TaskNameError when the name would
    // leave the folder (see checkTaskName).
    QString fileName() const;
    void setFileName(const QString& fileName) { m_fileName = fileName; }

    const QString& name() const { return m_name; }
    void setName(const QString& name) { m_name = name; }
    const QString& directory() const { return m_directory; }
    void setDirectory(const QString& directory) { m_directory = directory; }
    const QString& coordinates() const { return m_coordinates; }
    void setCoordinates(const QString& coordinates) { m_coordinates = coordinates; }
    int mapTypeIndex() const { return m_mapTypeIndex; }
    void setMapTypeIndex(int index) { m_mapTypeIndex = index; }
    const ZoomLevelArray& zoomLevels() const { return m_zoomLevels; }
    void setZoomLevels(const ZoomLevelArray& levels) { m_zoomLevels = levels; }
    // "lat,lng,zoom" of the map view to restore.
    const QString& bookmark() const { return m_bookmark; }
    void setBookmark(const QString& bookmark) { m_bookmark = bookmark; }
    const TileBounds& tileBounds() const { return m_tileBounds; }
    void setTileBounds(const TileBounds& bounds) { m_tileBounds = bounds; }
    // Tile edge in pixels.
    int tileSize() const { return m_tileSize; }
    void setTileSize(int size) { m_tileSize = size; }
    TileType tileType() const { return m_tileType; }
    void setTileType(TileType type) { m_tileType = type; }
    bool noLabel() const { return m_noLabel; }
    void setNoLabel(bool noLabel) { m_noLabel = noLabel; }
    int tiandituIndex() const { return m_tiandituIndex; }
    void setTiandituIndex(int index) { m_tiandituIndex = index; }
    int tilePathStyleIndex() const { return m_tilePathStyleIndex; }
    void setTilePathStyleIndex(int index) { m_tilePathStyleIndex = index; }

    // Names (file names without ".vpx") of the profile files in the folder, sub-folders not
    // searched, in the order the file system lists them.
    QStringList getNames() const;

    // Writes the profile to fileName(), replacing the file atomically. Throws TaskNameError
    // for an unsafe name, IoError when the file cannot be written.
    void save() const;
    // load(fileName()).
    void load();
    // Reads the file into the profile; a missing file changes nothing. Keys missing from the
    // file leave their defaults. Name becomes the file's name without extension. Throws
    // IoError when an existing file cannot be read.
    void load(const QString& fileName);
    // Deletes the file of fileName() if it exists (never the task's tiles), then clears the
    // profile. Throws TaskNameError, or IoError when the file cannot be removed.
    void deleteProfile();
    // Empties name, directory and coordinates and sets the map type to 0; the other fields
    // keep their values.
    void clear();

    // The restored "Key=Value" lines of a profile file, in file order. Throws IoError when
    // the file cannot be read (a missing file included).
    static QStringList readLines(const QString& fileName);

private:
    QString m_path;
    QString m_name;
    QString m_fileName;
    QString m_directory;
    QString m_coordinates;
    int m_mapTypeIndex = 0;
    ZoomLevelArray m_zoomLevels{};
    QString m_bookmark;
    TileBounds m_tileBounds{};
    int m_tileSize = 256;
    TileType m_tileType = TileType::Google;
    bool m_noLabel = false;
    int m_tiandituIndex = 0;
    int m_tilePathStyleIndex = 0;
};

}  // namespace korvane
