#pragma once

// A minimal blocking HTTP GET for small documents (configuration replies). The download
// engine has its own client for tiles.

#include <chrono>
#include <cstddef>
#include <string>

#include "core/error.h"

namespace korvane {

// The request could not be completed: no connection, time-out, bad URL, reply too large.
class HttpError : public Error {
public:
    using Error::Error;
};

struct HttpReply {
    long status = 0;  // the HTTP status of the last reply after redirects
    std::string body;
};

struct HttpFetchOptions {
    std::chrono::seconds connectTimeout{15};
    std::chrono::seconds transferTimeout{30};  // the whole request, redirects included
    std::size_t maxBodyBytes = 1024 * 1024;
};

// GETs `url` (http or https only, on redirects too) and returns the status and body; any
// status counts as a reply. Blocks; safe to call from any thread.
// Throws HttpError on transport errors, time-outs and bodies above options.maxBodyBytes.
HttpReply httpGet(const std::string& url, const HttpFetchOptions& options = {});

}  // namespace korvane
