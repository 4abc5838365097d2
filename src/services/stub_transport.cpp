/*
 * Answers requests from an ordered list of rules under one mutex. fetch records each request, then
 * returns a copy of the first matching rule's response, or a network failure when none matches.
 */
#include "services/stub_transport.h"

namespace korvane {

void StubTransport::answer(const std::string& urlPart, ServiceResponse response) {
    answerWhen(
        [urlPart](const ServiceRequest& request) { return request.url.find(urlPart) != std::string::npos; },
        std::move(response));
}

void StubTransport::answerWhen(Predicate matches, ServiceResponse response) {
    const std::lock_guard lock(m_mutex);
    m_rules.push_back({std::move(matches), std::move(response)});
}

ServiceResponse StubTransport::reply(std::string body, int status) {
    ServiceResponse response;
    response.status = status;
    response.body = std::move(body);
    return response;
}

ServiceResponse StubTransport::failed(FetchFailure failure, std::string detail) {
    ServiceResponse response;
    response.failure = failure;
    response.detail = std::move(detail);
    return response;
}

ServiceResponse StubTransport::fetch(const ServiceRequest& request) {
    const std::lock_guard lock(m_mutex);
    ServiceRequest recorded = request;
    // The cancel flag points into the caller's state, which need not outlive the call, so the
    // record keeps no pointer to it.
    recorded.cancel = nullptr;
    m_requests.push_back(std::move(recorded));
    // Earlier rules win, so a broad URL part added first shadows narrower ones added later.
    // Predicates run with the mutex held.
    for (const Rule& rule : m_rules) {
        if (rule.matches(request)) {
            return rule.response;
        }
    }
    return failed(FetchFailure::Network, "Could not connect to server (no stub answer)");
}

std::vector<ServiceRequest> StubTransport::requests() const {
    const std::lock_guard lock(m_mutex);
    return m_requests;
}

}  // namespace korvane
