/*
 * Builds a KMZ archive by laying out doc.kml and a files/ folder of icons in a work folder beside
 * the target, then zipping that folder into the target. workFolderFor picks the folder path from
 * the target's name. WorkFolder creates that folder, or a unique variant of it, and removes it
 * recursively in its destructor, so the folder is gone whether write() returns or throws. Icons
 * are copied after doc.kml is written, and zipping comes last.
 */
#include "places/kmz_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "core/error.h"
#include "io/atomic_file_writer.h"
#include "io/zip_folder.h"

namespace korvane::kmz {
namespace {

std::string native(const QString& path) {
    return QDir::toNativeSeparators(path).toStdString();
}

// Refuses names that would leave files/ once joined: empty, ".", "..", or anything holding a
// separator of either platform.
bool plainFileName(const QString& name) {
    return !name.isEmpty() && name != "." && name != ".." && !name.contains('/') && !name.contains('\\');
}

// Removes the work folder when the export ends, whatever happened.
class WorkFolder {
public:
    explicit WorkFolder(const QString& target) {
        const QString preferred = workFolderFor(target);
        const QFileInfo info(preferred);
        // mkdir fails when the name is taken, so a folder of the user's is never adopted.
        if (QDir(info.absolutePath()).mkdir(info.fileName())) {
            m_path = preferred;
        } else {
            // QTemporaryDir fills the XXXXXX with random characters. Auto-removal is turned off
            // because the destructor removes the folder in both branches alike.
            m_unique = std::make_unique<QTemporaryDir>(preferred + "-XXXXXX");
            if (!m_unique->isValid()) {
                throw IoError("cannot create a folder next to " + native(target) + ": " +
                              m_unique->errorString().toStdString());
            }
            m_unique->setAutoRemove(false);
            m_path = m_unique->path();
        }
    }
    ~WorkFolder() { QDir(m_path).removeRecursively(); }
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;

    const QString& path() const { return m_path; }

private:
    QString m_path;
    std::unique_ptr<QTemporaryDir> m_unique;
};

}  // namespace

QString workFolderFor(const QString& target) {
    const QFileInfo info(target);
    const QString name = info.fileName();
    // Example: "route.v2.kmz" gives the stem "route", so the folder is <target dir>/route.
    const qsizetype dot = name.indexOf('.');
    QString stem = dot < 0 ? name : name.left(dot);
    if (stem.isEmpty()) {
        stem = "kmz";  // a name that starts with a dot would give the target's own folder
    }
    return info.absoluteDir().filePath(stem);
}

void write(const QString& target, const QByteArray& kml, const std::vector<IconFile>& icons) {
    const WorkFolder folder(target);
    writeFileAtomically(QDir(folder.path()).filePath("doc.kml"), kml, FileSync::None);
    const QDir files(QDir(folder.path()).filePath("files"));
    for (const IconFile& icon : icons) {
        // A name already under files/ is skipped, so a repeated icon name is copied only from its
        // first entry.
        if (!plainFileName(icon.name) || !QFileInfo(icon.sourcePath).isFile() || files.exists(icon.name)) {
            continue;
        }
        QDir().mkpath(files.path());
        if (!QFile::copy(icon.sourcePath, files.filePath(icon.name))) {
            throw IoError("cannot copy " + native(icon.sourcePath) + " to " + native(files.path()));
        }
    }
    zipFolder(folder.path(), target);
}

}  // namespace korvane::kmz
