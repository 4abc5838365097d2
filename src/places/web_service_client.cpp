/*
 * Performs the HTTP requests of the web services through one lazily built HttpClient and keeps
 * JSON answers in a folder cache keyed by the MD5 of the URL. request fills the shared buffer
 * m_body. It turns refused addresses, transport failures and oversized, redirected, non-200 or
 * empty answers into WebServiceError, and a cancelled transfer into Cancelled. get returns that
 * buffer as text. fetchJsonObject tries the cache first, then requests, parses from the first "{"
 * to the last "}" and writes the raw body to the cache. GBK answers are re-encoded as UTF-8 before
 * parsing.
 */
#include "places/web_service_client.h"

#include <optional>
#include <string_view>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QStringDecoder>

#include "config/app_folders.h"
#include "config/settings.h"
#include "io/atomic_file_writer.h"
#include "places/place_errors.h"

namespace korvane {
namespace {

// Creates the folder, readable by the user alone: cached answers may reveal where the user
// looked and which keys were used. False when it cannot be made.
bool makePrivateFolder(const QString& folder) {
    if (!QDir().mkpath(folder)) {
        return false;
    }
    // Applied on every call, so a folder that already existed is narrowed too.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return true;
}

// The JSON object of an answer: the text from its first "{" to its last "}", parsed in place.
std::optional<QJsonObject> parseObject(const char* data, std::size_t size) {
    // Text around the object is ignored, so a wrapper such as "cb({...})" still parses as {...}.
    const std::string_view text(data, size);
    const std::size_t first = text.find('{');
    const std::size_t last = text.rfind('}');
    if (first == std::string_view::npos || last == std::string_view::npos || last < first) {
        return std::nullopt;
    }
    // fromRawData does not copy, so the slice reads the caller's buffer, which outlives it within
    // this function.
    const QByteArray slice = QByteArray::fromRawData(data + first, static_cast<qsizetype>(last - first + 1));
    const QJsonDocument document = QJsonDocument::fromJson(slice);
    if (!document.isObject()) {
        return std::nullopt;
    }
    return document.object();
}

std::optional<QJsonObject> parseAnswer(const char* data, std::size_t size, TextEncoding encoding) {
    if (encoding == TextEncoding::Utf8) {
        return parseObject(data, size);
    }
    // Non-UTF-8 answers are decoded and re-encoded as UTF-8, so parseObject works on one encoding
    // only.
    const QByteArray utf8 =
        decodeText(QByteArray::fromRawData(data, static_cast<qsizetype>(size)), encoding).toUtf8();
    return parseObject(utf8.constData(), static_cast<std::size_t>(utf8.size()));
}

// The start of an answer that is no JSON, printable and short, for the message that says so.
std::string answerStart(const std::string& body) {
    // Whitespace and control bytes between words collapse to one space and are dropped at both
    // ends. Bytes from 0x7F up show as '?', so "  <html>\n <body>" gives "<html> <body>". After 48
    // characters, an ellipsis ends the text.
    std::string start;
    bool blank = false;
    for (const char c : body) {
        if (start.size() >= 48) {
            start += "…";
            break;
        }
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= ' ') {
            blank = !start.empty();
            continue;
        }
        if (blank) {
            start += ' ';
            blank = false;
        }
        start += byte < 0x7F ? c : '?';
    }
    return start;
}

std::string megabytes(std::size_t bytes) {
    // Whole mebibytes by integer division: 5242880 gives "5 MB", and a limit under 1 MiB shows "0
    // MB".
    return std::to_string(bytes / (1024 * 1024)) + " MB";
}

}  // namespace

WebServiceClient::WebServiceClient(HttpClientOptions options, QString cacheFolder)
    : m_options(std::move(options)), m_cacheFolder(std::move(cacheFolder)) {}

WebServiceClient::~WebServiceClient() = default;

HttpClientOptions WebServiceClient::optionsFromSettings(const Settings& settings) {
    HttpClientOptions options;
    options.connectTimeout = std::chrono::seconds(settings.intValue("ConnectTimeout"));
    options.transferTimeout = std::chrono::seconds(settings.intValue("TransferTimeout"));
    options.acceptCompressed = true;
    const std::string host = settings.text("ProxyHost").toStdString();
    const std::string port = settings.text("ProxyPort").toStdString();
    // A proxy is set only with a non-zero type, a host and a port. User and password go with it
    // only once its URL could be built.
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
    // Hex MD5 of the full URL. The URL contains the key, so each key has its own entries.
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
    // Only files in the folder itself are removed. The first removal that fails throws, and files
    // removed before it stay removed.
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (!folder.remove(name)) {
            throw IoError("cannot remove " + folder.filePath(name).toStdString());
        }
        ++removed;
    }
    return removed;
}

HttpClient& WebServiceClient::http(std::size_t maxBodyBytes) {
    // Created on first use, and resetting the limit to 0 makes the configure step below run for
    // the requested limit.
    if (!m_http) {
        m_http = std::make_unique<HttpClient>();
        m_configuredLimit = 0;
    }
    // Reconfigured only when the body limit changes from one service to another.
    if (m_configuredLimit != maxBodyBytes) {
        HttpClientOptions options = m_options;
        options.maxBodyBytes = maxBodyBytes;
        m_http->configure(options);  // open connections stay open
        m_configuredLimit = maxBodyBytes;
    }
    return *m_http;
}

std::string WebServiceClient::get(WebService service, const std::string& url) {
    // Every request overwrites m_body, so the caller's text is a copy that later requests leave
    // untouched.
    request(service, url);
    return m_body;
}

void WebServiceClient::request(WebService service, const std::string& url) {
    const std::string title = ServiceHosts::serviceTitle(service).toStdString();
    const std::size_t limit = ServiceHosts::maxAnswerBytes(service);
    HttpResult result;
    try {
        result = http(limit).get(url, m_body, m_cancel);
    } catch (const HttpError& error) {
        throw WebServiceError(title, error.what());  // an address libcurl refuses
    }
    // Order matters. A cancelled transfer is reported as Cancelled before any size or status
    // check, and the status is only read once the server answered.
    if (result.cancelled) {
        throw Cancelled();
    }
    if (result.tooLarge) {
        throw WebServiceError(title, "回答超过 " + megabytes(limit) + " 的上限");
    }
    if (!result.answered) {
        throw WebServiceError(title, result.error);
    }
    if (result.redirectsExhausted) {
        throw WebServiceError(title, "重定向次数过多（" + result.error + "）");
    }
    if (result.status != 200) {
        throw WebServiceError(title, "HTTP " + std::to_string(result.status));
    }
    // A 200 with an empty body is a failure too, so callers never parse an empty text.
    if (m_body.empty()) {
        throw WebServiceError(title, "回答为空");
    }
}

QJsonObject WebServiceClient::fetchJsonObject(WebService service, const std::string& url,
                                              TextEncoding encoding) {
    const QString fileName = QDir(m_cacheFolder).filePath(cacheFileName(url));
    QFile cached(fileName);
    if (cached.open(QIODevice::ReadOnly)) {
        // A cached file larger than the service's answer limit is not read; it is removed and
        // fetched again.
        if (static_cast<std::size_t>(cached.size()) <= ServiceHosts::maxAnswerBytes(service)) {
            const QByteArray bytes = cached.readAll();
            if (auto object =
                    parseAnswer(bytes.constData(), static_cast<std::size_t>(bytes.size()), encoding)) {
                return std::move(*object);
            }
        }
        // An answer cached by an older version that this one does not read: ask again.
        cached.close();
        QFile::remove(fileName);
    }
    request(service, url);
    // Parsed from m_body with the same encoding rule as a cached file.
    std::optional<QJsonObject> object = parseAnswer(m_body.data(), m_body.size(), encoding);
    if (!object) {
        throw WebServiceError(ServiceHosts::serviceTitle(service).toStdString(),
                              "回答不是 JSON（“" + answerStart(m_body) + "”）");
    }
    // Only a body that parsed is written, and it is stored as raw bytes, so a later read parses it
    // the same way. A JSON answer carrying a failure status is cached like any other, and forget
    // drops such an entry.
    if (makePrivateFolder(m_cacheFolder)) {
        try {
            writeFileAtomically(fileName, std::string_view(m_body), FileSync::None);
        } catch (const Error&) {
            // A full disk or an unwritable folder costs the cache, not the answer.
        }
    }
    return std::move(*object);
}

void WebServiceClient::forget(const std::string& url) const {
    // Removing an entry that does not exist changes nothing.
    QFile::remove(QDir(m_cacheFolder).filePath(cacheFileName(url)));
}

QString decodeText(const QByteArray& bytes, TextEncoding encoding) {
    if (encoding == TextEncoding::Utf8) {
        return QString::fromUtf8(bytes);
    }
    // Every encoding other than UTF-8 is read as GBK.
    QStringDecoder decoder("GBK");
    if (!decoder.isValid()) {
        return QString::fromUtf8(bytes);  // a Qt without ICU: the names that matter are rarely GBK-only
    }
    return decoder.decode(bytes);
}

}  // namespace korvane
