#pragma once

// How the outputs that are not written through the atomic file writer (GDAL rasters, tile
// databases) still never show half a file under their name: they are built under a hidden
// temporary name in their own folder, with the atomic writer's pattern
// ".<name>.<12 hex digits>.part", and take their name in one rename once complete. Whatever a
// killed run left under that pattern is recognised and removed by the next run in the folder.

#include <QString>

#include "io/atomic_file_writer.h"

namespace korvane {

// A new temporary name for `fileName` in the folder of the file it stands for (a symbolic link
// is followed, as the atomic writer does). Nothing is created.
QString temporaryOutputName(const QString& fileName);

// The file `fileName` really names: the target of a symbolic link, else itself.
QString resolvedOutputName(const QString& fileName);

// Whether a file name (without folder) has the pattern of a temporary output or of the atomic
// writer, also with an SQLite journal suffix ("-journal", "-wal", "-shm").
bool isTemporaryOutputName(const QString& name);

// Removes from `folder` every file whose name is a temporary output's: the leftovers of runs
// killed while writing there. Files that cannot be removed are left. Never throws.
void removeStrayTemporaries(const QString& folder);

// Removes the temporary folders that stood for `folder` (siblings named like its temporary
// output names, see temporaryOutputName) with all they hold: what a run killed while building
// that folder left. Never throws.
void removeStrayTemporaryFolders(const QString& folder);

// What a failed write of `fileName` through a library that keeps the system's reason to itself
// (GDAL) says. `error` is errno right after the failure and `message` the library's text. A
// full disk or a file too large (by `error`, or by the file system holding less than a mebibyte
// free) gets writeFailureText's clear words; anything else "cannot write <file>: <message>".
std::string describeWriteFailure(const QString& fileName, int error, const std::string& message);

// Gives `temporary` the name `fileName` in one rename, replacing an older file of that name;
// with FileSync::OnCommit its bytes reach the disk first. Throws IoError naming `fileName` with
// the system's reason; the temporary file is then removed.
void publishOutput(const QString& temporary, const QString& fileName, FileSync sync = FileSync::OnCommit);

}  // namespace korvane
