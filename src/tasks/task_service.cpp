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
    while (text.endsWith('0')) {
        text.chop(1);
    }
    if (text.endsWith('.')) {
        text.chop(1);
    }
    return text == "-0" ? QString("0") : text;
}

Profiles openStore(const QString& folder) {
    return folder.isEmpty() ? Profiles() : Profiles(folder);
}

}  // namespace

TaskService::TaskService(const QString& folder) : m_folder(openStore(folder).folder()) {}

QStringList TaskService::names() const {
    return Profiles(m_folder).getNames();
}

QString TaskService::fileOf(const QString& name) const {
    Profiles profiles(m_folder);
    profiles.setName(name);
    return profiles.fileName();
}

bool TaskService::exists(const QString& name) const {
    return QFileInfo(fileOf(name)).isFile();
}

QString TaskService::resolve(const QString& target) const {
    if ((target.contains('/') || target.endsWith(Profiles::kExtension)) && QFileInfo(target).isFile()) {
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

Profiles TaskService::load(const QString& fileName) const {
    Profiles profiles(m_folder);
    if (!QFileInfo::exists(fileName)) {
        throw IoError("cannot read the task profile " + fileName.toStdString() + ": no such file");
    }
    profiles.load(fileName);
    return profiles;
}

Profiles TaskService::loadByName(const QString& name) const {
    return load(resolve(name));
}

SavedTask TaskService::save(const TaskDefinition& task, const Settings& settings,
                            const QString& fileName) const {
    const bool bigFontMode = settings.boolValue("BigFontMode");
    const int tiandituIndex = settings.intValue("TiandituIndex");

    const QString area = QString(task.area).replace(';', ',');
    SavedTask saved;
    saved.vertices = strToArray(area.toStdString());
    if (saved.vertices.empty()) {
        throw BadInputError("the area '" + area.toStdString() + "' has no usable point (lng,lat,...)");
    }
    const ZoomRange range = zoomRange(task.type, bigFontMode);
    const int highest = std::min(range.highest, kZoomLevelCount - 1);
    std::optional<int> lowestZoom;
    for (int zoom = range.lowest; zoom <= highest; ++zoom) {
        saved.zooms[zoom] = task.zooms[zoom];
        if (saved.zooms[zoom] && !lowestZoom) {
            lowestZoom = zoom;
        }
    }
    if (!lowestZoom) {
        throw BadInputError("no zoom level of '" + zoomLevelArrayToStr(task.zooms).toStdString() +
                            "' lies in the map's range " + std::to_string(range.lowest) + ".." +
                            std::to_string(highest));
    }

    Profiles profiles(m_folder);
    profiles.setName(task.name);
    profiles.setFileName(fileName);
    // An existing task keeps its map view and tile scheme.
    profiles.load();
    const bool existed = QFileInfo(profiles.fileName()).isFile();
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
    if (!existed || profiles.bookmark().isEmpty()) {
        const AreaExtent extent = getBounds(area.toStdString());
        profiles.setBookmark(decimal((extent.minY + extent.maxY) / 2) + ',' +
                             decimal((extent.minX + extent.maxX) / 2) + ',' + QString::number(*lowestZoom));
    }
    profiles.save();
    saved.fileName = profiles.fileName();
    return saved;
}

void TaskService::remove(const QString& name) const {
    Profiles profiles(m_folder);
    profiles.setName(name);
    profiles.deleteProfile();
}

}  // namespace korvane
