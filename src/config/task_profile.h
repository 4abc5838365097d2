#pragma once

// A task profile: what a download task remembers, the map type, the area, the zoom levels,
// where the tiles went, the tile ranges per zoom level and the few settings that shaped the
// tiles.

#include <cstdint>

#include <QString>

#include "core/area.h"

namespace korvane {

// Tile numbering scheme of a task's cache; ordinals are stored in profiles.
enum class TileType : std::uint8_t { Google, ArcGIS, TMS };

// One download task ("任务"): what a task profile file holds. A plain value; ProfileStore
// reads and writes it.
class TaskProfile {
public:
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

    // Empties name, directory and coordinates and sets the map type to 0; the other fields
    // keep their values.
    void clear();

private:
    QString m_name;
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
