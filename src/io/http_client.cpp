/*
 * Implements the blocking HTTP client on one libcurl easy handle held by CurlRequest, a class
 * HttpMulti also uses. A request runs in this order: configure resets the handle and applies the
 * options, prepare points the callbacks at the caller's body and cancel flag, curl_easy_perform
 * runs the transfer, and finish turns the CURLcode into an HttpResult. The write and progress
 * callbacks receive the address of m_answer, so a CurlRequest must stay at the same address while
 * configured. The file also builds proxy addresses, the options for document fetches, and the
 * one-shot httpGet.
 */
#include "io/http_client.h"

#include <charconv>
#include <mutex>

#include "io/curl_handle.h"

namespace korvane {
namespace {

constexpr std::chrono::seconds kDefaultConnectTimeout{15};
constexpr std::chrono::seconds kDefaultTransferTimeout{60};

std::size_t collect(char* data, std::size_t size, std::size_t count, void* user) {
    auto* answer = static_cast<CurlRequest::Answer*>(user);
    const std::size_t bytes = size * count;
    // Example: with a 1,048,576-byte limit, a body already holding 1,048,000 bytes and a
    // 1,000-byte chunk would reach 1,049,000, so the chunk is refused and overflow is recorded.
    if (answer->body->size() + bytes > answer->limit) {
        answer->overflow = true;
        return 0;  // curl ends the request with CURLE_WRITE_ERROR
    }
    answer->body->append(data, bytes);
    return bytes;
}

int checkCancel(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto* answer = static_cast<const CurlRequest::Answer*>(user);
    // A nonzero return makes curl end the request with CURLE_ABORTED_BY_CALLBACK, which finish
    // reports as cancelled.
    return answer->cancel != nullptr && answer->cancel->load(std::memory_order_relaxed) ? 1 : 0;
}

long seconds(std::chrono::seconds value, std::chrono::seconds fallback) {
    // A time-out of zero or less falls back to the default, so a connect time-out of 0 becomes 15
    // seconds.
    return static_cast<long>((value.count() > 0 ? value : fallback).count());
}

}  // namespace

CurlEasyHandle makeCurlEasyHandle() {
    static std::once_flag once;
    // call_once ensures global initialisation happens exactly once, even when several threads
    // create their first handles at the same time.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    CurlEasyHandle handle(curl_easy_init());
    if (!handle) {
        throw HttpError("HTTP client setup failed");
    }
    return handle;
}

CurlRequest::CurlRequest() : m_curl(makeCurlEasyHandle()) {}

template <typename Value>
void CurlRequest::set(CURLoption option, Value value) {
    const CURLcode rc = curl_easy_setopt(m_curl.get(), option, value);
    if (rc != CURLE_OK) {
        throw HttpError(std::string("HTTP client setup failed: ") + curl_easy_strerror(rc));
    }
}

void CurlRequest::configure(const HttpClientOptions& options, bool cancellable) {
    // Drops every earlier option but keeps the open connections and the DNS cache.
    curl_easy_reset(m_curl.get());
    m_answer.limit = options.maxBodyBytes;
    // Addresses come from user-editable templates and settings: they must not reach local
    // files or other protocols, not even by a redirect.
    set(CURLOPT_PROTOCOLS_STR, "http,https");
    set(CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    set(CURLOPT_FOLLOWLOCATION, 1L);
    set(CURLOPT_MAXREDIRS, options.maxRedirects);
    set(CURLOPT_USERAGENT, options.userAgent.c_str());
    if (options.acceptCompressed) {
        set(CURLOPT_ACCEPT_ENCODING, "");  // every encoding this libcurl decodes
    }
    set(CURLOPT_NOSIGNAL, 1L);  // time-outs without SIGALRM: many requests run at once
    set(CURLOPT_CONNECTTIMEOUT, seconds(options.connectTimeout, kDefaultConnectTimeout));
    set(CURLOPT_TIMEOUT, seconds(options.transferTimeout, kDefaultTransferTimeout));
    // There are three cases. With a proxy URL, that proxy is set. With no URL and environmentProxy
    // false, an empty proxy is set. With no URL and environmentProxy true, no proxy option is set,
    // so curl reads the environment.
    if (!options.proxyUrl.empty() || !options.environmentProxy) {
        // An empty proxy also keeps curl from taking one from http_proxy and its kin.
        set(CURLOPT_PROXY, options.proxyUrl.c_str());
    }
    if (!options.proxyUrl.empty()) {
        // The chosen proxy serves every host; no_proxy from the environment does not apply.
        set(CURLOPT_NOPROXY, "");
        if (!options.proxyUser.empty()) {
            set(CURLOPT_PROXYUSERNAME, options.proxyUser.c_str());
        }
        if (!options.proxyPassword.empty()) {
            set(CURLOPT_PROXYPASSWORD, options.proxyPassword.c_str());
        }
    }
    // An answer that announces its length is refused before its body is read.
    set(CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.maxBodyBytes));
    set(CURLOPT_WRITEFUNCTION, &collect);
    set(CURLOPT_WRITEDATA, &m_answer);
    if (cancellable) {
        set(CURLOPT_XFERINFOFUNCTION, &checkCancel);
        set(CURLOPT_XFERINFODATA, &m_answer);
        set(CURLOPT_NOPROGRESS, 0L);
    }
    set(CURLOPT_ERRORBUFFER, m_errorText);
}

void CurlRequest::prepare(const std::string& url, std::string& body, const std::atomic<bool>* cancel) {
    body.clear();
    m_answer.body = &body;
    m_answer.overflow = false;
    m_answer.cancel = cancel;
    m_errorText[0] = '\0';
    set(CURLOPT_URL, url.c_str());
}

HttpResult CurlRequest::finish(CURLcode code) {
    HttpResult result;
    // Running out of redirects still counts as answered, with the status of the last 3xx reply.
    if (code == CURLE_OK || code == CURLE_TOO_MANY_REDIRECTS) {
        long status = 0;
        curl_easy_getinfo(m_curl.get(), CURLINFO_RESPONSE_CODE, &status);
        result.answered = true;
        result.status = static_cast<int>(status);
        if (code == CURLE_TOO_MANY_REDIRECTS) {
            result.redirectsExhausted = true;
            result.error = m_errorText[0] != '\0' ? m_errorText : curl_easy_strerror(code);
        }
    } else if (code == CURLE_ABORTED_BY_CALLBACK) {
        result.cancelled = true;
    } else if (m_answer.overflow || code == CURLE_FILESIZE_EXCEEDED) {
        result.tooLarge = true;
        result.error = "answer larger than " + std::to_string(m_answer.limit) + " bytes";
    } else {
        result.error = m_errorText[0] != '\0' ? m_errorText : curl_easy_strerror(code);
    }
    // Dropping the pointers means no later callback writes into a body or reads a flag the caller
    // may have freed.
    m_answer.body = nullptr;
    m_answer.cancel = nullptr;
    return result;
}

struct HttpClient::Impl {
    CurlRequest request;
};

HttpClient::HttpClient() : m_impl(std::make_unique<Impl>()) {
    // Default options are applied so get() works even if configure() is never called.
    configure(HttpClientOptions{});
}

HttpClient::~HttpClient() = default;

void HttpClient::configure(const HttpClientOptions& options) {
    // true, because a blocking request can only be cancelled through the progress callback.
    m_impl->request.configure(options, true);
}

HttpResult HttpClient::get(const std::string& url, std::string& body, const std::atomic<bool>* cancel) {
    CurlRequest& request = m_impl->request;
    request.prepare(url, body, cancel);
    return request.finish(curl_easy_perform(request.handle()));
}

std::string httpProxyUrl(const std::string& host, const std::string& port) {
    int number = 0;
    const char* end = port.data() + port.size();
    const auto [ptr, ec] = std::from_chars(port.data(), end, number);
    // ptr != end rejects trailing text such as "80x", and an empty port fails the parse. Example:
    // "8080" is accepted, while "0" and "65536" are rejected.
    if (ec != std::errc() || ptr != end || number < 1 || number > 65535) {
        throw ConversionError("the proxy port \"" + port + "\" is not a number from 1 to 65535");
    }
    const bool ipv6 = host.find(':') != std::string::npos && host.front() != '[';
    return "http://" + (ipv6 ? "[" + host + "]" : host) + ":" + std::to_string(number);
}

HttpClientOptions documentFetchOptions() {
    HttpClientOptions options;
    options.environmentProxy = true;
    options.transferTimeout = std::chrono::seconds(30);
    options.maxBodyBytes = 1024 * 1024;
    options.maxRedirects = 10;
    options.acceptCompressed = true;
    return options;
}

HttpReply httpGet(const std::string& url, const HttpClientOptions& options) {
    HttpClient client;
    client.configure(options);
    HttpReply reply;
    const HttpResult result = client.get(url, reply.body);
    // Any HTTP status, 404 included, is returned as a reply; only a missing answer or exhausted
    // redirects throw.
    if (!result.answered || result.redirectsExhausted) {
        throw HttpError(result.error);
    }
    reply.status = result.status;
    return reply;
}

}  // namespace korvane
