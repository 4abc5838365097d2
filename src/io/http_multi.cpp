/*
 * Runs many HttpTransfers at once on one libcurl multi handle. start prepares a transfer and adds
 * its easy handle to the multi handle. perform advances every transfer and passes each finished
 * one, with its result, to the callback. wait blocks until there is activity or the time-out
 * passes, and wake ends a wait early. Each transfer stores its own address as its handle's private
 * pointer, so it must stay in place while running.
 */
#include "io/http_multi.h"

#include <algorithm>
#include <climits>

#include "io/curl_handle.h"

namespace korvane {

HttpTransfer::HttpTransfer() : m_request(std::make_unique<CurlRequest>()) {
    configure(HttpClientOptions{});
}

HttpTransfer::~HttpTransfer() = default;

void HttpTransfer::configure(const HttpClientOptions& options) {
    // false, because a request in the multi handle is cancelled by removing it.
    m_request->configure(options, false);
    // The owner finds the transfer of a finished request by this.
    curl_easy_setopt(m_request->handle(), CURLOPT_PRIVATE, this);
}

struct HttpMulti::Impl {
    CurlMultiHandle multi;
};

HttpMulti::HttpMulti() : m_impl(std::make_unique<Impl>()) {
    // The handle is dropped at once; the call only ensures libcurl is initialised.
    makeCurlEasyHandle();  // initialises libcurl once per process
    m_impl->multi.reset(curl_multi_init());
    if (!m_impl->multi) {
        throw HttpError("HTTP client setup failed");
    }
}

HttpMulti::~HttpMulti() = default;

void HttpMulti::start(HttpTransfer& transfer, const std::string& url, std::string& body) {
    transfer.m_request->prepare(url, body, nullptr);
    const CURLMcode rc = curl_multi_add_handle(m_impl->multi.get(), transfer.m_request->handle());
    if (rc != CURLM_OK) {
        throw HttpError(std::string("HTTP request failed: ") + curl_multi_strerror(rc));
    }
    transfer.m_running = true;
}

void HttpMulti::cancel(HttpTransfer& transfer) {
    if (transfer.m_running) {
        curl_multi_remove_handle(m_impl->multi.get(), transfer.m_request->handle());
        transfer.m_running = false;
        // No callback is called for a cancelled transfer, and its result is discarded.
        transfer.m_request->finish(CURLE_OK);  // forgets the body
    }
}

int HttpMulti::perform(const Finished& finished) {
    CURLM* multi = m_impl->multi.get();
    int running = 0;
    // The running count is taken before the finished messages are read.
    curl_multi_perform(multi, &running);
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
        if (message->msg != CURLMSG_DONE) {
            continue;
        }
        CURL* easy = message->easy_handle;
        const CURLcode code = message->data.result;
        void* owner = nullptr;
        curl_easy_getinfo(easy, CURLINFO_PRIVATE, &owner);
        // The handle leaves the multi handle and m_running is cleared before the callback, so the
        // callback may start the same transfer again.
        curl_multi_remove_handle(multi, easy);
        auto& transfer = *static_cast<HttpTransfer*>(owner);
        transfer.m_running = false;
        const HttpResult result = transfer.m_request->finish(code);
        finished(transfer, result);
    }
    return running;
}

void HttpMulti::wait(std::chrono::milliseconds timeout) {
    // The time-out is clamped to the int range, and a negative one becomes 0, so the poll returns
    // at once.
    const auto ms = static_cast<int>(std::min<long long>(timeout.count(), INT_MAX));
    curl_multi_poll(m_impl->multi.get(), nullptr, 0, ms > 0 ? ms : 0, nullptr);
}

void HttpMulti::wake() {
    // Makes a curl_multi_poll in progress in wait() return early.
    curl_multi_wakeup(m_impl->multi.get());
}

}  // namespace korvane
