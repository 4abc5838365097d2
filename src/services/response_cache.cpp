/*
 * Puts a file cache in front of another transport. fetch consults the per-service policy and
 * serves a kept file when it is fresh, within the size limit and still reads as a JSON object.
 * Otherwise it asks the next transport and writes a qualifying answer back under the URL's digest
 * name. Files are replaced whole through writeFileAtomically, and the folder is created on demand
 * with owner-only permissions.
 */
#include "services/response_cache.h"

#include <string_view>

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "config/app_folders.h"
#include "io/atomic_file_writer.h"
#include "services/service_answer.h"

namespace korvane {
namespace {

// Creates the folder, readable by the user alone: kept answers may reveal where the user
// looked and which keys were used. False when it cannot be made.
bool makePrivateFolder(const QString& folder) {
    if (!QDir().mkpath(folder)) {
        return false;
    }
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return true;
}

bool readsAsJsonObject(const char* data, std::size_t size, TextEncoding encoding) {
    return readJsonObject(data, size, encoding).has_value();
}

}  // namespace

ResponseCache::ResponseCache(std::shared_ptr<ServiceTransport> next, QString folder, Policies policies)
    : m_next(std::move(next)), m_folder(std::move(folder)), m_policies(std::move(policies)) {}

QString ResponseCache::defaultFolder() {
    return QDir(AppFolders::dataDir()).filePath("cache/web");
}

QString ResponseCache::fileName(const std::string& url) {
    const QByteArray digest =
        QCryptographicHash::hash(QByteArray::fromStdString(url), QCryptographicHash::Md5).toHex();
    return QString::fromLatin1(digest);
}

// Only files are listed, hidden and system ones included, so subfolders stay. The first file that
// cannot be removed throws, after the earlier ones are already gone.
int ResponseCache::clear(const QString& folder) {
    QDir dir(folder);
    if (!dir.exists()) {
        return 0;
    }
    int removed = 0;
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (!dir.remove(name)) {
            throw IoError("cannot remove " + dir.filePath(name).toStdString());
        }
        ++removed;
    }
    return removed;
}

ServiceResponse ResponseCache::fetch(const ServiceRequest& request) {
    const CachePolicy policy = m_policies(request.service);
    if (!policy.cached) {
        return m_next->fetch(request);
    }
    const QString path = QDir(m_folder).filePath(fileName(request.url));
    QFile cached(path);
    if (cached.open(QIODevice::ReadOnly)) {
        // A lifetime of 0 or less never expires. Otherwise age is the seconds since the file was
        // last written, so with a lifetime of 3600 a file written 4000 seconds ago is stale.
        const bool fresh =
            policy.lifetime.count() <= 0 ||
            QFileInfo(cached).lastModified().secsTo(QDateTime::currentDateTime()) < policy.lifetime.count();
        // A file larger than the service's current answer limit is not read and is treated like a
        // stale one.
        if (fresh &&
            static_cast<std::size_t>(cached.size()) <= ServiceHosts::maxAnswerBytes(request.service)) {
            const QByteArray bytes = cached.readAll();
            if (readsAsJsonObject(bytes.constData(), static_cast<std::size_t>(bytes.size()),
                                  request.encoding)) {
                ServiceResponse response;
                response.status = 200;
                response.body = bytes.toStdString();
                response.fromCache = true;
                return response;
            }
        }
        // Expired, or kept by an older version that this one does not read: ask again.
        cached.close();
        QFile::remove(path);
    }
    ServiceResponse response = m_next->fetch(request);
    // Only a 200 answer with no failure, no exhausted redirects and a JSON object body is kept. An
    // empty body has no braces and so fails the last test.
    if (response.failure != FetchFailure::None || response.status != 200 || response.redirectsExhausted ||
        !readsAsJsonObject(response.body.data(), response.body.size(), request.encoding)) {
        return response;
    }
    if (makePrivateFolder(m_folder)) {
        try {
            writeFileAtomically(path, std::string_view(response.body), FileSync::None);
        } catch (const Error&) {
            // A full disk or an unwritable folder costs the cache, not the answer.
        }
    }
    return response;
}

void ResponseCache::forget(const std::string& url) {
    QFile::remove(QDir(m_folder).filePath(fileName(url)));
}

}  // namespace korvane
