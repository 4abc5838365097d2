/*
 * Turns command-line task input into saved task profiles. checkedTaskName turns a rejected name
 * into a usage error, and taskProfileFile resolves a NAME|FILE argument to an existing profile
 * file. saveTaskProfile checks the area and zoom levels, merges them with the settings into the
 * named profile and writes it. It returns the vertices, the kept zoom levels, the tile bounds and
 * the tile count together with the file name, so callers get them without computing them again.
 */
#include "cli/task_setup.h"

#include <algorithm>

#include <QFileInfo>

#include "cli/arguments.h"
#include "config/profile_text.h"
#include "config/profiles.h"
#include "config/settings.h"

namespace korvane::cli {
namespace {

// Shortest plain decimal form with at most six decimals: "25.21969".
QString decimal(double value) {
    // Trailing zeros are chopped, then a bare point. For example, 25.219690 becomes 25.21969,
    // 3.000000 becomes 3, and -0.0000001 prints as -0.000000, shrinks to -0 and is returned as 0.
    QString text = QString::number(value, 'f', 6);
    while (text.endsWith('0')) {
        text.chop(1);
    }
    if (text.endsWith('.')) {
        text.chop(1);
    }
    return text == "-0" ? QString("0") : text;
}

}  // namespace

QString checkedTaskName(const std::string& text) {
    const QString name = QString::fromStdString(text);
    try {
        checkTaskName(name);
    } catch (const TaskNameError& e) {
        throw UsageError(e.what());
    }
    return name;
}

QString taskProfileFile(const std::string& target) {
    const QString text = QString::fromStdString(target);
    // A path counts as a file only when it exists. A name ending in the extension but with no such
    // file and no "/" falls through to the task-name lookup.
    if ((text.contains('/') || text.endsWith(Profiles::kExtension)) && QFileInfo(text).isFile()) {
        return text;
    }
    if (text.contains('/')) {
        // No task name holds "/": the user meant a file.
        throw UsageError("no task profile file '" + target + "'");
    }
    Profiles profiles;
    profiles.setName(checkedTaskName(target));
    const QString file = profiles.fileName();
    if (!QFileInfo(file).isFile()) {
        throw UsageError("no task profile '" + target + "'");
    }
    return file;
}

SavedTask saveTaskProfile(Profiles& profiles, const Settings& settings, const TaskDefinition& task) {
    const bool bigFontMode = settings.boolValue("BigFontMode");
    const int tiandituIndex = settings.intValue("TiandituIndex");

    // Semicolons become commas before parsing, and the converted text is also what the profile
    // stores.
    const QString area = QString(task.area).replace(';', ',');
    SavedTask saved;
    saved.vertices = strToArray(area.toStdString());
    if (saved.vertices.empty()) {
        throw UsageError("the area '" + area.toStdString() + "' has no usable point (lng,lat,...)");
    }
    const ZoomRange range = zoomRange(task.type, bigFontMode);
    // The map's highest level is capped at the last index of the zoom array, so the loop never
    // indexes past it. Levels outside the range stay false in saved.zooms.
    const int highest = std::min(range.highest, kZoomLevelCount - 1);
    std::optional<int> lowestZoom;
    for (int zoom = range.lowest; zoom <= highest; ++zoom) {
        saved.zooms[zoom] = task.zooms[zoom];
        if (saved.zooms[zoom] && !lowestZoom) {
            lowestZoom = zoom;
        }
    }
    if (!lowestZoom) {
        throw UsageError("no zoom level of '" + zoomLevelArrayToStr(task.zooms).toStdString() +
                         "' lies in the map's range " + std::to_string(range.lowest) + ".." +
                         std::to_string(highest));
    }

    profiles.setName(task.name);
    // An existing task keeps its map view and tile scheme.
    profiles.load();
    const bool existed = QFileInfo(profiles.fileName()).isFile();
    // The name is set again after load(), so the profile carries task.name whatever the load left
    // in it.
    profiles.setName(task.name);
    profiles.setMapTypeIndex(ordinal(task.type));
    profiles.setDirectory(task.directory ? *task.directory : settings.text("OutPutDirectory"));
    profiles.setCoordinates(area);
    profiles.setZoomLevels(saved.zooms);
    profiles.setTileSize(tileSize(task.type, bigFontMode));
    profiles.setNoLabel(settings.boolValue("DownloadNoLabel"));
    profiles.setTiandituIndex(tiandituIndex);
    profiles.setTilePathStyleIndex(settings.intValue("TilePathStyleIndex"));
    saved.bounds =
        calculateTileBounds(saved.zooms, saved.vertices, tilingFor(task.type, tiandituIndex), saved.count);
    profiles.setTileBounds(saved.bounds);
    // The bookmark is "lat,lng,zoom": the midpoint of Y is the latitude. For example, an area
    // spanning longitudes 116..117 and latitudes 39..40 with lowest level 8 gives "39.5,116.5,8".
    if (!existed || profiles.bookmark().isEmpty()) {
        const AreaExtent extent = getBounds(area.toStdString());
        profiles.setBookmark(decimal((extent.minY + extent.maxY) / 2) + ',' +
                             decimal((extent.minX + extent.maxX) / 2) + ',' + QString::number(*lowestZoom));
    }
    profiles.save();
    saved.fileName = profiles.fileName();
    return saved;
}

}  // namespace korvane::cli
