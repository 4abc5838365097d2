#pragma once

// How the POI and marker KMZ files are made: a work folder next to the target holding doc.kml
// and files/, zipped into the target. The KML document itself comes from io/kml_writer.

#include <vector>

#include <QByteArray>
#include <QString>

namespace korvane::kmz {

// An icon to put into the archive under files/<name>.
struct IconFile {
    QString name;
    QString sourcePath;  // skipped when the file does not exist
};

// Writes the document `kml` (as KmlWriter::finish gives it) as doc.kml and the icons that exist under files/
// into a work folder next to `target` named after the target's name up to its first "." (a
// unique variant of it when a folder of that name exists, which is never touched), zips the
// folder into `target` and removes it, also when something fails. Icons whose name is not a
// plain file name are skipped. Throws IoError naming the file.
void write(const QString& target, const QByteArray& kml, const std::vector<IconFile>& icons);

// The work folder write() would use for `target` now.
QString workFolderFor(const QString& target);

}  // namespace korvane::kmz
