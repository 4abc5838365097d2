#pragma once

// What the place features ask of the web services (POI search, geocoding, suggestions,
// outlines, routes), on the request seam: the body of an HTTP 200 answer, or the JSON object
// it holds. Every failure is an exception that names the service: a dead or stalled service
// never reads as "nothing found".

#include <atomic>
#include <memory>
#include <string>

#include <QJsonObject>

#include "services/service_answer.h"
#include "services/service_errors.h"
#include "services/service_transport.h"

namespace korvane {

// Cheap to make; one per worker, so each has its own cancel flag. The transport is shared.
class WebServiceClient {
public:
    explicit WebServiceClient(std::shared_ptr<ServiceTransport> transport);

    // A request in progress ends soon after `cancel` becomes true (the fetch then throws
    // Cancelled).
    void setCancelFlag(const std::atomic<bool>* cancel) { m_cancel = cancel; }

    // GETs `url` of `service` (from the cache only where the service's policy keeps answers)
    // and returns the body of an HTTP 200 answer. Throws WebServiceError naming the service for
    // a transport failure (no connection, a time-out: WebServiceFailure::Network), another
    // status, an empty answer or one longer than the service's limit; Cancelled when the cancel
    // flag ended the request.
    std::string get(WebService service, const std::string& url);

    // The JSON object `service` answers to `url`: the text from its first "{" to its last "}",
    // read with `encoding`. Throws WebServiceError as get() does and for an answer that is no
    // JSON object; Cancelled as get() does.
    QJsonObject fetchJsonObject(WebService service, const std::string& url,
                                TextEncoding encoding = TextEncoding::Utf8);

    // Drops the kept answer to `url`, if any.
    void forget(const std::string& url) const { m_transport->forget(url); }

private:
    ServiceResponse request(WebService service, const std::string& url, TextEncoding encoding);

    std::shared_ptr<ServiceTransport> m_transport;
    const std::atomic<bool>* m_cancel = nullptr;
};

}  // namespace korvane
