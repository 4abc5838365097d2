#include "io/http_client.h"

#include <charconv>
#include <mutex>

#include "io/curl_handle.h"

namespace korvane {
namespace {

constexpr std::chrono::seconds kDefaultConnectTimeout{15};
constexpr std::chrono::seconds kDefaultTransferTimeout{60};

// Where curl's callbacks put the answer of the request in progress.
struct Transfer {
    std::string* body = nullptr;
    std::size_t limit = 0;
    bool overflow = false;
    const std::atomic<bool>* cancel = nullptr;
};

std::size_t collect(char* data, std::size_t size, std::size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const std::size_t bytes = size * count;
    if (transfer->body->size() + bytes > transfer->limit) {
        transfer->overflow = true;
        return 0;  // curl ends the request with CURLE_WRITE_ERROR
    }
    transfer->body->append(data, bytes);
    return bytes;
}

int checkCancel(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto* transfer = static_cast<const Transfer*>(user);
    return transfer->cancel != nullptr && transfer->cancel->load(std::memory_order_relaxed) ? 1 : 0;
}

long seconds(std::chrono::seconds value, std::chrono::seconds fallback) {
    return static_cast<long>((value.count() > 0 ? value : fallback).count());
}

}  // namespace

CurlEasyHandle makeCurlEasyHandle() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    CurlEasyHandle handle(curl_easy_init());
    if (!handle) {
        throw HttpError("HTTP client setup failed");
    }
    return handle;
}

struct HttpClient::Impl {
    CurlEasyHandle curl;
    Transfer transfer;
    char errorText[CURL_ERROR_SIZE] = {};

    template <typename Value>
    void set(CURLoption option, Value value) {
        const CURLcode rc = curl_easy_setopt(curl.get(), option, value);
        if (rc != CURLE_OK) {
            throw HttpError(std::string("HTTP client setup failed: ") + curl_easy_strerror(rc));
        }
    }
};

HttpClient::HttpClient() : m_impl(std::make_unique<Impl>()) {
    m_impl->curl = makeCurlEasyHandle();
    configure(HttpClientOptions{});
}

HttpClient::~HttpClient() = default;

void HttpClient::configure(const HttpClientOptions& options) {
    Impl& d = *m_impl;
    // Drops every earlier option but keeps the open connections and the DNS cache.
    curl_easy_reset(d.curl.get());
    d.transfer.limit = options.maxBodyBytes;
    // Addresses come from user-editable templates and settings: they must not reach local
    // files or other protocols, not even by a redirect.
    d.set(CURLOPT_PROTOCOLS_STR, "http,https");
    d.set(CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    d.set(CURLOPT_FOLLOWLOCATION, 1L);
    d.set(CURLOPT_MAXREDIRS, options.maxRedirects);
    d.set(CURLOPT_USERAGENT, options.userAgent.c_str());
    if (options.acceptCompressed) {
        d.set(CURLOPT_ACCEPT_ENCODING, "");  // every encoding this libcurl decodes
    }
    d.set(CURLOPT_NOSIGNAL, 1L);  // time-outs without SIGALRM: many workers run at once
    d.set(CURLOPT_CONNECTTIMEOUT, seconds(options.connectTimeout, kDefaultConnectTimeout));
    d.set(CURLOPT_TIMEOUT, seconds(options.transferTimeout, kDefaultTransferTimeout));
    if (!options.proxyUrl.empty() || !options.environmentProxy) {
        // An empty proxy also keeps curl from taking one from http_proxy and its kin.
        d.set(CURLOPT_PROXY, options.proxyUrl.c_str());
    }
    if (!options.proxyUrl.empty()) {
        // The chosen proxy serves every host; no_proxy from the environment does not apply.
        d.set(CURLOPT_NOPROXY, "");
        if (!options.proxyUser.empty()) {
            d.set(CURLOPT_PROXYUSERNAME, options.proxyUser.c_str());
        }
        if (!options.proxyPassword.empty()) {
            d.set(CURLOPT_PROXYPASSWORD, options.proxyPassword.c_str());
        }
    }
    d.set(CURLOPT_WRITEFUNCTION, &collect);
    d.set(CURLOPT_WRITEDATA, &d.transfer);
    d.set(CURLOPT_XFERINFOFUNCTION, &checkCancel);
    d.set(CURLOPT_XFERINFODATA, &d.transfer);
    d.set(CURLOPT_NOPROGRESS, 0L);
    d.set(CURLOPT_ERRORBUFFER, d.errorText);
}

HttpResult HttpClient::get(const std::string& url, std::string& body, const std::atomic<bool>* cancel) {
    Impl& d = *m_impl;
    body.clear();
    d.transfer.body = &body;
    d.transfer.overflow = false;
    d.transfer.cancel = cancel;
    d.errorText[0] = '\0';
    d.set(CURLOPT_URL, url.c_str());

    const CURLcode rc = curl_easy_perform(d.curl.get());
    HttpResult result;
    if (rc == CURLE_OK || rc == CURLE_TOO_MANY_REDIRECTS) {
        long status = 0;
        curl_easy_getinfo(d.curl.get(), CURLINFO_RESPONSE_CODE, &status);
        result.answered = true;
        result.status = static_cast<int>(status);
        if (rc == CURLE_TOO_MANY_REDIRECTS) {
            result.redirectsExhausted = true;
            result.error = d.errorText[0] != '\0' ? d.errorText : curl_easy_strerror(rc);
        }
    } else if (rc == CURLE_ABORTED_BY_CALLBACK) {
        result.cancelled = true;
    } else if (d.transfer.overflow) {
        result.error = "answer larger than " + std::to_string(d.transfer.limit) + " bytes";
    } else {
        result.error = d.errorText[0] != '\0' ? d.errorText : curl_easy_strerror(rc);
    }
    d.transfer.body = nullptr;
    d.transfer.cancel = nullptr;
    return result;
}

std::string httpProxyUrl(const std::string& host, const std::string& port) {
    int number = 0;
    const char* end = port.data() + port.size();
    const auto [ptr, ec] = std::from_chars(port.data(), end, number);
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
    if (!result.answered || result.redirectsExhausted) {
        throw HttpError(result.error);
    }
    reply.status = result.status;
    return reply;
}

}  // namespace korvane
