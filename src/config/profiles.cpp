/*
 * Keeps one task profile in memory and moves it to and from a "Key=Value" file through the coding
 * in profile_text. save turns each field into the text for its key, writes the lines in Key order
 * and replaces the file atomically. load reads the lines through readLines, indexes them by
 * lower-cased key in ProfileValues, and converts each value back, with a fallback for numbers that
 * are missing or unreadable. fileName() chooses the file for save, load() and deleteProfile.
 */
#include "config/profiles.h"

#include <array>
#include <optional>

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
// Must list the names in the order of Key, because save and ProfileValues::text index it by
// enumerator; kKeyCount sizes it.
constexpr std::array<const char*, kKeyCount> kKeyNames = {
    "Bookmark", "MapTypeId", "Directory", "Zooms",         "Coordinates",        "TileBounds",
    "TileSize", "TileType",  "NoLabel",   "TiandituIndex", "TilePathStyleIndex",
};

// Used when TileSize is missing or not a number, the same value m_tileSize starts with.
constexpr int kDefaultTileSize = 256;

// The values of a read profile by key, without regard to case; the first line of a key wins.
class ProfileValues {
public:
    // The key is everything before the first '=', lower-cased but not trimmed, and the value is
    // everything after it: "Directory=a=b" gives "a=b", while "Zooms = 3" is filed under "zooms "
    // and is never found.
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

    // An absent key gives an empty string.
    QString text(Key key) const { return m_values.value(QString(kKeyNames[key]).toLower()); }

    // The value is trimmed and read in base 10, so " 512 " gives 512; an empty value, "abc" or a
    // number beyond int gives `fallback`.
    int number(Key key, int fallback) const {
        bool ok = false;
        const int value = text(key).trimmed().toInt(&ok, 10);
        return ok ? value : fallback;
    }

private:
    QHash<QString, QString> m_values;
};

// fileName() joins m_path and the name directly, so the folder must end in '/'.
QString withTrailingSlash(const QString& folder) {
    return folder.endsWith('/') ? folder : folder + '/';
}

// mkpath also succeeds when the folder already exists, so only a real failure throws.
void makeFolder(const QString& folder) {
    if (!QDir().mkpath(folder)) {
        throw IoError("cannot create the folder " + QDir::toNativeSeparators(folder).toStdString());
    }
}

}  // namespace

Profiles::Profiles() : Profiles(AppFolders::documentsDir() + "/Vendaplex/Profiles/") {}

// clear() resets only name, directory, coordinates and map type; the other fields keep their
// initial values.
Profiles::Profiles(const QString& folder) : m_path(withTrailingSlash(folder)) {
    makeFolder(m_path);
    clear();
}

// An assigned file name is used as it is and skips checkTaskName. With folder "/p/", name "a"
// gives "/p/a.vpx" and the empty name gives "/p/DefaultProfile.vpx".
QString Profiles::fileName() const {
    if (!m_fileName.isEmpty()) {
        return m_fileName;
    }
    checkTaskName(m_name);
    return m_path + (m_name.isEmpty() ? QString(kDefaultName) : m_name) + kExtension;
}

// The match is case-sensitive, so "X.VPX" is not listed. completeBaseName strips only the last
// suffix: "a.b.vpx" lists as "a.b".
QStringList Profiles::getNames() const {
    QStringList names;
    const QFileInfoList files = QDir(m_path).entryInfoList({QString("*") + kExtension},
                                                           QDir::Files | QDir::CaseSensitive, QDir::NoSort);
    for (const QFileInfo& file : files) {
        names << file.completeBaseName();
    }
    return names;
}

// fileName() runs first, so a bad name throws TaskNameError before anything touches the disk.
void Profiles::save() const {
    const QString target = fileName();
    std::array<QString, kKeyCount> values;
    values[kBookmark] = m_bookmark;
    values[kMapTypeId] = QString::number(m_mapTypeIndex);
    values[kDirectory] = m_directory;
    values[kZooms] = zoomLevelArrayToStr(m_zoomLevels);
    values[kCoordinates] = m_coordinates;
    values[kTileBounds] = tileBoundsToStr(m_tileBounds);
    values[kTileSize] = QString::number(m_tileSize);
    values[kTileType] = QString::number(static_cast<int>(m_tileType));
    values[kNoLabel] = m_noLabel ? "1" : "0";
    values[kTiandituIndex] = QString::number(m_tiandituIndex);
    values[kTilePathStyleIndex] = QString::number(m_tilePathStyleIndex);
    QStringList lines;
    for (int key = 0; key < kKeyCount; ++key) {
        lines << QString(kKeyNames[key]) + '=' + values[key];
    }

    // An assigned file name may point outside m_path, so the target's own folder is created.
    makeFolder(QFileInfo(target).absolutePath());
    try {
        writeFileAtomically(target, encodeProfileLines(lines));
    } catch (const FileWriteError& error) {
        throw IoError("cannot write the task profile " + QDir::toNativeSeparators(target).toStdString() +
                      ": " + error.reason());
    }
}

void Profiles::load() {
    load(fileName());
}

// Text keys absent from the file become empty strings, and number keys take their fallback. An
// assigned file name is left as it is.
void Profiles::load(const QString& fileName) {
    if (!QFileInfo::exists(fileName)) {
        return;
    }
    const ProfileValues values(readLines(fileName));
    m_mapTypeIndex = values.number(kMapTypeId, 0);
    m_directory = values.text(kDirectory);
    m_coordinates = values.text(kCoordinates);
    m_zoomLevels = strToZoomLevelArray(values.text(kZooms));
    m_bookmark = values.text(kBookmark);
    m_name = QFileInfo(fileName).completeBaseName();
    m_tileBounds = strToTileBounds(values.text(kTileBounds));
    m_tileSize = values.number(kTileSize, kDefaultTileSize);
    // A stored 2 gives TMS; 3 or -1 gives Google.
    const int tileType = values.number(kTileType, 0);
    // An ordinal no scheme has would be an invalid enumerator; the default scheme is safer.
    m_tileType = tileType >= 0 && tileType <= static_cast<int>(TileType::TMS)
                     ? static_cast<TileType>(tileType)
                     : TileType::Google;
    m_noLabel = values.number(kNoLabel, 0) != 0;
    m_tiandituIndex = values.number(kTiandituIndex, 0);
    m_tilePathStyleIndex = values.number(kTilePathStyleIndex, 0);
}

// A missing file is no error; the profile is cleared either way.
void Profiles::deleteProfile() {
    const QString target = fileName();
    if (QFileInfo::exists(target) && !QFile::remove(target)) {
        throw IoError("cannot delete the task profile " + QDir::toNativeSeparators(target).toStdString());
    }
    clear();
}

void Profiles::clear() {
    m_name.clear();
    m_directory.clear();
    m_coordinates.clear();
    m_mapTypeIndex = 0;
}

// Fails when the file will not open, and again when readAll leaves an error, so a read broken
// halfway is not decoded.
QStringList Profiles::readLines(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        throw IoError("cannot read the task profile " + QDir::toNativeSeparators(fileName).toStdString() +
                      ": " + file.errorString().toStdString());
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        throw IoError("cannot read the task profile " + QDir::toNativeSeparators(fileName).toStdString() +
                      ": " + file.errorString().toStdString());
    }
    return decodeProfileLines(bytes);
}

}  // namespace korvane
