#pragma once

// Filling and saving a task profile from the command line, shared by `task save` and
// `download`.

#include <cstdint>
#include <optional>
#include <string>

#include <QString>

#include "core/area.h"
#include "core/map_source.h"

namespace korvane {
class Profiles;
class Settings;
}  // namespace korvane

namespace korvane::cli {

// A task name from the command line. Throws UsageError when it would leave the profiles or
// log folder.
QString checkedTaskName(const std::string& text);

// The profile file a `NAME|FILE` argument means: an existing .vpx file (or any path holding
// "/"), otherwise the profile of that task name. Throws UsageError when there is no such
// profile or the name is unsafe.
QString taskProfileFile(const std::string& target);

// What a task is made of.
struct TaskDefinition {
    QString name;
    MapType type = MapType::MapAbcRoadMap;
    QString area;                      // area coordinate string; ";" accepted as separator
    ZoomLevelArray zooms{};            // levels outside the map's range are dropped
    std::optional<QString> directory;  // tile folder; default: the setting OutPutDirectory
};

// The tiles of a saved task.
struct SavedTask {
    QString fileName;
    LatLngList vertices;
    ZoomLevelArray zooms{};  // within the map's range
    TileBounds bounds{};
    std::int64_t count = 0;  // tiles of the bounding rectangles, not capped
};

// Saves `task` the way saving a task profile does: an existing profile of that name (or
// the file `profiles` is set to) is loaded first and keeps its bookmark and tile scheme; the
// map type, folder, area, zoom levels, tile size, label, Tianditu and path-style settings
// are taken from `task` and `settings`; the tile bounds are computed; a new profile gets a
// bookmark at the centre of the area and its lowest zoom level. Throws UsageError when the
// area has no usable point or no zoom level lies in the map's range; TaskNameError or
// IoError when the profile cannot be written.
SavedTask saveTaskProfile(Profiles& profiles, const Settings& settings, const TaskDefinition& task);

}  // namespace korvane::cli
