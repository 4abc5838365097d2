#pragma once
// Fake directions and elevation services on 127.0.0.1 for the elevation window's tests.
#include <mutex>
#include <string>
#include <vector>

#include "services/service_hosts.h"
#include "support/loopback_server.h"

namespace korvane::testutil {

// The directions and elevation services on 127.0.0.1. The elevation answer goes west to east
// and back, so the chart's order (by longitude) differs from the list's.
class MapsServer {
public:
    MapsServer() {
        m_server.get("/maps/api/directions/json",
                     [this](const httplib::Request&, httplib::Response& response) {
                         if (held() && !m_server.waitForRelease())
                             return;
                         const std::lock_guard lock(m_mutex);
                         response.set_content(m_directions, "application/json");
                     });
        m_server.get("/maps/api/elevation/json", [](const httplib::Request&, httplib::Response& response) {
            response.set_content(R"({"status":"OK","results":[
                {"location":{"lat":26.5,"lng":106.7},"elevation":1100.5},
                {"location":{"lat":26.6,"lng":106.9},"elevation":1300.25},
                {"location":{"lat":26.7,"lng":106.8},"elevation":1200}]})",
                                 "application/json");
        });
        m_server.start();
    }
    ServiceHosts hosts() const {
        ServiceHosts hosts;
        hosts.setHost(WebService::GoogleMaps, {m_server.host(), false});
        return hosts;
    }
    std::vector<std::string> paths() const {
        std::vector<std::string> paths;
        for (const LoopbackRequest& request : m_server.requests())
            paths.push_back(request.path);
        return paths;
    }
    // The travel mode and the sample count of the latest request that gave one.
    std::string lastMode() const { return lastParam("mode"); }
    std::string lastSamples() const { return lastParam("samples"); }
    void setDirections(std::string body) {
        const std::lock_guard lock(m_mutex);
        m_directions = std::move(body);
    }

    // The directions service keeps every answer (its requests are recorded at once) until
    // releaseAnswers(); from then on it answers at once.
    void holdAnswers() {
        const std::lock_guard lock(m_mutex);
        m_held = true;
    }
    void releaseAnswers() { m_server.release(); }

private:
    bool held() {
        const std::lock_guard lock(m_mutex);
        return m_held;
    }
    std::string lastParam(const std::string& key) const {
        const std::vector<LoopbackRequest> requests = m_server.requests();
        for (auto request = requests.rbegin(); request != requests.rend(); ++request) {
            if (request->hasParam(key))
                return request->param(key);
        }
        return {};
    }

    std::mutex m_mutex;
    bool m_held = false;
    std::string m_directions =
        R"({"status":"OK","routes":[{"overview_polyline":{"points":"_p~iF~ps|U_ulLnnqC"}}]})";
    LoopbackServer m_server;  // last: stopped before the answers above go
};

}  // namespace korvane::testutil
