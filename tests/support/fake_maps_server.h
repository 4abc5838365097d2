#pragma once
// Fake directions and elevation services on 127.0.0.1 for the elevation window's tests.
#include <httplib.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "services/service_hosts.h"

namespace korvane::testutil {

// The directions and elevation services on 127.0.0.1. The elevation answer goes west to east
// and back, so the chart's order (by longitude) differs from the list's.
class MapsServer {
public:
    MapsServer() {
        m_server.Get("/maps/api/directions/json",
                     [this](const httplib::Request& request, httplib::Response& response) {
                         record(request);
                         response.set_content(m_directions, "application/json");
                     });
        m_server.Get("/maps/api/elevation/json",
                     [this](const httplib::Request& request, httplib::Response& response) {
                         record(request);
                         response.set_content(R"({"status":"OK","results":[
                {"location":{"lat":26.5,"lng":106.7},"elevation":1100.5},
                {"location":{"lat":26.6,"lng":106.9},"elevation":1300.25},
                {"location":{"lat":26.7,"lng":106.8},"elevation":1200}]})",
                                              "application/json");
                     });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        while (!m_server.is_running())
            std::this_thread::yield();
    }
    ~MapsServer() {
        m_server.stop();
        m_thread.join();
    }
    ServiceHosts hosts() const {
        ServiceHosts hosts;
        hosts.setHost(WebService::GoogleMaps, {"127.0.0.1:" + std::to_string(m_port), false});
        return hosts;
    }
    std::vector<std::string> paths() {
        const std::lock_guard lock(m_mutex);
        return m_paths;
    }
    std::string lastMode() {
        const std::lock_guard lock(m_mutex);
        return m_mode;
    }
    std::string lastSamples() {
        const std::lock_guard lock(m_mutex);
        return m_samples;
    }
    void setDirections(std::string body) {
        const std::lock_guard lock(m_mutex);
        m_directions = std::move(body);
    }

private:
    void record(const httplib::Request& request) {
        const std::lock_guard lock(m_mutex);
        m_paths.push_back(request.path);
        if (request.has_param("mode"))
            m_mode = request.get_param_value("mode");
        if (request.has_param("samples"))
            m_samples = request.get_param_value("samples");
    }

    httplib::Server m_server;
    std::thread m_thread;
    int m_port = 0;
    std::mutex m_mutex;
    std::vector<std::string> m_paths;
    std::string m_mode;
    std::string m_samples;
    std::string m_directions =
        R"({"status":"OK","routes":[{"overview_polyline":{"points":"_p~iF~ps|U_ulLnnqC"}}]})";
};

}  // namespace korvane::testutil
