#pragma once

// What the POI and marker KMZ files share: the frame of the KML text and the way the file is
// made (a work folder next to the target holding doc.kml and files/, zipped into the target).

#include <vector>

#include <QByteArray>
#include <QString>

namespace korvane::kmz {

// `text` as KML character data: inside CDATA, with a "]]>" in the text split over two CDATA
// sections so that it cannot end the section early.
QString cdata(const QString& text);
// `text` with &, <, > and " as XML entities (attribute values and plain elements).
QString escaped(const QString& text);

// The KML text around the given style and placemark blocks, lines joined by CR LF.
QString document(const QStringList& blocks);

// An icon to put into the archive under files/<name>.
struct IconFile {
    QString name;
    QString sourcePath;  // skipped when the file does not exist
};

// Writes `kml` (UTF-8 with a byte-order mark) as doc.kml and the icons that exist under files/
// into a work folder next to `target` named after the target's name up to its first "." (a
// unique variant of it when a folder of that name exists, which is never touched), zips the
// folder into `target` and removes it, also when something fails. Icons whose name is not a
// plain file name are skipped. Throws IoError naming the file.
void write(const QString& target, const QString& kml, const std::vector<IconFile>& icons);

// The work folder write() would use for `target` now.
QString workFolderFor(const QString& target);

}  // namespace korvane::kmz
