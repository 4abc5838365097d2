#pragma once

// An HTTP server on 127.0.0.1 for the tests that talk to a web service: the test gives the
// routes, start() binds a free port and returns once the server accepts connections, and
// destruction stops it. Every request that reaches a route is recorded (method, target, path,
// query and headers) before its handler runs, so a test can wait for the request it expects
// and then look at it. A handler may hold its answer until the test calls release(), or wait a
// while as a slow server does; both end early when the server stops.
//
// Header-only; needs cpp-httplib (the test programs link it).

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

namespace korvane::testutil {

// One request as the server received it.
struct LoopbackRequest {
    int index = 0;       // order of arrival, from 0
    std::string method;  // "GET", "POST"...
    std::string target;  // as sent: "/path?query", or "http://host/path?query" through a proxy
    std::string path;    // the target without its query, decoded
    httplib::Params query;
    httplib::Headers headers;
    std::string body;
    std::chrono::steady_clock::time_point arrived;

    // The value of a header or of a query item; empty when the request has none.
    std::string header(const std::string& name) const {
        const auto found = headers.find(name);
        return found != headers.end() ? found->second : std::string();
    }
    std::string param(const std::string& key) const {
        const auto found = query.find(key);
        return found != query.end() ? found->second : std::string();
    }
    bool hasParam(const std::string& key) const { return query.count(key) != 0; }
};

class LoopbackServer {
public:
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;
    // A handler that also gets the request's record (its index among all requests).
    using RecordedHandler =
        std::function<void(const LoopbackRequest&, const httplib::Request&, httplib::Response&)>;

    // `threads`: every keep-alive connection of a client holds one server thread, so a test
    // with n concurrent clients needs more than n threads.
    explicit LoopbackServer(std::size_t threads = 8) {
        m_server.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
        m_server.set_keep_alive_max_count(100000);
        // Connections kept alive hold up stop() for this long at most.
        m_server.set_keep_alive_timeout(1);
    }
    ~LoopbackServer() { stop(); }
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    // Routes, given before start(). The pattern is a regular expression over the whole path
    // (for a proxy, the whole absolute target).
    LoopbackServer& get(const std::string& pattern, Handler handler) {
        m_server.Get(pattern, recorded(std::move(handler)));
        return *this;
    }
    LoopbackServer& get(const std::string& pattern, RecordedHandler handler) {
        m_server.Get(pattern, recorded(std::move(handler)));
        return *this;
    }
    LoopbackServer& post(const std::string& pattern, Handler handler) {
        m_server.Post(pattern, recorded(std::move(handler)));
        return *this;
    }

    // Binds a free port on 127.0.0.1 and returns once the server accepts connections. Throws
    // when it cannot listen.
    void start() {
        m_port = m_server.bind_to_any_port("127.0.0.1");
        if (m_port <= 0) {
            throw std::runtime_error("the loopback server cannot listen on 127.0.0.1");
        }
        m_thread = std::thread([this] {
            m_server.listen_after_bind();
            m_listenEnded = true;
        });
        // stop() does nothing before the accept loop runs, so a server stopped right away
        // would otherwise never end.
        while (!m_server.is_running()) {
            if (m_listenEnded) {
                m_thread.join();
                throw std::runtime_error("the loopback server did not start");
            }
            std::this_thread::yield();
        }
    }

    // Lets held answers go and stops the server; waits for the answers in progress. Also done
    // on destruction.
    void stop() {
        {
            const std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_changed.notify_all();
        if (m_thread.joinable()) {
            m_server.stop();
            m_thread.join();
        }
    }

    int port() const { return m_port; }
    // "127.0.0.1:<port>": the host for a service or source that is asked directly.
    std::string host() const { return "127.0.0.1:" + std::to_string(m_port); }
    // "http://127.0.0.1:<port><path>".
    std::string url(const std::string& path) const { return "http://" + host() + path; }

    int requestCount() const {
        const std::lock_guard lock(m_mutex);
        return static_cast<int>(m_requests.size());
    }
    std::vector<LoopbackRequest> requests() const {
        const std::lock_guard lock(m_mutex);
        return m_requests;
    }
    // The latest request, none before the first.
    std::optional<LoopbackRequest> lastRequest() const {
        const std::lock_guard lock(m_mutex);
        if (m_requests.empty()) {
            return std::nullopt;
        }
        return m_requests.back();
    }
    // Waits until at least `count` requests arrived; false when `limit` passed first.
    bool waitForRequests(int count, std::chrono::milliseconds limit = std::chrono::seconds(20)) const {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, limit, [&] { return static_cast<int>(m_requests.size()) >= count; });
    }

    // For handlers: waits until release() (at once when it came already); false when the
    // server stops first, and the answer is then of no use to anyone.
    bool waitForRelease() {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_stopping || m_released; });
        return !m_stopping;
    }
    // For handlers: waits `time` as a slow server does; false when the server stops first.
    bool pause(std::chrono::milliseconds time) {
        std::unique_lock lock(m_mutex);
        return !m_changed.wait_for(lock, time, [this] { return m_stopping; });
    }
    // Lets the held answers go, the waiting ones and all later ones.
    void release() {
        {
            const std::lock_guard lock(m_mutex);
            m_released = true;
        }
        m_changed.notify_all();
    }

private:
    template <typename Inner>
    httplib::Server::Handler recorded(Inner handler) {
        return [this, handler = std::move(handler)](const httplib::Request& request,
                                                    httplib::Response& response) {
            const LoopbackRequest entry = record(request);
            if constexpr (std::is_invocable_v<Inner, const LoopbackRequest&, const httplib::Request&,
                                              httplib::Response&>) {
                handler(entry, request, response);
            } else {
                handler(request, response);
            }
        };
    }

    LoopbackRequest record(const httplib::Request& request) {
        LoopbackRequest entry;
        entry.method = request.method;
        entry.target = request.target;
        entry.path = request.path;
        entry.query = request.params;
        entry.headers = request.headers;
        entry.body = request.body;
        entry.arrived = std::chrono::steady_clock::now();
        {
            const std::lock_guard lock(m_mutex);
            entry.index = static_cast<int>(m_requests.size());
            m_requests.push_back(entry);
        }
        m_changed.notify_all();
        return entry;
    }

    httplib::Server m_server;
    std::thread m_thread;
    std::atomic<bool> m_listenEnded{false};
    int m_port = 0;

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::vector<LoopbackRequest> m_requests;
    bool m_released = false;
    bool m_stopping = false;
};

}  // namespace korvane::testutil
