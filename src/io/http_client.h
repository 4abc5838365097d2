#pragma once

// The program's one HTTP client over libcurl. Tile workers keep one client each, configured
// once per download and reused for every request, so connections to a tile server stay open
// between tiles; configuration fetches use httpGet(), a client of their own for one request.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

#include "core/error.h"

namespace korvane {

// The browser identification every request carries (the map page's browser uses it too).
inline constexpr const char* kUserAgent =
    "Mozilla/5.0 (Windows NT 6.1; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/41.0.2272.118 Safari/537.36";

// The request could not be made or completed: libcurl refused an option, no connection,
// time-out, a bad address, a reply too large.
class HttpError : public Error {
public:
    using Error::Error;
};

struct HttpClientOptions {
    std::string userAgent = kUserAgent;
    // "http://host:port" (see httpProxyUrl), or empty for a direct connection.
    std::string proxyUrl;
    std::string proxyUser;      // sent only when not empty
    std::string proxyPassword;  // sent only when not empty; never logged
    // With an empty proxyUrl: whether http_proxy and its kin from the environment apply. Tile
    // downloads ignore them (the user's proxy setting decides); configuration fetches honour them.
    bool environmentProxy = false;
    std::chrono::seconds connectTimeout{15};
    std::chrono::seconds transferTimeout{60};  // the whole request, redirects included
    std::size_t maxBodyBytes = 16 * 1024 * 1024;
    long maxRedirects = 5;
    bool acceptCompressed = false;  // asks for gzip/deflate answers and decodes them
};

struct HttpResult {
    // An HTTP answer arrived. False for transport errors (name resolution, connection,
    // time-out, a connection closed mid-answer, a body above the limit) and cancellation.
    bool answered = false;
    int status = 0;                   // the final status after redirects, when answered
    bool cancelled = false;           // the caller's cancel flag ended the request
    bool redirectsExhausted = false;  // answered with the last 3xx when redirects ran out
    bool tooLarge = false;            // the body was longer than the options' maxBodyBytes
    std::string error;                // curl's description of a transport error
};

// Not thread-safe: one client per thread. Only http and https are reached, on redirects too
// (addresses come from user-editable templates and settings). Redirects are followed up to
// the options' limit; when they run out, the last 3xx status counts as the answer.
class HttpClient {
public:
    // Throws HttpError when libcurl cannot create a handle.
    HttpClient();
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Applies the options to every later request; open connections are kept. Throws
    // HttpError when libcurl refuses an option. Time-outs of 0 or less use the defaults.
    void configure(const HttpClientOptions& options);

    // GETs `url`, replacing `body` with the answer's body (its capacity is reused). When
    // `cancel` becomes true the request ends within about a second. Throws HttpError only when
    // libcurl refuses the address as an option; every other failure is in the result.
    HttpResult get(const std::string& url, std::string& body, const std::atomic<bool>* cancel = nullptr);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// "http://host:port" for a proxy setting, with an IPv6 host in brackets. Throws
// ConversionError for a port that is not a number from 1 to 65535.
std::string httpProxyUrl(const std::string& host, const std::string& port);

struct HttpReply {
    long status = 0;  // the HTTP status of the last reply after redirects
    std::string body;
};

// The options of a small document fetch (configuration replies): environment proxies, 30 s,
// at most 1 MiB, up to 10 redirects, compressed answers accepted.
HttpClientOptions documentFetchOptions();

// GETs `url` once with a client of its own and returns the status and body; any status
// counts as a reply. Blocks; safe to call from any thread.
// Throws HttpError on transport errors, time-outs, too many redirects and bodies above
// options.maxBodyBytes.
HttpReply httpGet(const std::string& url, const HttpClientOptions& options = documentFetchOptions());

}  // namespace korvane
