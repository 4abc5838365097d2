/*
 * Checks the imagery version scan against a fake tile server that gives big tiles for some
 * versions and small tiles for others. scanImageryVersions walks down from the request's newest
 * version and calls the callback for each version with a big tile. It returns the found versions,
 * the request count and any error. A transport failure or the cancel flag ends the walk early and
 * keeps what was found; imageryScanFromSettings and imageryProbeUrl turn settings and a source
 * template into a request and a tile address.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "config/settings.h"
#include "core/tile_math.h"
#include "download/imagery_versions.h"
#include "platform/secret_store.h"
#include "support/fake_imagery_server.h"

namespace korvane {
namespace {

using testutil::FakeImageryServer;

ImageryScanRequest requestFor(const SourceTemplate& source, int newest) {
    ImageryScanRequest request;
    request.source = source;
    request.lat = 39.9;
    request.lng = 116.4;
    request.newest = newest;
    return request;
}

TEST(ImageryVersions, ListsExactlyTheVersionsWithABigTile) {
    FakeImageryServer server;
    server.setBig({186, 170, 131});
    server.setSmall({185, 150});
    std::vector<int> reported;
    const ImageryScanResult result =
        scanImageryVersions(requestFor(server.source(), 186), [&](int v) { reported.push_back(v); });
    // Small tiles at 185 and 150 count as missing, so only the big-tile versions are listed,
    // newest first.
    EXPECT_EQ(result.versions, (std::vector<int>{186, 170, 131}));
    EXPECT_EQ(reported, result.versions);
    // Every version from 186 down to 130 is asked once: 186 - 130 + 1 = 57 requests, so the walk
    // goes on past the last found version, 131.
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
    FakeImageryServer server;
    const ImageryScanResult result = scanImageryVersions(requestFor(server.source(), 129), {});
    // Newest 129 already lies below 130, the lowest version the first test asks, so no request
    // goes out.
    EXPECT_EQ(result.requests, 0);
    EXPECT_TRUE(server.asked().empty());
}

TEST(ImageryVersions, TransportErrorKeepsTheVersionsFoundSoFar) {
    std::vector<int> reported;
    ImageryScanResult result;
    SourceTemplate source;
    {
        FakeImageryServer server;
        source = server.source();
    }
    // The server is gone: the first request fails and ends the scan.
    result = scanImageryVersions(requestFor(source, 186), [&](int v) { reported.push_back(v); });
    EXPECT_EQ(result.requests, 1);
    EXPECT_FALSE(result.error.empty());
    EXPECT_TRUE(result.versions.empty());

    // Found versions stay when a later request fails: the server stops after the first answer.
    auto server = std::make_unique<FakeImageryServer>();
    server->setBig({186});
    std::atomic<bool> stopped{false};
    result = scanImageryVersions(requestFor(server->source(), 186), [&](int v) {
        reported.push_back(v);
        // Dropping the server inside the callback makes the request for 185 fail, so the count is
        // 2 and 186 stays in the result.
        server.reset();
        stopped = true;
    });
    EXPECT_TRUE(stopped);
    EXPECT_EQ(result.versions, std::vector<int>{186});
    EXPECT_EQ(result.requests, 2);
    EXPECT_FALSE(result.error.empty());
}

TEST(ImageryVersions, CancelEndsTheScan) {
    FakeImageryServer server;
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
    // SatMapTileVerNew is unset here and newest comes out as 186; the non-numeric text set below
    // gives 0.
    EXPECT_EQ(request.newest, 186);
    EXPECT_DOUBLE_EQ(request.lat, 26.5);
    EXPECT_TRUE(request.http.proxyUrl.empty());
    const TilePoint tile = latLngToTile(16, 26.5, 106.7);
    // The {s} in the host becomes server 2, %s takes version 150, and the %d fields take the
    // zoom-16 tile x, y and 16.
    EXPECT_EQ(imageryProbeUrl(request, 150, 2),
              "https://mt2.google.cn/vt/lyrs=s@150&x=" + std::to_string(tile.x) +
                  "&y=" + std::to_string(tile.y) + "&z=16");

    settings.setText("SatMapTileVerNew", "abc");
    EXPECT_EQ(imageryScanFromSettings(settings, source).newest, 0);
}

}  // namespace
}  // namespace korvane
