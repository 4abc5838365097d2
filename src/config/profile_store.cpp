/*
 * Saves and loads task profiles as key-value files in one folder. save turns a TaskProfile into
 * "Key=Value" lines in Key order, encodes them and writes them atomically. load reads the lines
 * back through readLines and ProfileValues, gives each missing field its default and clamps values
 * that could be out of range. Task names are checked by checkTaskName before they become file
 * names.
 */
#include "config/profile_store.h"

#include <array>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include "config/app_folders.h"
#include "config/profile_text.h"
#include "core/error.h"
#include "io/atomic_file_writer.h"

namespace korvane {
namespace {

// The keys of a profile file in the order they are written.
enum Key {
    // kKeyNames is indexed by these enumerators, so both lists must keep the same order; kKeyCount
    // sizes both arrays.
    kBookmark,
    kMapTypeId,
    kDirectory,
    kZooms,
    kCoordinates,
    kTileBounds,
    kTileSize,
    kTileType,
    kNoLabel,
    kTiandituIndex,
    kTilePathStyleIndex,
    kKeyCount
};
constexpr std::array<const char*, kKeyCount> kKeyNames = {
    "Bookmark", "MapTypeId", "Directory", "Zooms",         "Coordinates",        "TileBounds",
    "TileSize", "TileType",  "NoLabel",   "TiandituIndex", "TilePathStyleIndex",
};

constexpr int kDefaultTileSize = 256;

// The values of a read profile by key, without regard to case; the first line of a key wins.
class ProfileValues {
public:
    // Keys are lowercased and the value is everything after the first '=', so a value may itself
    // hold '='. Given "ZOOMS=3,4" and a later "Zooms=5", the value stored under "zooms" is "3,4".
    // Lines without '=' are skipped.
    explicit ProfileValues(const QStringList& lines) {
        for (const QString& line : lines) {
            const qsizetype eq = line.indexOf('=');
            if (eq < 0) {
                continue;
            }
            const QString key = line.left(eq).toLower();
            if (!m_values.contains(key)) {
                m_values.insert(key, line.mid(eq + 1));
            }
        }
    }

    // A key missing from the file reads as an empty string.
    QString text(Key key) const { return m_values.value(QString(kKeyNames[key]).toLower()); }

    // Surrounding spaces are ignored: " 512 " gives 512, while "abc" or an empty value gives the
    // fallback.
    int number(Key key, int fallback) const {
        bool ok = false;
        const int value = text(key).trimmed().toInt(&ok, 10);
        return ok ? value : fallback;
    }

private:
    QHash<QString, QString> m_values;
};

// fileName joins names straight onto m_path, which needs the trailing slash.
QString withTrailingSlash(const QString& folder) {
    return folder.endsWith('/') ? folder : folder + '/';
}

void makeFolder(const QString& folder) {
    if (!QDir().mkpath(folder)) {
        throw IoError("cannot create the folder " + QDir::toNativeSeparators(folder).toStdString());
    }
}

}  // namespace

ProfileStore::ProfileStore() : ProfileStore(AppFolders::documentsDir() + "/Vendaplex/Profiles/") {}

ProfileStore::ProfileStore(const QString& folder) : m_path(withTrailingSlash(folder)) {
    makeFolder(m_path);
}

QString ProfileStore::fileName(const QString& name) const {
    checkTaskName(name);
    return m_path + (name.isEmpty() ? QString(kDefaultName) : name) + kExtension;
}

QStringList ProfileStore::names() const {
    QStringList names;
    // The pattern is matched case-sensitively, so "x.VPX" is not listed; completeBaseName keeps
    // inner dots, so "a.b.vpx" gives "a.b".
    const QFileInfoList files = QDir(m_path).entryInfoList({QString("*") + kExtension},
                                                           QDir::Files | QDir::CaseSensitive, QDir::NoSort);
    for (const QFileInfo& file : files) {
        names << file.completeBaseName();
    }
    return names;
}

void ProfileStore::save(const TaskProfile& profile) const {
    save(profile, fileName(profile.name()));
}

// This overload takes a path rather than a task name, so no name check runs here.
void ProfileStore::save(const TaskProfile& profile, const QString& target) {
    std::array<QString, kKeyCount> values;
    values[kBookmark] = profile.bookmark();
    values[kMapTypeId] = QString::number(profile.mapTypeIndex());
    values[kDirectory] = profile.directory();
    values[kZooms] = zoomLevelArrayToStr(profile.zoomLevels());
    values[kCoordinates] = profile.coordinates();
    values[kTileBounds] = tileBoundsToStr(profile.tileBounds());
    values[kTileSize] = QString::number(profile.tileSize());
    values[kTileType] = QString::number(static_cast<int>(profile.tileType()));
    values[kNoLabel] = profile.noLabel() ? "1" : "0";
    values[kTiandituIndex] = QString::number(profile.tiandituIndex());
    values[kTilePathStyleIndex] = QString::number(profile.tilePathStyleIndex());
    QStringList lines;
    for (int key = 0; key < kKeyCount; ++key) {
        lines << QString(kKeyNames[key]) + '=' + values[key];
    }

    // The folder is made here so that a target in a missing folder can still be written.
    makeFolder(QFileInfo(target).absolutePath());
    try {
        writeFileAtomically(target, encodeProfileLines(lines));
    } catch (const FileWriteError& error) {
        throw IoError("cannot write the task profile " + QDir::toNativeSeparators(target).toStdString() +
                      ": " + error.reason());
    }
}

TaskProfile ProfileStore::load(const QString& fileName) {
    const ProfileValues values(readLines(fileName));
    // A damaged coordinate read as 0 would silently make a different, often huge, area.
    const QString coordinates = values.text(kCoordinates);
    // This is checked before any field is applied, so a damaged file yields no partly filled
    // profile.
    if (const auto bad = firstNonNumberField(coordinates.toStdString())) {
        throw BadInputError("the task file " + QDir::toNativeSeparators(fileName).toStdString() +
                            " is damaged: " + kKeyNames[kCoordinates] + " holds '" + *bad +
                            "', which is not a number");
    }
    TaskProfile profile;
    profile.setMapTypeIndex(values.number(kMapTypeId, 0));
    profile.setDirectory(values.text(kDirectory));
    profile.setCoordinates(coordinates);
    profile.setZoomLevels(strToZoomLevelArray(values.text(kZooms)));
    profile.setBookmark(values.text(kBookmark));
    // The name always comes from the file name; no key in the file stores it.
    profile.setName(QFileInfo(fileName).completeBaseName());
    profile.setTileBounds(strToTileBounds(values.text(kTileBounds)));
    profile.setTileSize(values.number(kTileSize, kDefaultTileSize));
    const int tileType = values.number(kTileType, 0);
    // An ordinal no scheme has would be an invalid enumerator; the default scheme is safer.
    profile.setTileType(tileType >= 0 && tileType <= static_cast<int>(TileType::TMS)
                            ? static_cast<TileType>(tileType)
                            : TileType::Google);
    profile.setNoLabel(values.number(kNoLabel, 0) != 0);
    // Like the setting: only 0 (national) and 1..10 (provincial) are services.
    const int tianditu = values.number(kTiandituIndex, 0);
    // For example, both 11 and -1 load as 0.
    profile.setTiandituIndex(tianditu >= 0 && tianditu <= 10 ? tianditu : 0);
    profile.setTilePathStyleIndex(values.number(kTilePathStyleIndex, 0));
    return profile;
}

void ProfileStore::remove(const QString& name) const {
    const QString target = fileName(name);
    // A missing file is not an error; only a file that exists but cannot be deleted is.
    if (QFileInfo::exists(target) && !QFile::remove(target)) {
        throw IoError("cannot delete the task profile " + QDir::toNativeSeparators(target).toStdString());
    }
}

QStringList ProfileStore::readLines(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        throw IoError("cannot read the task profile " + QDir::toNativeSeparators(fileName).toStdString() +
                      ": " + file.errorString().toStdString());
    }
    // A task is a few lines; a huge file is not one, and reading it whole would take the
    // memory and time of its size.
    if (file.size() > kMaxFileBytes) {
        throw BadInputError("the task file " + QDir::toNativeSeparators(fileName).toStdString() + " is " +
                            std::to_string(file.size() / (1024 * 1024)) +
                            " MiB; a task file is at most 64 MiB, so this is not one");
    }
    const QByteArray bytes = file.readAll();
    // readAll reports failure only through the device's error state, so that state is checked
    // after the read.
    if (file.error() != QFileDevice::NoError) {
        throw IoError("cannot read the task profile " + QDir::toNativeSeparators(fileName).toStdString() +
                      ": " + file.errorString().toStdString());
    }
    return decodeProfileLines(bytes);
}

}  // namespace korvane
