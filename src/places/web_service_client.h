#pragma once

// The one client of the web services (POI search, geocoding, suggestions, outlines, routes):
// GET through the configured proxy with the settings' time-outs, an answer limit per service,
// and a response cache on disk that never expires, one file per URL named by the MD5 of the
// URL. A repeated lookup of the same URL costs no request. Every failure is an exception that
// names the service: a dead or stalled service never reads as "nothing found".

#include <atomic>
#include <memory>
#include <string>

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include "io/http_client.h"
#include "places/service_hosts.h"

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

    // The proxy and the time-outs (ConnectTimeout, TransferTimeout) of the settings, as tile
    // downloads use them.
    static HttpClientOptions optionsFromSettings(const Settings& settings);
    // <data folder>/cache/web.
    static QString defaultCacheFolder();
    // The lower-case hexadecimal MD5 of the URL's UTF-8 bytes, no extension.
    static QString cacheFileName(const std::string& url);
    // Removes every cached response; the folder itself stays. Returns the number of files
    // removed. Throws IoError naming a file that could not be removed.
    static int clearCache(const QString& cacheFolder = defaultCacheFolder());

    // A request in progress ends soon after `cancel` becomes true (the fetch then throws
    // Cancelled).
    void setCancelFlag(const std::atomic<bool>* cancel) { m_cancel = cancel; }

    // GETs `url` of `service` without the cache and returns the body of an HTTP 200 answer.
    // Throws WebServiceError naming the service for a transport failure (no connection, a
    // time-out), another status, an empty answer or one longer than the service's limit;
    // Cancelled when the cancel flag ended the request.
    std::string get(WebService service, const std::string& url);

    // The JSON object `service` answers to `url`: the text from its first "{" to its last "}",
    // read with `encoding`. From the cache when a readable answer is cached there (an unreadable
    // cached file is removed and the answer fetched again); else fetched as get() does, and
    // cached only when it reads as a JSON object. Throws WebServiceError as get() does and for
    // an answer that is no JSON object; Cancelled as get() does. A cache file that cannot be
    // written costs the cache, not the answer.
    QJsonObject fetchJsonObject(WebService service, const std::string& url,
                                TextEncoding encoding = TextEncoding::Utf8);

    // Removes the cached answer to `url`, if any.
    void forget(const std::string& url) const;

    const QString& cacheFolder() const { return m_cacheFolder; }

private:
    HttpClient& http(std::size_t maxBodyBytes);
    // get() into m_body.
    void request(WebService service, const std::string& url);

    HttpClientOptions m_options;
    QString m_cacheFolder;
    std::unique_ptr<HttpClient> m_http;  // made on first use, on the thread that uses it
    std::size_t m_configuredLimit = 0;
    const std::atomic<bool>* m_cancel = nullptr;
    std::string m_body;
};

// The bytes read as UTF-8 or as GBK.
QString decodeText(const QByteArray& bytes, TextEncoding encoding);

}  // namespace korvane
