#pragma once

// The web services answered from memory, for unit tests: each request is answered by the
// first rule that matches it (a part of its URL, or a test of the whole request) and recorded.
// A request no rule matches fails as a network failure, as a service that cannot be reached.

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "services/service_transport.h"

namespace korvane {

class StubTransport : public ServiceTransport {
public:
    using Predicate = std::function<bool(const ServiceRequest&)>;

    // Answers requests whose URL contains `urlPart` with `response`.
    void answer(const std::string& urlPart, ServiceResponse response);
    // Answers requests that `matches` with `response`.
    void answerWhen(Predicate matches, ServiceResponse response);

    // An HTTP answer with `status` and `body`.
    static ServiceResponse reply(std::string body, int status = 200);
    // No answer: `failure` with curl's kind of description.
    static ServiceResponse failed(FetchFailure failure, std::string detail);

    ServiceResponse fetch(const ServiceRequest& request) override;

    // Every request so far, in order (their cancel flags cleared).
    std::vector<ServiceRequest> requests() const;

private:
    struct Rule {
        Predicate matches;
        ServiceResponse response;
    };
    mutable std::mutex m_mutex;
    std::vector<Rule> m_rules;
    std::vector<ServiceRequest> m_requests;
};

}  // namespace korvane
