#pragma once

// Owners of libcurl handles. Only the HTTP client's implementation includes this header, so
// curl's own header stays out of the rest of the program.

#include <curl/curl.h>

#include <memory>

namespace korvane {

struct CurlEasyCleanup {
    void operator()(CURL* curl) const noexcept { curl_easy_cleanup(curl); }
};

// One easy handle: its connections and DNS cache live as long as it does.
using CurlEasyHandle = std::unique_ptr<CURL, CurlEasyCleanup>;

// Initialises libcurl once per process and creates a handle. Throws HttpError when libcurl
// cannot create one.
CurlEasyHandle makeCurlEasyHandle();

}  // namespace korvane
