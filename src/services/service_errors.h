#pragma once

#include <string>

#include "core/error.h"

namespace korvane {

// Why a web service gave no usable answer.
enum class WebServiceFailure {
    Network,     // no connection, a name that does not resolve, a time-out, a connection cut
    BadAddress,  // the request's address cannot be asked at all
    Status,      // an HTTP status other than 200, or redirects that ran out
    TooLarge,    // an answer longer than the service's limit
    Empty,       // an empty answer
    NotJson,     // an answer that is no JSON object
};

// A web service could not be asked or gave no usable answer: no connection, a time-out, an
// HTTP status other than 200, an answer that is empty, too large or no JSON. The message names
// the service and the reason ("百度地点检索连接失败：…"); it never holds the request's address,
// which carries the user's key. A dead or stalled service is never "nothing found".
class WebServiceError : public Error {
public:
    WebServiceError(const std::string& service, const std::string& reason,
                    WebServiceFailure failure = WebServiceFailure::Network)
        : Error(service + "连接失败：" + reason, ErrorKind::Network), m_reason(reason), m_failure(failure) {}
    const std::string& reason() const { return m_reason; }
    WebServiceFailure failure() const { return m_failure; }

private:
    std::string m_reason;
    WebServiceFailure m_failure;
};

}  // namespace korvane
