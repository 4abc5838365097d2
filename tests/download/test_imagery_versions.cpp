#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "config/settings.h"
#include "core/tile_math.h"
#include "download/imagery_versions.h"
#include "platform/secret_store.h"

namespace korvane {
namespace {

// A tile server on 127.0.0.1 answering /vt/lyrs=s@<version>&... with a big image for the
// versions it has, a tiny one or a 404 for the others; one version may drop the connection.
class ImageryServer {
public:
    ImageryServer() {
        m_server.Get(R"(/vt/lyrs=s@(\d+).*)",
                     [this](const httplib::Request& request, httplib::Response& response) {
                         const int version = std::stoi(request.matches[1]);
                         const std::lock_guard lock(m_mutex);
                         m_asked.push_back(version);
                         m_paths.push_back(request.target);
                         if (m_big.count(version) != 0) {
                             response.set_content(std::string(1025, 'x'), "image/jpeg");
                         } else if (m_small.count(version) != 0) {
                             response.set_content(std::string(1024, 'x'), "image/jpeg");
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
    ~ImageryServer() {
        m_server.stop();
        m_thread.join();
    }
    void setBig(std::set<int> versions) { m_big = std::move(versions); }
    void setSmall(std::set<int> versions) { m_small = std::move(versions); }
    std::vector<int> asked() {
        const std::lock_guard lock(m_mutex);
        return m_asked;
    }
    std::vector<std::string> paths() {
        const std::lock_guard lock(m_mutex);
        return m_paths;
    }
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

ImageryScanRequest requestFor(const SourceTemplate& source, int newest) {
    ImageryScanRequest request;
    request.source = source;
    request.lat = 39.9;
    request.lng = 116.4;
    request.newest = newest;
    return request;
}

TEST(ImageryVersions, ListsExactlyTheVersionsWithABigTile) {
    ImageryServer server;
    server.setBig({186, 170, 131});
    server.setSmall({185, 150});
    std::vector<int> reported;
    const ImageryScanResult result =
        scanImageryVersions(requestFor(server.source(), 186), [&](int v) { reported.push_back(v); });
    EXPECT_EQ(result.versions, (std::vector<int>{186, 170, 131}));
    EXPECT_EQ(reported, result.versions);
    EXPECT_EQ(result.requests, 57);
    EXPECT_TRUE(result.error.empty());
    const std::vector<int> asked = server.asked();
    ASSERT_EQ(asked.size(), 57u);
    EXPECT_EQ(asked.front(), 186);
    EXPECT_EQ(asked.back(), 130);

    const TilePoint tile = latLngToTile(16, 39.9, 116.4);
    EXPECT_EQ(server.paths().front(), "/vt/lyrs=s@186&gl=cn&src=app&x=" + std::to_string(tile.x) +
                                          "&y=" + std::to_string(tile.y) + "&z=16&s=Galileo");
}

TEST(ImageryVersions, BelowTheOldestVersionNothingIsAsked) {
    ImageryServer server;
    const ImageryScanResult result = scanImageryVersions(requestFor(server.source(), 129), {});
    EXPECT_EQ(result.requests, 0);
    EXPECT_TRUE(server.asked().empty());
}

TEST(ImageryVersions, TransportErrorKeepsTheVersionsFoundSoFar) {
    std::vector<int> reported;
    ImageryScanResult result;
    SourceTemplate source;
    {
        ImageryServer server;
        source = server.source();
    }
    // The server is gone: the first request fails and ends the scan.
    result = scanImageryVersions(requestFor(source, 186), [&](int v) { reported.push_back(v); });
    EXPECT_EQ(result.requests, 1);
    EXPECT_FALSE(result.error.empty());
    EXPECT_TRUE(result.versions.empty());

    // Found versions stay when a later request fails: the server stops after the first answer.
    auto server = std::make_unique<ImageryServer>();
    server->setBig({186});
    std::atomic<bool> stopped{false};
    result = scanImageryVersions(requestFor(server->source(), 186), [&](int v) {
        reported.push_back(v);
        server.reset();
        stopped = true;
    });
    EXPECT_TRUE(stopped);
    EXPECT_EQ(result.versions, std::vector<int>{186});
    EXPECT_EQ(result.requests, 2);
    EXPECT_FALSE(result.error.empty());
}

TEST(ImageryVersions, CancelEndsTheScan) {
    ImageryServer server;
    server.setBig({186});
    std::atomic<bool> cancel{false};
    const ImageryScanResult result = scanImageryVersions(
        requestFor(server.source(), 186), [&](int) { cancel = true; }, &cancel);
    EXPECT_TRUE(result.cancelled);
    EXPECT_EQ(result.requests, 1);
}

TEST(ImageryVersions, RequestFromSettings) {
    Settings settings(QString(), makeMemorySecretStore());
    settings.setText("Latitude", "26.5");
    settings.setText("Longitude", "106.7");
    const SourceTemplate source{"mt{s}.google.cn", "/vt/lyrs=s@%s&x=%d&y=%d&z=%d", true, {}};
    ImageryScanRequest request = imageryScanFromSettings(settings, source);
    EXPECT_EQ(request.newest, 186);
    EXPECT_DOUBLE_EQ(request.lat, 26.5);
    EXPECT_TRUE(request.http.proxyUrl.empty());
    const TilePoint tile = latLngToTile(16, 26.5, 106.7);
    EXPECT_EQ(imageryProbeUrl(request, 150, 2),
              "https://mt2.google.cn/vt/lyrs=s@150&x=" + std::to_string(tile.x) +
                  "&y=" + std::to_string(tile.y) + "&z=16");

    settings.setText("SatMapTileVerNew", "abc");
    EXPECT_EQ(imageryScanFromSettings(settings, source).newest, 0);
}

}  // namespace
}  // namespace korvane
