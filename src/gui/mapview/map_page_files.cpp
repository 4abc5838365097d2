/*
 * Unpacks the map page from the :/mappage resources into a private folder and builds the paths
 * inside it. Page files get MD5-derived names from fixed keys, so the same key always yields the
 * same file name. Assets keep their resource-relative paths under mapfiles/. initMaps wipes the
 * old copy and rewrites everything, and deleteMapApiFile removes the page files and optionally the
 * assets.
 */
#include "gui/mapview/map_page_files.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>

#include "core/error.h"
#include "io/atomic_file_writer.h"

namespace korvane {
namespace {

constexpr char kResourceRoot[] = ":/mappage";

// Reads the whole source, creates the target's parent folders and writes the target atomically. If
// any of these fails, including an IoError from the writer, the result is false rather than an
// exception.
bool copyFile(const QString& from, const QString& to) {
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        return false;
    if (!QDir().mkpath(QFileInfo(to).path()))
        return false;
    try {
        writeFileAtomically(to, source.readAll());
    } catch (const IoError&) {
        return false;
    }
    return true;
}

bool makePrivateFolder(const QString& path) {
    if (!QDir().mkpath(path))
        return false;
    // Grants owner read, write and search only; failing to set these counts as failure to make the
    // folder.
    return QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

}  // namespace

QString pageFileName(const QString& key) {
    return QString::fromLatin1(QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Md5).toHex()) +
           ".html";
}

MapPageFiles::MapPageFiles(QString folder) : m_folder(std::move(folder)) {}

QString MapPageFiles::googlePageFile() const {
    return QDir(m_folder).filePath(pageFileName("GoogleMapHtml"));
}
QString MapPageFiles::baiduPageFile() const {
    return QDir(m_folder).filePath(pageFileName("BaiduMapHtml"));
}
QString MapPageFiles::elevationPageFile() const {
    return QDir(m_folder).filePath(pageFileName("ElevationMapHtml"));
}
QString MapPageFiles::mapApiFolder() const {
    return QDir(m_folder).filePath("mapfiles") + '/';
}
QString MapPageFiles::iconFolder() const {
    return mapApiFolder() + "icons/";
}
QString MapPageFiles::settingsScript(bool baidu) const {
    return mapApiFolder() + (baidu ? "js/bmap_settings.js" : "js/gmap_settings.js");
}
QString MapPageFiles::styleSheet() const {
    return mapApiFolder() + "css/defaultstyle.css";
}

bool MapPageFiles::initMaps() {
    if (!makePrivateFolder(m_folder))
        return false;
    // The previous asset folder is removed first, so files dropped from the resources do not
    // linger.
    deleteMapApiFile(true);
    const QString assets = QString(kResourceRoot) + "/mapfiles";
    QDirIterator it(assets, QDir::Files, QDirIterator::Subdirectories);
    bool ok = true;
    while (it.hasNext()) {
        const QString resource = it.next();
        // The copy sits before && so one failed file does not stop the rest. For example,
        // ":/mappage/mapfiles/js/a.js" with the asset prefix and its slash cut becomes
        // mapfiles/js/a.js.
        ok = copyFile(resource, mapApiFolder() + resource.mid(assets.size() + 1)) && ok;
    }
    // The page's side of the web channel comes with Qt.
    ok = copyFile(":/qtwebchannel/qwebchannel.js", mapApiFolder() + "js/qwebchannel.js") && ok;
    ok = copyFile(QString(kResourceRoot) + "/gmaps.html", googlePageFile()) && ok;
    ok = copyFile(QString(kResourceRoot) + "/bmaps.html", baiduPageFile()) && ok;
    ok = copyFile(QString(kResourceRoot) + "/elevation.html", elevationPageFile()) && ok;
    return ok;
}

void MapPageFiles::deleteMapApiFile(bool deleteAll) {
    QFile::remove(googlePageFile());
    QFile::remove(baiduPageFile());
    QFile::remove(elevationPageFile());
    if (deleteAll)
        QDir(mapApiFolder()).removeRecursively();
}

}  // namespace korvane
