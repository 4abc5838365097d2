#include "places/web_service_client.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QStringDecoder>

#include "config/app_folders.h"
#include "config/settings.h"
#include "io/atomic_file_writer.h"

namespace korvane {
namespace {

// A place service that does not answer within these is treated as down: the next service of
// a lookup is tried, or the page counts as failed.
constexpr std::chrono::seconds kConnectTimeout{10};
constexpr std::chrono::seconds kTransferTimeout{30};
constexpr std::size_t kMaxResponseBytes = 8 * 1024 * 1024;

// Creates the folder, readable by the user alone: cached answers may reveal where the user
// looked and which keys were used. False when it cannot be made.
bool makePrivateFolder(const QString& folder) {
    if (!QDir().mkpath(folder)) {
        return false;
    }
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return true;
}

}  // namespace

WebServiceClient::WebServiceClient(HttpClientOptions options, QString cacheFolder)
    : m_options(std::move(options)), m_cacheFolder(std::move(cacheFolder)) {}

WebServiceClient::~WebServiceClient() = default;

HttpClientOptions WebServiceClient::optionsFromSettings(const Settings& settings) {
    HttpClientOptions options;
    options.connectTimeout = kConnectTimeout;
    options.transferTimeout = kTransferTimeout;
    options.maxBodyBytes = kMaxResponseBytes;
    options.acceptCompressed = true;
    const std::string host = settings.text("ProxyHost").toStdString();
    const std::string port = settings.text("ProxyPort").toStdString();
    if (settings.intValue("ProxyType") != 0 && !host.empty() && !port.empty()) {
        try {
            options.proxyUrl = httpProxyUrl(host, port);
        } catch (const ConversionError&) {
            // A bad port is reported where the user sets it; these requests then go direct,
            // as the tile downloads' check of the same setting lets them.
            return options;
        }
        options.proxyUser = settings.text("ProxyUser").toStdString();
        options.proxyPassword = settings.text("ProxyPass").toStdString();
    }
    return options;
}

QString WebServiceClient::defaultCacheFolder() {
    return QDir(AppFolders::dataDir()).filePath("cache/web");
}

QString WebServiceClient::cacheFileName(const std::string& url) {
    const QByteArray digest =
        QCryptographicHash::hash(QByteArray::fromStdString(url), QCryptographicHash::Md5).toHex();
    return QString::fromLatin1(digest);
}

int WebServiceClient::clearCache(const QString& cacheFolder) {
    QDir folder(cacheFolder);
    if (!folder.exists()) {
        return 0;
    }
    int removed = 0;
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (!folder.remove(name)) {
            throw IoError("cannot remove " + folder.filePath(name).toStdString());
        }
        ++removed;
    }
    return removed;
}

HttpClient& WebServiceClient::http() {
    if (!m_http) {
        m_http = std::make_unique<HttpClient>();
        m_http->configure(m_options);
    }
    return *m_http;
}

bool WebServiceClient::httpGetToStream(const std::string& url, std::string& body) {
    try {
        const HttpResult result = http().get(url, body, m_cancel);
        return result.answered && !result.redirectsExhausted && result.status == 200;
    } catch (const std::exception&) {
        body.clear();
        return false;
    }
}

QByteArray WebServiceClient::fetchCachedBytes(const std::string& url) {
    const QString fileName = QDir(m_cacheFolder).filePath(cacheFileName(url));
    QFile cached(fileName);
    if (cached.open(QIODevice::ReadOnly)) {
        return cached.readAll();
    }
    if (!httpGetToStream(url, m_body)) {
        return {};
    }
    QByteArray bytes = QByteArray::fromStdString(m_body);
    if (makePrivateFolder(m_cacheFolder)) {
        try {
            writeFileAtomically(fileName, bytes, FileSync::None);
        } catch (const Error&) {
            // A full disk or an unwritable folder costs the cache, not the answer.
        }
    }
    return bytes;
}

QString WebServiceClient::fetchCachedText(const std::string& url, TextEncoding encoding) {
    return decodeText(fetchCachedBytes(url), encoding);
}

QString decodeText(const QByteArray& bytes, TextEncoding encoding) {
    if (encoding == TextEncoding::Utf8) {
        return QString::fromUtf8(bytes);
    }
    QStringDecoder decoder("GBK");
    if (!decoder.isValid()) {
        return QString::fromUtf8(bytes);  // a Qt without ICU: the names that matter are rarely GBK-only
    }
    return decoder.decode(bytes);
}

}  // namespace korvane
