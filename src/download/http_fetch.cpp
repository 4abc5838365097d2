#include "download/http_fetch.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace korvane {
namespace {

// A common browser's identity: some services answer other clients differently.
constexpr const char* kUserAgent =
    "Mozilla/5.0 (Windows NT 6.1; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/41.0.2272.118 Safari/537.36";

struct CurlCleanup {
    void operator()(CURL* curl) const noexcept { curl_easy_cleanup(curl); }
};

struct Sink {
    std::string* body;
    std::size_t limit;
    bool overflow = false;
};

std::size_t collect(char* data, std::size_t size, std::size_t count, void* user) {
    auto* sink = static_cast<Sink*>(user);
    const std::size_t bytes = size * count;
    if (sink->body->size() + bytes > sink->limit) {
        sink->overflow = true;
        return 0;  // makes curl stop with CURLE_WRITE_ERROR
    }
    sink->body->append(data, bytes);
    return bytes;
}

void initCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

template <typename Value>
void setOption(CURL* curl, CURLoption option, Value value) {
    const CURLcode rc = curl_easy_setopt(curl, option, value);
    if (rc != CURLE_OK) {
        throw HttpError(std::string("HTTP client setup failed: ") + curl_easy_strerror(rc));
    }
}

}  // namespace

HttpReply httpGet(const std::string& url, const HttpFetchOptions& options) {
    initCurlOnce();
    const std::unique_ptr<CURL, CurlCleanup> curl(curl_easy_init());
    if (!curl) {
        throw HttpError("HTTP client setup failed");
    }
    HttpReply reply;
    Sink sink{&reply.body, options.maxBodyBytes};
    char errorText[CURL_ERROR_SIZE] = {};
    CURL* handle = curl.get();
    setOption(handle, CURLOPT_URL, url.c_str());
    // A configured address must not reach local files or other protocols, not even by a redirect.
    setOption(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    setOption(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    setOption(handle, CURLOPT_FOLLOWLOCATION, 1L);
    setOption(handle, CURLOPT_MAXREDIRS, 10L);
    setOption(handle, CURLOPT_USERAGENT, kUserAgent);
    setOption(handle, CURLOPT_ACCEPT_ENCODING, "");
    setOption(handle, CURLOPT_CONNECTTIMEOUT, static_cast<long>(options.connectTimeout.count()));
    setOption(handle, CURLOPT_TIMEOUT, static_cast<long>(options.transferTimeout.count()));
    setOption(handle, CURLOPT_NOSIGNAL, 1L);  // time-outs without SIGALRM, for worker threads
    setOption(handle, CURLOPT_WRITEFUNCTION, &collect);
    setOption(handle, CURLOPT_WRITEDATA, &sink);
    setOption(handle, CURLOPT_ERRORBUFFER, errorText);

    const CURLcode rc = curl_easy_perform(handle);
    if (sink.overflow) {
        throw HttpError("reply larger than " + std::to_string(options.maxBodyBytes) + " bytes");
    }
    if (rc != CURLE_OK) {
        throw HttpError(errorText[0] != '\0' ? errorText : curl_easy_strerror(rc));
    }
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &reply.status);
    return reply;
}

}  // namespace korvane
