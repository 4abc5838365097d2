/*
 * Builds outputs under hidden temporary names in their target's folder and gives them their final
 * name by rename. temporaryOutputName makes names of the form that isTemporaryOutputName and the
 * two stray removers recognise, so a later run clears what a killed one left. publishOutput
 * optionally syncs the bytes, renames, then syncs the folder. describeWriteFailure turns a
 * library's failure into the text that is reported.
 */
#include "export/output_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStorageInfo>

#include "core/error.h"
#include "io/file_descriptor.h"

namespace korvane {
namespace {

// Flushes a file or a folder entry to the disk; false with errno set.
bool syncPath(const QByteArray& path, int flags) {
    // O_CLOEXEC keeps the descriptor from passing to child processes started while it is open.
    const FileDescriptor file(::open(path.constData(), flags | O_CLOEXEC));
    return file.valid() && file.sync();
}

}  // namespace

QString resolvedOutputName(const QString& fileName) {
    const QFileInfo info(fileName);
    // Following the link places the temporary beside the real file, so the rename replaces the
    // target and leaves the link in place.
    return info.isSymLink() ? info.symLinkTarget() : fileName;
}

QString temporaryOutputName(const QString& fileName) {
    // Seeded once per thread, so threads naming temporaries at the same moment draw from separate
    // generators.
    thread_local std::mt19937_64 random{std::random_device{}()};
    const QFileInfo target(resolvedOutputName(fileName));
    char suffix[24];
    // Keeps 48 bits, which print as exactly 12 zero-padded hex digits, for example "map.tif"
    // becomes ".map.tif.<12 hex>.part".
    std::snprintf(suffix, sizeof suffix, ".%012llx.part",
                  static_cast<unsigned long long>(random() & 0xffffffffffffULL));
    return target.path() + "/." + target.fileName() + QString::fromLatin1(suffix);
}

bool isTemporaryOutputName(const QString& name) {
    // The leading dot and ".+" require a non-empty name, and the optional suffix also catches the
    // SQLite side files of a temporary database.
    static const QRegularExpression pattern(R"(^\..+\.[0-9a-f]{12}\.part(-journal|-wal|-shm)?$)");
    return pattern.match(name).hasMatch();
}

void removeStrayTemporaries(const QString& folder) {
    const QDir dir(folder);
    // Hidden is needed because every temporary name starts with a dot; folders are left to
    // removeStrayTemporaryFolders.
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (isTemporaryOutputName(name)) {
            QFile::remove(dir.filePath(name));
        }
    }
}

void removeStrayTemporaryFolders(const QString& folder) {
    const QFileInfo target(folder);
    const QDir parent(target.path());
    // The escape makes dots in the folder name match only themselves, and NoSymLinks keeps a link
    // with a matching name from having its target emptied.
    const QRegularExpression pattern("^\\." + QRegularExpression::escape(target.fileName()) +
                                     R"(\.[0-9a-f]{12}\.part$)");
    for (const QString& name :
         parent.entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks)) {
        if (pattern.match(name).hasMatch()) {
            QDir(parent.filePath(name)).removeRecursively();
        }
    }
}

std::string describeWriteFailure(const QString& fileName, int error, const std::string& message) {
    if (isNoRoomError(error)) {
        return writeFailureText("cannot write", fileName, error);
    }
    // Less than 1 MiB free is reported as ENOSPC whatever errno said, since the library's errno
    // may not reflect the real cause; a negative or invalid reading skips this test.
    constexpr qint64 kNearlyFull = qint64{1} << 20;
    const QStorageInfo storage(QFileInfo(fileName).absolutePath());
    if (storage.isValid() && storage.bytesAvailable() >= 0 && storage.bytesAvailable() < kNearlyFull) {
        return writeFailureText("cannot write", fileName, ENOSPC);
    }
    return "cannot write " + fileName.toStdString() + (message.empty() ? std::string() : ": " + message);
}

void publishOutput(const QString& temporary, const QString& fileName, FileSync sync) {
    const QByteArray from = QFile::encodeName(temporary);
    const QByteArray to = QFile::encodeName(resolvedOutputName(fileName));
    const auto fail = [&](int error) {
        ::unlink(from.constData());
        throw IoError(writeFailureText("cannot write", fileName, error));
    };
    // Syncing before the rename means the final name never points to bytes that have not yet
    // reached the disk.
    if (sync == FileSync::OnCommit && !syncPath(from, O_RDONLY)) {
        fail(errno);
    }
    // The temporary lies in the target's own folder, so this is a single rename within one file
    // system.
    if (::rename(from.constData(), to.constData()) != 0) {
        fail(errno);
    }
    // Without syncing, the folder is left alone. Otherwise the folder sync's result is ignored, so
    // a failure there does not fail a file that is already published.
    if (sync == FileSync::None) {
        return;
    }
    // The new name itself reaches the disk with its folder.
    syncPath(QFile::encodeName(QFileInfo(QFile::decodeName(to)).path()), O_RDONLY | O_DIRECTORY);
}

}  // namespace korvane
