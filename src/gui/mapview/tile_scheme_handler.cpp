/*
 * Serves tile images from a local root folder to the map page through a custom URL scheme.
 * registerScheme declares the scheme's syntax and flags, and setRootFolder sets the folder under a
 * mutex. requestStarted maps each GET on the tile host to a file through resolve. It answers with
 * denied, not found, or the file plus a MIME type taken from its extension.
 */
#include "gui/mapview/tile_scheme_handler.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QStringList>
#include <QUrl>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

namespace korvane {
namespace {

const QStringList kImageExtensions = {".png", ".jpg", ".jpeg", ".gif", ".bmp", ".webp", ".tif"};

bool isInside(const QString& root, const QString& path) {
    // The root plus a slash must prefix the path, so /tiles2/a.png is not inside /tiles.
    return path.startsWith(root.endsWith('/') ? root : root + '/');
}

}  // namespace

TileSchemeHandler::TileSchemeHandler(QObject* parent) : QWebEngineUrlSchemeHandler(parent) {}

void TileSchemeHandler::registerScheme() {
    QWebEngineUrlScheme scheme(kTileScheme);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    // Local: only local pages (the map page is a file) may load these tiles, never web content.
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::LocalScheme |
                    QWebEngineUrlScheme::CorsEnabled);
    QWebEngineUrlScheme::registerScheme(scheme);
}

void TileSchemeHandler::setRootFolder(const QString& folder) {
    QMutexLocker lock(&m_mutex);
    m_root = folder;
}

QString TileSchemeHandler::rootFolder() const {
    QMutexLocker lock(&m_mutex);
    return m_root;
}

QString TileSchemeHandler::resolve(const QString& requestPath, bool* denied) const {
    *denied = false;
    const QString rootPath = rootFolder();
    if (rootPath.isEmpty())
        return {};
    // A root folder that does not exist canonicalises to empty, which gives not found rather than
    // denied.
    const QString root = QFileInfo(rootPath).canonicalFilePath();
    if (root.isEmpty())
        return {};

    const QStringList parts = requestPath.split('/', Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        // Any dot or backslash segment is denied outright rather than normalised.
        if (part == ".." || part == "." || part.contains('\\')) {
            *denied = true;
            return {};
        }
    }
    if (parts.isEmpty()) {
        *denied = true;
        return {};
    }
    const QString relative = parts.join('/');
    // For example, a request for /12/345/678.png under root /data gives /data/12/345/678.png as
    // the first candidate.
    const QString direct = QDir::cleanPath(root + '/' + relative);
    if (!isInside(root, direct)) {
        *denied = true;
        return {};
    }

    QStringList candidates{direct};
    const QFileInfo info(direct);
    // The next candidates are the same name with each image extension in list order, so a .jpg
    // tile can answer a .png request.
    const QString base = info.path() + '/' + info.completeBaseName();
    for (const QString& ext : kImageExtensions)
        candidates << base + ext;
    // zoom/row/column layout: swap the last two levels.
    if (parts.size() >= 3) {
        // For 12/345/678.png, the swapped candidates are <root>/12/678/345 with each extension.
        const QString column = parts[parts.size() - 2];
        const QString rowFile = QFileInfo(parts.last()).completeBaseName();
        const QString prefix = root + '/' + parts.mid(0, parts.size() - 2).join('/');
        for (const QString& ext : kImageExtensions)
            candidates << prefix + '/' + rowFile + '/' + column + ext;
    }
    for (const QString& candidate : candidates) {
        const QFileInfo found(candidate);
        if (!found.isFile())
            continue;
        // A symbolic link inside the folder must not lead out of it.
        if (!isInside(root, found.canonicalFilePath())) {
            *denied = true;
            return {};
        }
        // The first existing file wins, and its canonical path is returned.
        return found.canonicalFilePath();
    }
    return {};
}

void TileSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
    const QUrl url = job->requestUrl();
    // Anything but a GET on the tile host is denied before the path is looked at.
    if (job->requestMethod() != "GET" || url.host() != QLatin1String(kTileSchemeHost)) {
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
        return;
    }
    bool denied = false;
    // The path is fully decoded first, so encoded dots or backslashes reach the segment checks as
    // plain characters.
    const QString file = resolve(url.path(QUrl::FullyDecoded), &denied);
    if (denied) {
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
        return;
    }
    if (file.isEmpty()) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    // Parented to the job, so the file is closed and freed along with it.
    auto* device = new QFile(file, job);
    if (!device->open(QIODevice::ReadOnly)) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    // The MIME type comes from the extension alone, so the file's contents are not read for it.
    static const QMimeDatabase mimeTypes;
    job->reply(mimeTypes.mimeTypeForFile(file, QMimeDatabase::MatchExtension).name().toUtf8(), device);
}

}  // namespace korvane
