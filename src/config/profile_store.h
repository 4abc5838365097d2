#pragma once

// The task profile files: one small file per task in the profiles folder, named after the
// task. The file format is the one of profile_text.h.

#include <QString>
#include <QStringList>

#include "config/task_profile.h"

namespace korvane {

// Not thread-safe: one owner uses it on one thread.
class ProfileStore {
public:
    static constexpr const char* kExtension = ".vpx";
    static constexpr const char* kDefaultName = "DefaultProfile";
    // Larger files are refused unread.
    static constexpr qint64 kMaxFileBytes = qint64{64} * 1024 * 1024;

    // Uses <documents>/Vendaplex/Profiles/ and creates it. Throws IoError when it cannot.
    ProfileStore();
    // Uses `folder` (created when missing); tests and tools. Throws IoError.
    explicit ProfileStore(const QString& folder);

    // The profiles folder, ending in "/".
    const QString& folder() const { return m_path; }

    // folder + name + ".vpx", an empty name standing for "DefaultProfile". Throws
    // TaskNameError when the name would leave the folder (see checkTaskName).
    QString fileName(const QString& name) const;

    // Names (file names without ".vpx") of the profile files in the folder, sub-folders not
    // searched, in the order the file system lists them.
    QStringList names() const;

    // Writes `profile` to fileName(profile.name()), replacing the file atomically. Throws
    // TaskNameError for an unsafe name, IoError when the file cannot be written.
    void save(const TaskProfile& profile) const;
    // Writes `profile` to `fileName`, replacing the file atomically. Throws IoError.
    static void save(const TaskProfile& profile, const QString& fileName);
    // Reads a profile file. Keys missing from the file read as their defaults; the name is the
    // file's name without extension. Throws IoError when the file cannot be read (a missing
    // file included), BadInputError naming the file and the field when a coordinate of the
    // area is not a number, or when the file is larger than kMaxFileBytes.
    static TaskProfile load(const QString& fileName);
    // Deletes the profile file of `name` if it exists (never the task's tiles). Throws
    // TaskNameError, or IoError when the file cannot be removed.
    void remove(const QString& name) const;

    // The restored "Key=Value" lines of a profile file, in file order. Throws IoError when
    // the file cannot be read (a missing file included), BadInputError when it is larger than
    // kMaxFileBytes.
    static QStringList readLines(const QString& fileName);

private:
    QString m_path;
};

}  // namespace korvane
