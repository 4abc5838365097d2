#pragma once

// The one client of the place web services (POI search, geocoding, suggestions): GET through
// the configured proxy with time-outs, and a response cache on disk that never expires, one
// file per URL named by the MD5 of the URL. A repeated lookup of the same URL costs no request.

#include <atomic>
#include <memory>
#include <string>

#include <QByteArray>
#include <QString>

#include "io/http_client.h"

namespace korvane {

class Settings;

// How a response's bytes are read: UTF-8, or GBK for the one service that answers in the
// Chinese Windows code page.
enum class TextEncoding { Utf8, Gbk };

// Not thread-safe: one client per thread (each owns one HTTP connection). The cache folder may
// be shared by any number of clients and processes: every file is written under a temporary
// name and renamed, so a reader never meets half a response.
class WebServiceClient {
public:
    // Requests use `options` (proxy, time-outs, user agent); responses are cached in `cacheFolder`.
    explicit WebServiceClient(HttpClientOptions options = {}, QString cacheFolder = defaultCacheFolder());
    ~WebServiceClient();
    WebServiceClient(const WebServiceClient&) = delete;
    WebServiceClient& operator=(const WebServiceClient&) = delete;

    // The proxy of the settings (as tile downloads use it) and the place services' time-outs.
    static HttpClientOptions optionsFromSettings(const Settings& settings);
    // <data folder>/cache/web.
    static QString defaultCacheFolder();
    // The lower-case hexadecimal MD5 of the URL's UTF-8 bytes, no extension.
    static QString cacheFileName(const std::string& url);
    // Removes every cached response; the folder itself stays. Returns the number of files
    // removed. Throws IoError naming a file that could not be removed.
    static int clearCache(const QString& cacheFolder = defaultCacheFolder());

    // A request in progress ends soon after `cancel` becomes true (the fetch then fails).
    void setCancelFlag(const std::atomic<bool>* cancel) { m_cancel = cancel; }

    // GETs `url` into `body`; true only for an answer with HTTP status 200. Never throws: a
    // transport failure, a refused address or any other status gives false.
    bool httpGetToStream(const std::string& url, std::string& body);

    // The response to `url` from the cache, or fetched and then cached when the answer was
    // HTTP 200. Empty when nothing could be fetched. A cache file that cannot be written is
    // not an error: the answer is returned all the same. Never throws.
    QByteArray fetchCachedBytes(const std::string& url);
    // fetchCachedBytes decoded with `encoding`; an empty text means nothing was fetched.
    QString fetchCachedText(const std::string& url, TextEncoding encoding);

    const QString& cacheFolder() const { return m_cacheFolder; }

private:
    HttpClient& http();

    HttpClientOptions m_options;
    QString m_cacheFolder;
    std::unique_ptr<HttpClient> m_http;  // made on first use, on the thread that uses it
    const std::atomic<bool>* m_cancel = nullptr;
    std::string m_body;
};

// The bytes read as UTF-8 or as GBK.
QString decodeText(const QByteArray& bytes, TextEncoding encoding);

}  // namespace korvane
