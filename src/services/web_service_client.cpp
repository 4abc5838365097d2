/*
 * Turns the transport's fetch result into either a usable answer or an exception that names the
 * service. request() hands the URL, the encoding and the cancel flag to the shared transport, then
 * checks in order the transport's failure kind, an exhausted redirect chain, a status other than
 * 200 and an empty body. get() keeps only the body of what passes; fetchJsonObject() also reads it
 * as a JSON object and throws when it is none.
 */
#include "services/web_service_client.h"

namespace korvane {
namespace {

// Integer division truncates: a limit of 5,767,168 bytes (5.5 MiB) shows as "5 MB".
std::string megabytes(std::size_t bytes) {
    return std::to_string(bytes / (1024 * 1024)) + " MB";
}

}  // namespace

WebServiceClient::WebServiceClient(std::shared_ptr<ServiceTransport> transport)
    : m_transport(std::move(transport)) {}

std::string WebServiceClient::get(WebService service, const std::string& url) {
    return request(service, url, TextEncoding::Utf8).body;
}

ServiceResponse WebServiceClient::request(WebService service, const std::string& url, TextEncoding encoding) {
    const std::string title = ServiceHosts::serviceTitle(service).toStdString();
    // The cancel flag pointer travels with each request, so a flag set with setCancelFlag after
    // construction still reaches the transport; it is null when never set.
    ServiceResponse response = m_transport->fetch({service, url, encoding, m_cancel});
    // Transport failures are handled first, so a cancelled or failed fetch never reaches the
    // redirect, status and body checks below.
    switch (response.failure) {
        case FetchFailure::None:
            break;
        case FetchFailure::Cancelled:
            throw Cancelled();
        case FetchFailure::TooLarge:
            throw WebServiceError(title,
                                  "回答超过 " + megabytes(ServiceHosts::maxAnswerBytes(service)) + " 的上限",
                                  WebServiceFailure::TooLarge);
        case FetchFailure::BadAddress:
            throw WebServiceError(title, response.detail, WebServiceFailure::BadAddress);
        case FetchFailure::Network:
            throw WebServiceError(title, response.detail, WebServiceFailure::Network);
    }
    // Redirect exhaustion is tested before the status, so it is reported with the transport's
    // detail rather than as a bare HTTP code.
    if (response.redirectsExhausted) {
        throw WebServiceError(title, "重定向次数过多（" + response.detail + "）", WebServiceFailure::Status);
    }
    if (response.status != 200) {
        throw WebServiceError(title, "HTTP " + std::to_string(response.status), WebServiceFailure::Status);
    }
    if (response.body.empty()) {
        throw WebServiceError(title, "回答为空", WebServiceFailure::Empty);
    }
    return response;
}

QJsonObject WebServiceClient::fetchJsonObject(WebService service, const std::string& url,
                                              TextEncoding encoding) {
    const ServiceResponse response = request(service, url, encoding);
    // When reading fails, the error quotes the start of the body (answerStart), so the user sees
    // what came back in place of JSON.
    std::optional<QJsonObject> object = readJsonObject(response.body.data(), response.body.size(), encoding);
    if (!object) {
        throw WebServiceError(ServiceHosts::serviceTitle(service).toStdString(),
                              "回答不是 JSON（“" + answerStart(response.body) + "”）",
                              WebServiceFailure::NotJson);
    }
    return std::move(*object);
}

}  // namespace korvane
