/*
 * Drives elevationProfileText with a GoogleRouteElevation service whose requests pass through a
 * FakeTileProxy. The proxy answers directions and elevation URLs from two editable JSON bodies.
 * The fixture's plan reads those bodies on every request, so a test may change them after SetUp
 * and the next request sees the change. The tests check the text produced and the query items sent
 * to each endpoint. They also check how directions statuses become RouteError texts, that a blank
 * key stops everything before any request, and that an empty elevation answer gives empty text.
 */
#include <gtest/gtest.h>

#include "places/fake_place_services.h"
#include "places/place_errors.h"
#include "places/route_elevation.h"

namespace korvane {
namespace {

using testutil::FakeAnswer;
using testutil::FakeRequest;

// "_p~iF~ps|U_ulLnnqC_mqNvxq`@" is the well-known encoding of (38.5,-120.2) (40.7,-120.95)
// (43.252,-126.453).
constexpr const char* kRoutePolyline = "_p~iF~ps|U_ulLnnqC_mqNvxq`@";

class RouteElevationTest : public ::testing::Test {
protected:
    testutil::FakeTileProxy proxy;
    WebServiceClient client{
        makeWebServices(testutil::throughProxy(proxy), testutil::freshCacheFolder("route"))};
    // The fake is a plain HTTP proxy: the services are asked over http here.
    ServiceHosts hosts = [] {
        ServiceHosts plain;
        plain.setHost(WebService::GoogleMaps, {"maps.googleapis.com", false});
        return plain;
    }();
    std::string directionsBody = std::string(R"({"status":"OK","routes":[{"overview_polyline":{"points":")") +
                                 kRoutePolyline + R"("}}]})";
    std::string elevationBody = R"({"status":"OK","results":[
        {"location":{"lat":38.5,"lng":-120.2},"elevation":1000.25},
        {"location":{"lat":40.7,"lng":-120.95},"elevation":12.5}]})";

    void SetUp() override {
        // Requests are routed by path alone: a path ending in /directions/json gets the directions
        // body, and every other request gets the elevation body. The lambda captures this, so
        // later edits to either body take effect.
        proxy.setPlan([this](const FakeRequest& r) {
            const QString path = testutil::pathOf(r.target);
            return testutil::json(path.endsWith("/directions/json") ? directionsBody : elevationBody);
        });
    }
};

TEST_F(RouteElevationTest, DrivingRouteIsSampledAndGivesTheResultText) {
    GoogleRouteElevation service(client, hosts, "secret key");
    const std::vector<LatLng> points{{38.5, -120.2}, {39.0, -120.5}, {39.5, -120.7}, {43.252, -126.453}};
    // The same service object fills both service parameters, and travelModeWord(2) comes out as
    // the driving mode checked in the query below.
    const QString text = elevationProfileText(points, travelModeWord(2), 128, service, service);

    const std::vector<LatLng> samplePath{{38.5, -120.2}, {40.7, -120.95}};
    // The leading number is the rounded spherical length of the elevation answer's locations, not
    // of the four clicked points. The rest lists each result as latitude and longitude with six
    // decimals and elevation with three, so 1000.25 reads 1000.250.
    const long long length = std::llround(sphericalLength(samplePath));
    EXPECT_EQ(text, QString::number(length) + "|38.500000,-120.200000,1000.250,40.700000,-120.950000,12.500");

    const auto requests = proxy.requests();
    ASSERT_EQ(requests.size(), 2U);
    const std::string& directions = requests[0].target;
    EXPECT_EQ(testutil::pathOf(directions), "/maps/api/directions/json");
    EXPECT_EQ(testutil::queryItem(directions, "origin"), "38.500000,-120.200000");
    EXPECT_EQ(testutil::queryItem(directions, "destination"), "43.252000,-126.453000");
    // The clicked points between the first and the last become the waypoints, joined by |.
    EXPECT_EQ(testutil::queryItem(directions, "waypoints"), "39.000000,-120.500000|39.500000,-120.700000");
    EXPECT_EQ(testutil::queryItem(directions, "mode"), "driving");
    EXPECT_EQ(testutil::queryItem(directions, "key"), "secret key");
    // The elevation is asked along the route's path, not the clicked points.
    const std::string& elevation = requests[1].target;
    EXPECT_EQ(testutil::pathOf(elevation), "/maps/api/elevation/json");
    EXPECT_EQ(testutil::queryItem(elevation, "path"), QString("enc:") + kRoutePolyline);
    EXPECT_EQ(testutil::queryItem(elevation, "samples"), "128");
}

TEST_F(RouteElevationTest, DirectModeAndUnknownWordsNeedNoRoute) {
    GoogleRouteElevation service(client, hosts, "k");
    // Both words take the direct path: there is exactly one request, to elevation, and its path is
    // encoded from the two given points with no directions lookup.
    for (const QString mode : {"direct", "flying"}) {
        const std::size_t before = proxy.requests().size();
        const QString text =
            elevationProfileText({{38.5, -120.2}, {40.7, -120.95}}, mode, 2, service, service);
        EXPECT_TRUE(text.contains('|')) << mode.toStdString();
        const auto requests = proxy.requests();
        ASSERT_EQ(requests.size(), before + 1);
        EXPECT_EQ(testutil::queryItem(requests.back().target, "path"), "enc:_p~iF~ps|U_ulLnnqC");
    }
}

TEST_F(RouteElevationTest, DirectionsStatusesBecomeTheUsersTexts) {
    GoogleRouteElevation service(client, hosts, "k");
    const std::vector<std::pair<std::string, std::string>> cases{
        {"ZERO_RESULTS", "您所选取的几点之间无路可走，请拖动标注点更改路线。"},
        {"NOT_FOUND", "您所选取的几点之间无路可走，请拖动标注点更改路线。"},
        {"OVER_QUERY_LIMIT", "24小时内请求次数超出允许的最大限额,请明天再试或更换IP。"},
        {"UNKNOWN_ERROR", "因服务器出错而无法得到处理。如果您再试一次，该请求可能会成功。"},
        {"REQUEST_DENIED", "路线解析请求失败:REQUEST_DENIED"},
    };
    // Changing the body works because the plan reads the member at request time. Each failing
    // status is paired with an empty routes list, and each case should cost one directions request
    // with no elevation request after it.
    for (const auto& [status, message] : cases) {
        directionsBody = R"({"status":")" + status + R"(","routes":[]})";
        try {
            elevationProfileText({{38.5, -120.2}, {40.7, -120.95}}, "walking", 10, service, service);
            ADD_FAILURE() << status << " did not fail";
        } catch (const RouteError& e) {
            EXPECT_EQ(std::string(e.what()), message);
        }
    }
    // The same request once more reaches the service: a failure is not cached.
    EXPECT_EQ(proxy.requests().size(), cases.size());
}

TEST_F(RouteElevationTest, WithoutAKeyNothingIsAskedAndTheKeyIsNamed) {
    // A key made only of spaces counts as no key.
    GoogleRouteElevation service(client, hosts, "  ");
    try {
        elevationProfileText({{38.5, -120.2}, {40.7, -120.95}}, "direct", 10, service, service);
        ADD_FAILURE() << "no key was accepted";
    } catch (const MissingKeyError& e) {
        EXPECT_EQ(e.key(), "GoogleMapsKey");
        EXPECT_NE(std::string(e.what()).find("korvane-cli settings set GoogleMapsKey -"), std::string::npos);
    }
    EXPECT_TRUE(proxy.requests().empty());
}

TEST_F(RouteElevationTest, NoElevationResultsGiveNoText) {
    elevationBody = R"({"status":"ZERO_RESULTS","results":[]})";
    GoogleRouteElevation service(client, hosts, "k");
    // A ZERO_RESULTS elevation answer is not thrown as an error here; it yields an empty text.
    EXPECT_TRUE(elevationProfileText({{1, 2}, {3, 4}}, "direct", 5, service, service).isEmpty());
}

}  // namespace
}  // namespace korvane
