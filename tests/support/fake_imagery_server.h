#pragma once

// A satellite-imagery tile server on 127.0.0.1 for the tests of the imagery version scan: it
// answers /vt/lyrs=s@<version>&... with a tile just over the smallest real image size for the
// versions it has, a tile of exactly that size (an empty-area placeholder) for the "small" ones
// and 404 for the rest. Every request is recorded.
//
// Header-only; built on LoopbackServer.

#include <cstddef>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "download/imagery_versions.h"
#include "support/loopback_server.h"

namespace korvane::testutil {

class FakeImageryServer {
public:
    // The scan counts a tile as imagery when it is larger than this many bytes.
    static constexpr std::size_t kPlaceholderBytes = 1024;

    explicit FakeImageryServer(std::set<int> big = {}, std::set<int> small = {})
        : m_big(std::move(big)), m_small(std::move(small)) {
        m_server.get(R"(/vt/lyrs=s@(\d+).*)",
                     [this](const httplib::Request& request, httplib::Response& response) {
                         const int version = std::stoi(request.matches[1]);
                         const std::lock_guard lock(m_mutex);
                         m_asked.push_back(version);
                         if (m_big.count(version) != 0) {
                             response.set_content(std::string(kPlaceholderBytes + 1, 'x'), "image/jpeg");
                         } else if (m_small.count(version) != 0) {
                             response.set_content(std::string(kPlaceholderBytes, 'x'), "image/jpeg");
                         } else {
                             response.status = 404;
                         }
                     });
        m_server.start();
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
    int requests() const { return m_server.requestCount(); }
    std::vector<std::string> paths() const {
        std::vector<std::string> targets;
        for (const LoopbackRequest& request : m_server.requests()) {
            targets.push_back(request.target);
        }
        return targets;
    }
    // The imagery source as the scan sees it, pointed at this server.
    SourceTemplate source() const {
        return {m_server.host(), "/vt/lyrs=s@%s&gl=cn&src=app&x=%d&y=%d&z=%d&s=Galileo", false, {}};
    }

private:
    std::mutex m_mutex;
    std::set<int> m_big;
    std::set<int> m_small;
    std::vector<int> m_asked;
    LoopbackServer m_server;  // last: stopped before the answers above go
};

}  // namespace korvane::testutil
