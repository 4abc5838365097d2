// The POI search both front ends run, against a fake Baidu place service reached through the
// configured proxy: the same area asks the same requests whether it was typed on the command
// line (GCJ-02) or drawn on the window's map (GCJ-02 or BD-09), and a drawn polygon keeps the
// places inside it and drops those outside, whatever map it was drawn on.

#include <gtest/gtest.h>

#include <set>

#include "core/datum.h"
#include "places/fake_place_services.h"
#include "places/place_errors.h"
#include "services/web_services.h"
#include "tasks/poi_search_service.h"

namespace korvane {
namespace {

using testutil::FakeRequest;

LatLngList toBd(const LatLngList& points) {
    LatLngList converted;
    for (const LatLng& point : points) {
        converted.push_back(gcjToBd(point));
    }
    return converted;
}

// A place in the service's answer, at a GCJ-02 position given in BD-09 as the service does.
std::string place(const std::string& uid, const LatLng& gcj) {
    const LatLng bd = gcjToBd(gcj);
    return R"({"uid":")" + uid + R"(","name":")" + uid + R"(","location":{"lat":)" + std::to_string(bd.lat) +
           ",\"lng\":" + std::to_string(bd.lng) + "}}";
}

class PoiSearchServiceTest : public ::testing::Test {
protected:
    testutil::FakeTileProxy proxy;

    PlaceServices services(const QString& cacheName) const {
        PlaceServices s;
        s.transport = makeWebServices(testutil::throughProxy(proxy), testutil::freshCacheFolder(cacheName));
        s.baiduAk = "key1";
        return s;
    }

    static PoiSearchInput input(PoiSearchArea area) {
        PoiSearchInput in;
        in.keyword = "酒店";
        in.tag = "美食";
        in.subAreaKm2 = 20;
        in.area = std::move(area);
        return in;
    }

    // The request targets of one search of `in`, in the order they were asked, and its listed
    // places' identifiers.
    std::pair<std::vector<std::string>, std::set<std::string>> search(const PoiSearchInput& in,
                                                                      const QString& cacheName) {
        const PlaceServices s = services(cacheName);
        const std::size_t before = proxy.requests().size();
        std::set<std::string> listed;
        PoiSearchListener listener;
        listener.found = [&listed](const PoiData& poi) { listed.insert(poi.uid.toStdString()); };
        std::atomic<bool> cancel{false};
        searchPois(makePoiSearchRequest(in, s.baiduAk), s, listener, cancel);
        std::vector<std::string> targets;
        const std::vector<FakeRequest> all = proxy.requests();
        for (std::size_t i = before; i < all.size(); ++i) {
            targets.push_back(all[i].target);
        }
        return {targets, listed};
    }
};

// A pentagon in GCJ-02 whose corners do not lie on its box.
const LatLngList kPentagon = {
    {25.10, 110.15}, {25.16, 110.10}, {25.22, 110.13}, {25.20, 110.21}, {25.12, 110.22}};

TEST_F(PoiSearchServiceTest, TheSameAreaAsksTheSameRequestsFromTheCommandLineAndTheWindow) {
    proxy.setPlan([](const FakeRequest&) {
        return testutil::json(R"({"status":0,"message":"ok","total":0,"results":[]})");
    });
    const struct {
        const char* map;
        bool baidu;
    } maps[] = {{"GCJ-02 map", false}, {"Baidu map", true}};
    const std::vector<std::string> typed = search(input(PoiSearchArea::gcj02(kPentagon)), "typed").first;
    ASSERT_GE(typed.size(), 4u);
    // The searched box reaches every corner of the area in the service's datum.
    const LatLngBound box = makePoiSearchRequest(input(PoiSearchArea::gcj02(kPentagon)), "key1").box;
    for (const LatLng& corner : toBd(kPentagon)) {
        EXPECT_TRUE(corner.lat >= box.southWest.lat && corner.lat <= box.northEast.lat &&
                    corner.lng >= box.southWest.lng && corner.lng <= box.northEast.lng);
    }
    for (const auto& map : maps) {
        const LatLngList drawn = map.baidu ? toBd(kPentagon) : kPentagon;
        const std::vector<std::string> onMap =
            search(input(PoiSearchArea::drawnOnMap(drawn, map.baidu)), QString("drawn") + map.map).first;
        EXPECT_EQ(onMap, typed) << map.map;
        for (const std::string& target : onMap) {
            EXPECT_EQ(testutil::queryItem(target, "query"), QStringLiteral("酒店")) << map.map;
            EXPECT_EQ(testutil::queryItem(target, "tag"), QStringLiteral("美食")) << map.map;
        }
    }
}

TEST_F(PoiSearchServiceTest, ADrawnPolygonKeepsThePlacesInsideItOnEveryMap) {
    // A square of about 11 km; one place just inside its south-west corner, one just outside
    // its north-east corner: closer to the edges than the offset between GCJ-02 and BD-09.
    const LatLngList square = {{25.10, 110.10}, {25.20, 110.10}, {25.20, 110.20}, {25.10, 110.20}};
    const std::string answer = R"({"status":0,"message":"ok","total":2,"results":[)" +
                               place("inside", {25.102, 110.102}) + "," +
                               place("outside", {25.202, 110.202}) + "]}";
    proxy.setPlan([answer](const FakeRequest&) { return testutil::json(answer); });
    const struct {
        const char* map;
        bool baidu;
    } maps[] = {{"GCJ-02 map", false}, {"Baidu map", true}};
    for (const auto& map : maps) {
        const LatLngList drawn = map.baidu ? toBd(square) : square;
        const auto [targets, listed] =
            search(input(PoiSearchArea::drawnOnMap(drawn, map.baidu)), QString("filter") + map.map);
        EXPECT_FALSE(targets.empty()) << map.map;
        EXPECT_EQ(listed, std::set<std::string>{"inside"}) << map.map;
    }
}

TEST_F(PoiSearchServiceTest, AnAreaTooLargeOrNoKeyIsRefusedBeforeAnyRequest) {
    EXPECT_THROW(makePoiSearchRequest(input(PoiSearchArea::gcj02({{0, 60}, {10, 120}})), "key1"),
                 PoiAreaTooLargeError);
    EXPECT_THROW(makePoiSearchRequest(input(PoiSearchArea::gcj02(kPentagon)), ""), MissingKeyError);
    EXPECT_EQ(proxy.requestCount(), 0);
}

}  // namespace
}  // namespace korvane
