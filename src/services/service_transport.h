#pragma once

// The one request seam of the web services (POI search, geocoding, suggestions, outlines,
// routes and heights, the current place): a request goes in, a response comes out. The
// program asks through curl with a response cache in front (web_services.h); unit tests ask an
// in-memory stub (stub_transport.h).

#include <atomic>
#include <string>

#include "services/service_hosts.h"

namespace korvane {

// How a response's bytes are read: UTF-8, or GBK for the one service that answers in the
// Chinese Windows code page.
enum class TextEncoding { Utf8, Gbk };

struct ServiceRequest {
    WebService service = WebService::BaiduPlace;
    std::string url;
    // How the answer reads; the cache keeps only answers that read as a JSON object this way.
    TextEncoding encoding = TextEncoding::Utf8;
    // When it becomes true the request ends soon after, with FetchFailure::Cancelled.
    const std::atomic<bool>* cancel = nullptr;
};

// Why a request brought no HTTP answer.
enum class FetchFailure {
    None,        // an HTTP answer arrived (any status)
    Network,     // no connection, a name that does not resolve, a time-out, a connection cut
    BadAddress,  // the address cannot be asked (refused before any connection)
    TooLarge,    // the answer was longer than the service's limit and was not read
    Cancelled,   // the request's cancel flag ended it
};

struct ServiceResponse {
    int status = 0;  // the HTTP status after redirects, when an answer arrived
    std::string body;
    FetchFailure failure = FetchFailure::None;
    std::string detail;               // the transport's description of a failure
    bool redirectsExhausted = false;  // answered with the last 3xx when redirects ran out
    bool fromCache = false;           // the answer was kept from an earlier request
};

// Thread-safe: one object serves every thread of the program.
class ServiceTransport {
public:
    virtual ~ServiceTransport() = default;

    // Asks `request.url` of `request.service`. Never throws for a failed request: the failure
    // is in the response.
    virtual ServiceResponse fetch(const ServiceRequest& request) = 0;
    // Drops a kept answer to `url`, so the next request asks the service again.
    virtual void forget(const std::string& url) { (void)url; }
};

}  // namespace korvane
