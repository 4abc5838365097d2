#pragma once

// Many requests at once on one thread, over libcurl's multi interface: the requests share one
// pool of connections that stay open between requests, so a few hundred transfers a second
// need neither a thread each nor a new connection each.

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "io/http_client.h"

namespace korvane {

class CurlRequest;

// One request slot of an HttpMulti, with the options of an HttpClient, reused for request
// after request. Not thread-safe: it belongs to the thread that drives its HttpMulti.
class HttpTransfer {
public:
    // Throws HttpError when libcurl cannot create a handle.
    HttpTransfer();
    ~HttpTransfer();
    HttpTransfer(const HttpTransfer&) = delete;
    HttpTransfer& operator=(const HttpTransfer&) = delete;

    // Applies the options to every later request. Only while no request runs. Throws HttpError
    // when libcurl refuses an option. Time-outs of 0 or less use the defaults.
    void configure(const HttpClientOptions& options);

    // What the owner wants back with the finished request.
    void setContext(void* context) { m_context = context; }
    void* context() const { return m_context; }

private:
    friend class HttpMulti;
    std::unique_ptr<CurlRequest> m_request;
    void* m_context = nullptr;
    bool m_running = false;
};

// Drives HttpTransfers on the calling thread. Only wake() may be called from another thread.
// Destroy the transfers' requests (cancel()) or the HttpMulti before the transfers.
class HttpMulti {
public:
    using Finished = std::function<void(HttpTransfer& transfer, const HttpResult& result)>;

    // Throws HttpError when libcurl cannot create a multi handle.
    HttpMulti();
    ~HttpMulti();
    HttpMulti(const HttpMulti&) = delete;
    HttpMulti& operator=(const HttpMulti&) = delete;

    // Starts a GET of `url` into `body` (cleared; it must live until the request ends). Throws
    // HttpError when libcurl refuses the address.
    void start(HttpTransfer& transfer, const std::string& url, std::string& body);
    // Abandons the transfer's request, if one runs; it is not reported.
    void cancel(HttpTransfer& transfer);
    // Moves every request on as far as it goes without waiting and calls `finished` for each
    // request that ended (the transfer is free again when it is called, and may be started
    // anew from it). Returns the number of requests still running.
    int perform(const Finished& finished);
    // Waits for network activity, for libcurl's next time-out, for wake() or for `timeout`,
    // whichever comes first.
    void wait(std::chrono::milliseconds timeout);
    // Any thread: ends the current or next wait() at once.
    void wake();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace korvane
