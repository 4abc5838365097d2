/*
 * Sends each service GET through a pool of HTTP clients. fetch borrows an idle client under the
 * mutex, runs the request without holding it, and puts the client back afterwards, so concurrent
 * fetches each use their own client while idle ones keep their connections for reuse. The result
 * flags are then mapped to one FetchFailure.
 */
#include "services/curl_transport.h"

namespace korvane {

CurlTransport::CurlTransport(HttpClientOptions options) : m_options(std::move(options)) {}

CurlTransport::~CurlTransport() = default;

ServiceResponse CurlTransport::fetch(const ServiceRequest& request) {
    const std::size_t limit = ServiceHosts::maxAnswerBytes(request.service);
    ServiceResponse response;
    Pooled pooled;
    {
        const std::lock_guard lock(m_mutex);
        if (!m_idle.empty()) {
            pooled = std::move(m_idle.back());
            m_idle.pop_back();
        }
    }
    HttpResult result;
    try {
        if (!pooled.client) {
            pooled.client = std::make_unique<HttpClient>();
        }
        // A new client has limit 0, so it is always configured on first use. A client last used
        // for a 32 MiB service and now asked for a 1 MiB one is reconfigured.
        if (pooled.limit != limit) {
            HttpClientOptions options = m_options;
            options.maxBodyBytes = limit;
            pooled.client->configure(options);  // open connections stay open
            pooled.limit = limit;
        }
        result = pooled.client->get(request.url, response.body, request.cancel);
    } catch (const HttpError& error) {
        // An address or an option libcurl refuses: no connection was tried.
        response.failure = FetchFailure::BadAddress;
        response.detail = error.what();
        response.body.clear();
        return response;
    }
    {
        const std::lock_guard lock(m_mutex);
        m_idle.push_back(std::move(pooled));
    }
    // Cancelled is checked before too large, and both before no answer.
    if (result.cancelled) {
        response.failure = FetchFailure::Cancelled;
    } else if (result.tooLarge) {
        response.failure = FetchFailure::TooLarge;
    } else if (!result.answered) {
        response.failure = FetchFailure::Network;
    } else {
        response.status = result.status;
        response.redirectsExhausted = result.redirectsExhausted;
    }
    response.detail = result.error;
    if (response.failure != FetchFailure::None) {
        response.body.clear();
    }
    return response;
}

}  // namespace korvane
