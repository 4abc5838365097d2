#pragma once

// Zip archives (Deflate) of a folder's files, as KMZ files are made, and the one entry a KMZ
// reader needs from an archive.

#include <QByteArray>
#include <QString>

#include "core/error.h"

namespace korvane {

// Writes every file below `folder` into the zip archive `target`, compressed with Deflate,
// under paths relative to the folder with "/" separators (UTF-8 names); the folder's own files
// come first, so a "doc.kml" at the top is the archive's first entry. The archive is built under
// a temporary name in the target's folder and renamed when complete. Throws IoError naming the
// file that could not be read or written.
void zipFolder(const QString& folder, const QString& target);

// The bytes of the first entry of the zip archive `archive` whose name ends with `suffix`
// (letter case ignored), as KMZ readers take the first ".kml" entry as the document. Throws
// IoError naming the archive when it cannot be read, holds no such entry, or the entry is
// larger than `maxBytes` once unpacked.
QByteArray readFirstZipEntry(const QString& archive, const QString& suffix, qint64 maxBytes);

}  // namespace korvane
