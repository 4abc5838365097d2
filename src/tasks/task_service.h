#pragma once

// The one place where tasks are created, checked, saved, loaded, listed and deleted. The
// command line and the main window both go through it, so a task saved by either is the same
// file.

#include <cstdint>
#include <optional>

#include <QString>
#include <QStringList>

#include "config/profile_store.h"
#include "config/task_profile.h"
#include "core/area.h"
#include "core/map_source.h"

namespace korvane {

class Settings;

// What a task is made of.
struct TaskDefinition {
    QString name;
    MapType type = MapType::MapAbcRoadMap;
    QString area;                      // area coordinate string; ";" accepted as separator
    ZoomLevelArray zooms{};            // levels outside the map's range are dropped
    std::optional<QString> directory;  // tile folder; default: the setting OutPutDirectory
};

// A task as it was saved, with the tiles it covers.
struct SavedTask {
    QString fileName;
    LatLngList vertices;
    ZoomLevelArray zooms{};  // within the map's range
    TileBounds bounds{};
    std::int64_t count = 0;  // tiles of the bounding rectangles, not capped
};

// Not thread-safe: one owner (a CLI command, the main window) uses it on one thread.
class TaskService {
public:
    // Tasks in <documents>/Vendaplex/Profiles, or in `folder` when given (created when
    // missing). Throws IoError when the folder cannot be created.
    explicit TaskService(const QString& folder = QString());

    // The profiles folder, ending in "/".
    const QString& folder() const { return m_store.folder(); }
    // Names of the saved tasks, in the order the file system lists them.
    QStringList names() const;
    // The profile file of the task `name`. Throws TaskNameError for an unsafe name.
    QString fileOf(const QString& name) const;
    // Whether a profile file of that name exists. Throws TaskNameError for an unsafe name.
    bool exists(const QString& name) const;
    // The profile file a task argument means: an existing .vpx file (or any path holding
    // "/"), otherwise the profile of that task name. Throws BadInputError when there is no
    // such profile or the name is unsafe.
    QString resolve(const QString& target) const;

    // Reads a profile file. Throws IoError when it cannot be read (a missing file included).
    TaskProfile load(const QString& fileName) const;

    // Saves `task`: an existing profile (the task's own, or `fileName` when given) keeps its
    // bookmark and tile scheme; the map type, folder, area, zoom levels, tile size, label,
    // Tianditu and tile path settings come from `task` and the settings; the tile bounds are
    // computed from `settings` as they are now; a new profile gets a bookmark at the centre of the area and
    // its lowest zoom level. Throws BadInputError when the area has no usable point or no zoom level lies in
    // the map's range, TaskNameError for an unsafe name, IoError when the file cannot be
    // written.
    SavedTask save(const TaskDefinition& task, const Settings& settings,
                   const QString& fileName = QString()) const;

    // Deletes the profile of `name` (never the task's tiles); a missing profile is no error.
    // Throws TaskNameError for an unsafe name, IoError when the file cannot be removed.
    void remove(const QString& name) const;

private:
    ProfileStore m_store;
};

}  // namespace korvane
