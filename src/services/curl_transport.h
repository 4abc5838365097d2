#pragma once

// The web services asked over the network: GET through the configured proxy with the
// settings' time-outs and the service's answer limit, on the program's one HTTP client.

#include <memory>
#include <mutex>
#include <vector>

#include "io/http_client.h"
#include "services/service_transport.h"

namespace korvane {

class CurlTransport : public ServiceTransport {
public:
    // Requests use `options` (proxy, time-outs, user agent); the answer limit is the service's.
    explicit CurlTransport(HttpClientOptions options);
    ~CurlTransport() override;

    // Any number of threads may fetch at once: each request borrows an HTTP client of its own,
    // and a client given back keeps its connections open for the next request.
    ServiceResponse fetch(const ServiceRequest& request) override;

private:
    struct Pooled {
        std::unique_ptr<HttpClient> client;
        std::size_t limit = 0;  // the answer limit it is configured with; 0 before the first
    };

    HttpClientOptions m_options;
    std::mutex m_mutex;
    std::vector<Pooled> m_idle;
};

}  // namespace korvane
