#pragma once

// Owners of libcurl handles and the request state shared by the blocking client and the
// multi driver. Only the HTTP client's implementation includes this header, so curl's own
// header stays out of the rest of the program.

#include <curl/curl.h>

#include <atomic>
#include <cstddef>
#include <memory>
#include <string>

#include "io/http_client.h"

namespace korvane {

struct CurlEasyCleanup {
    void operator()(CURL* curl) const noexcept { curl_easy_cleanup(curl); }
};

// One easy handle: its connections and DNS cache live as long as it does, unless it runs in a
// multi handle, whose pool then holds them.
using CurlEasyHandle = std::unique_ptr<CURL, CurlEasyCleanup>;

struct CurlMultiCleanup {
    void operator()(CURLM* multi) const noexcept { curl_multi_cleanup(multi); }
};

using CurlMultiHandle = std::unique_ptr<CURLM, CurlMultiCleanup>;

// Initialises libcurl once per process and creates a handle. Throws HttpError when libcurl
// cannot create one.
CurlEasyHandle makeCurlEasyHandle();

// One easy handle with the client's options and the answer of the request in progress.
class CurlRequest {
public:
    // Throws HttpError when libcurl cannot create a handle.
    CurlRequest();

    // Applies `options` to every later request, keeping the handle's connections. With
    // `cancellable` curl asks the request's cancel flag about once a second (blocking use);
    // a request in a multi handle is cancelled by removing it instead. Throws HttpError when
    // libcurl refuses an option.
    void configure(const HttpClientOptions& options, bool cancellable);
    // Makes the handle ready to GET `url` into `body` (cleared). Throws HttpError when libcurl
    // refuses the address.
    void prepare(const std::string& url, std::string& body, const std::atomic<bool>* cancel);
    // The outcome of the request that ended with `code`; forgets the body and cancel flag.
    HttpResult finish(CURLcode code);

    CURL* handle() const { return m_curl.get(); }

    // Where curl's callbacks put the answer of the request in progress.
    struct Answer {
        std::string* body = nullptr;
        std::size_t limit = 0;
        bool overflow = false;
        const std::atomic<bool>* cancel = nullptr;
    };

private:
    template <typename Value>
    void set(CURLoption option, Value value);

    CurlEasyHandle m_curl;
    Answer m_answer;
    char m_errorText[CURL_ERROR_SIZE] = {};
};

}  // namespace korvane
