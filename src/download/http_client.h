#pragma once

// The tile HTTP client of one download worker: one libcurl handle, configured once per
// download and reused for every request, so connections to a tile server stay open
// between tiles.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

namespace korvane {

struct HttpClientOptions {
    std::string userAgent;
    // "http://host:port", or empty for a direct connection (proxies named by environment
    // variables are ignored as well).
    std::string proxyUrl;
    std::string proxyUser;      // sent only when not empty
    std::string proxyPassword;  // sent only when not empty; never logged
    std::chrono::seconds connectTimeout{15};
    std::chrono::seconds transferTimeout{60};  // the whole request, redirects included
    std::size_t maxBodyBytes = 16 * 1024 * 1024;
};

struct HttpResult {
    // An HTTP answer arrived. False for transport errors (name resolution, connection,
    // time-out, a connection closed mid-answer, a body above the limit) and cancellation.
    bool answered = false;
    int status = 0;          // the final status after redirects, when answered
    bool cancelled = false;  // the caller's cancel flag ended the request
    std::string error;       // curl's description of a transport error
};

// Not thread-safe: one client per thread. Redirects are followed (at most 5); when they
// run out, the last 3xx status counts as the answer.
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
    // `cancel` becomes true the request ends within about a second.
    HttpResult get(const std::string& url, std::string& body, const std::atomic<bool>* cancel = nullptr);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace korvane
