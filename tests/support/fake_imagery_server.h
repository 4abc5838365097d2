#pragma once

// A satellite-imagery tile server on 127.0.0.1 for the tests of the imagery version scan: it
// answers /vt/lyrs=s@<version>&... with a tile just over the smallest real image size for the
// versions it has, a tile of exactly that size (an empty-area placeholder) for the "small" ones
// and 404 for the rest. Every request is recorded.
//
// Header-only; needs cpp-httplib.

#include <httplib.h>

#include <cstddef>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "download/imagery_versions.h"

namespace korvane::testutil {

class FakeImageryServer {
public:
    // The scan counts a tile as imagery when it is larger than this many bytes.
    static constexpr std::size_t kPlaceholderBytes = 1024;

    explicit FakeImageryServer(std::set<int> big = {}, std::set<int> small = {})
        : m_big(std::move(big)), m_small(std::move(small)) {
        m_server.Get(R"(/vt/lyrs=s@(\d+).*)",
                     [this](const httplib::Request& request, httplib::Response& response) {
                         const int version = std::stoi(request.matches[1]);
                         const std::lock_guard lock(m_mutex);
                         m_asked.push_back(version);
                         m_paths.push_back(request.target);
                         if (m_big.count(version) != 0) {
                             response.set_content(std::string(kPlaceholderBytes + 1, 'x'), "image/jpeg");
                         } else if (m_small.count(version) != 0) {
                             response.set_content(std::string(kPlaceholderBytes, 'x'), "image/jpeg");
                         } else {
                             response.status = 404;
                         }
                     });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        while (!m_server.is_running()) {
            std::this_thread::yield();
        }
    }
    ~FakeImageryServer() {
        m_server.stop();
        m_thread.join();
    }
    FakeImageryServer(const FakeImageryServer&) = delete;
    FakeImageryServer& operator=(const FakeImageryServer&) = delete;

    void setBig(std::set<int> versions) {
        const std::lock_guard lock(m_mutex);
        m_big = std::move(versions);
    }
    void setSmall(std::set<int> versions) {
        const std::lock_guard lock(m_mutex);
        m_small = std::move(versions);
    }
    // The versions asked for, in the order of the requests.
    std::vector<int> asked() {
        const std::lock_guard lock(m_mutex);
        return m_asked;
    }
    int requests() {
        const std::lock_guard lock(m_mutex);
        return static_cast<int>(m_asked.size());
    }
    std::vector<std::string> paths() {
        const std::lock_guard lock(m_mutex);
        return m_paths;
    }
    // The imagery source as the scan sees it, pointed at this server.
    SourceTemplate source() const {
        return {"127.0.0.1:" + std::to_string(m_port),
                "/vt/lyrs=s@%s&gl=cn&src=app&x=%d&y=%d&z=%d&s=Galileo",
                false,
                {}};
    }

private:
    httplib::Server m_server;
    std::thread m_thread;
    int m_port = 0;
    std::mutex m_mutex;
    std::set<int> m_big;
    std::set<int> m_small;
    std::vector<int> m_asked;
    std::vector<std::string> m_paths;
};

}  // namespace korvane::testutil
