/*
 * Front-end operations on saved task profiles in a ProfileStore: listing, locating, resolving a
 * name or a path, loading, removing and saving. save checks the area and the zoom levels against
 * the map type's range, updates an existing profile when the target file exists, computes the tile
 * bounds, and gives a task without a bookmark one at the area's centre and its lowest chosen
 * level.
 */
#include "tasks/task_service.h"

#include <algorithm>
#include <string>

#include <QFileInfo>

#include "config/profile_text.h"
#include "config/settings.h"
#include "core/error.h"

namespace korvane {
namespace {

// Shortest plain decimal form with at most six decimals: "25.21969".
QString decimal(double value) {
    QString text = QString::number(value, 'f', 6);
    // 25.2196900 formats as "25.219690" and loses its zeros to "25.21969"; 3.0 goes "3." then "3";
    // -0.0000001 gives "-0.000000", ends as "-0" and is returned as "0".
    while (text.endsWith('0')) {
        text.chop(1);
    }
    if (text.endsWith('.')) {
        text.chop(1);
    }
    return text == "-0" ? QString("0") : text;
}

}  // namespace

// An empty folder leaves the store at its default location.
TaskService::TaskService(const QString& folder)
    : m_store(folder.isEmpty() ? ProfileStore() : ProfileStore(folder)) {}

QStringList TaskService::names() const {
    return m_store.names();
}

QString TaskService::fileOf(const QString& name) const {
    return m_store.fileName(name);
}

bool TaskService::exists(const QString& name) const {
    return QFileInfo(fileOf(name)).isFile();
}

QString TaskService::resolve(const QString& target) const {
    // A path is returned as it is only when it names an existing file; a name ending in the
    // extension that is no file falls through to the lookup by name.
    if ((target.contains('/') || target.endsWith(ProfileStore::kExtension)) && QFileInfo(target).isFile()) {
        return target;
    }
    if (target.contains('/')) {
        // No task name holds "/": the user meant a file.
        throw BadInputError("no task profile file '" + target.toStdString() + "'");
    }
    QString file;
    try {
        file = fileOf(target);
    } catch (const TaskNameError& e) {
        throw BadInputError(e.what());
    }
    if (!QFileInfo(file).isFile()) {
        throw BadInputError("no task profile '" + target.toStdString() + "'");
    }
    return file;
}

TaskProfile TaskService::load(const QString& fileName) const {
    return ProfileStore::load(fileName);
}

SavedTask TaskService::save(const TaskDefinition& task, const Settings& settings,
                            const QString& fileName) const {
    const bool bigFontMode = settings.boolValue("BigFontMode");
    const int tiandituIndex = settings.intValue("TiandituIndex");

    // Semicolons between points become commas, so "lng,lat;lng,lat" reads as one flat list for
    // strToArray.
    const QString area = QString(task.area).replace(';', ',');
    SavedTask saved;
    saved.vertices = strToArray(area.toStdString());
    if (saved.vertices.empty()) {
        throw BadInputError("the area '" + area.toStdString() + "' has no usable point (lng,lat,...)");
    }
    const ZoomRange range = zoomRange(task.type, bigFontMode);
    // The map's highest level is clamped to the last slot of the zoom array; levels outside the
    // range are never copied from task.zooms.
    const int highest = std::min(range.highest, kZoomLevelCount - 1);
    std::optional<int> lowestZoom;
    for (int zoom = range.lowest; zoom <= highest; ++zoom) {
        saved.zooms[zoom] = task.zooms[zoom];
        // lowestZoom keeps the first chosen level in range: with range 3..18 and levels 5 and 9
        // chosen it is 5.
        if (saved.zooms[zoom] && !lowestZoom) {
            lowestZoom = zoom;
        }
    }
    if (!lowestZoom) {
        throw BadInputError("no zoom level of '" + zoomLevelArrayToStr(task.zooms).toStdString() +
                            "' lies in the map's range " + std::to_string(range.lowest) + ".." +
                            std::to_string(highest));
    }

    // An explicit fileName takes the place of the store's file for the task's name.
    const QString target = fileName.isEmpty() ? m_store.fileName(task.name) : fileName;
    const bool existed = QFileInfo(target).isFile();
    // An existing task keeps its map view and tile scheme.
    TaskProfile profile = existed ? ProfileStore::load(target) : TaskProfile();
    profile.setName(task.name);
    profile.setMapTypeIndex(ordinal(task.type));
    profile.setDirectory(task.directory ? *task.directory : settings.text("OutPutDirectory"));
    profile.setCoordinates(area);
    profile.setZoomLevels(saved.zooms);
    profile.setTileSize(tileSize(task.type, bigFontMode));
    profile.setNoLabel(settings.boolValue("DownloadNoLabel"));
    profile.setTiandituIndex(tiandituIndex);
    profile.setTilePathStyleIndex(settings.intValue("TilePathStyleIndex"));
    saved.bounds =
        calculateTileBounds(saved.zooms, saved.vertices, tilingFor(task.type, tiandituIndex), saved.count);
    profile.setTileBounds(saved.bounds);
    // The bookmark is the Y centre, the X centre and the zoom: an extent of X 120..121 and Y
    // 30..31 at lowest level 5 gives "30.5,120.5,5". An existing task keeps a bookmark that is not
    // empty.
    if (!existed || profile.bookmark().isEmpty()) {
        const AreaExtent extent = getBounds(area.toStdString());
        profile.setBookmark(decimal((extent.minY + extent.maxY) / 2) + ',' +
                            decimal((extent.minX + extent.maxX) / 2) + ',' + QString::number(*lowestZoom));
    }
    // saved.fileName is set only after the profile has been saved.
    ProfileStore::save(profile, target);
    saved.fileName = target;
    return saved;
}

void TaskService::remove(const QString& name) const {
    m_store.remove(name);
}

}  // namespace korvane
