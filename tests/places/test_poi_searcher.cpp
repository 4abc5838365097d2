/*
 * Tests the pieces under the POI search: two variants of query percent-encoding, the
 * status-to-text table, key-list parsing, splitting a box into sub-areas, and the box-size limit.
 * It also tests PoiSearcher's URL building and its reading of answers through a fake proxy.
 * PoiSearcherTest gives each call a new key, so every URL misses the cache and takes the queued
 * answer.
 */
#include <gtest/gtest.h>

#include "places/fake_place_services.h"
#include "places/place_errors.h"
#include "places/poi_searcher.h"
#include "places/query_encoding.h"

namespace korvane {
namespace {

TEST(QueryEncoding, KeepsUnreservedBytesAndExistingEscapesAndEscapesTheRest) {
    // encodeQuery keeps "~" and any valid %XX escape. encodeSuggestionQuery also escapes "~" and
    // escapes every "%". For "%2C%zz%", the first keeps %2C and turns the other two into %25; the
    // second turns all three into %25.
    const struct {
        QString text;
        std::string encoded;
        std::string suggestion;
    } cases[] = {
        {"银行$酒店", "%E9%93%B6%E8%A1%8C%24%E9%85%92%E5%BA%97", "%E9%93%B6%E8%A1%8C%24%E9%85%92%E5%BA%97"},
        {"39.900000,116.300000", "39.900000%2C116.300000", "39.900000%2C116.300000"},
        {"a b~c_d-e.f", "a%20b~c_d-e.f", "a%20b%7Ec_d-e.f"},
        {"%2C%zz%", "%2C%25zz%25", "%252C%25zz%25"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(encodeQuery(c.text), c.encoded) << c.text.toStdString();
        EXPECT_EQ(encodeSuggestionQuery(c.text), c.suggestion) << c.text.toStdString();
    }
}

// Only statuses 2–5 and the ranges 200–299 and 300–399 have a text. 0, 1, 6, 199, 400 and negative
// statuses give an empty text.
TEST(BaiduStatusText, NamesTheStatusesThatEndASearch) {
    const struct {
        int status;
        const char* text;
    } cases[] = {
        {0, ""},
        {1, ""},
        {2, "请求参数非法"},
        {3, "权限校验失败"},
        {4, "配额校验失败"},
        {5, "密钥不存在或者非法"},
        {6, ""},
        {199, ""},
        {200, "无权限,请检查地图API密钥设置。"},
        {299, "无权限,请检查地图API密钥设置。"},
        {300, "配额已用完。（每个百度帐号申请的密钥请求数: 10万次/天）"},
        {399, "配额已用完。（每个百度帐号申请的密钥请求数: 10万次/天）"},
        {400, ""},
        {-1, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(baiduStatusText(c.status), QString::fromUtf8(c.text)) << c.status;
    }
}

// "k1;k2;" gives three keys, the last one empty. New keys start out not expired.
TEST(BaiduApiKeys, SplitAtEverySemicolonKeepingEmptyPieces) {
    EXPECT_TRUE(loadBaiduApiKeys("").empty());
    EXPECT_EQ(loadBaiduApiKeys("k1;k2").size(), 2u);
    const auto keys = loadBaiduApiKeys("k1;k2;");
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_EQ(keys[1].key, "k2");
    EXPECT_TRUE(keys[2].key.isEmpty());
    EXPECT_FALSE(keys[0].expired);
}

// Takes south, west, north, east and stores the north-east corner first.
LatLngBound box(double south, double west, double north, double east) {
    return {{north, east}, {south, west}};
}

TEST(SplitBound, CutsIntoAtLeastTwoByTwoColumnByColumn) {
    std::vector<LatLngBound> pieces;
    // About 1.1 km × 0.9 km: far below the sub-area, still 2 × 2.
    EXPECT_EQ(splitBound(box(39.90, 116.30, 39.91, 116.31), pieces, 10), 4);
    ASSERT_EQ(pieces.size(), 4u);
    // Column by column from west to east, within a column from south to north.
    EXPECT_EQ(pieces[0], box(39.90, 116.30, 39.905, 116.305));
    EXPECT_DOUBLE_EQ(pieces[1].southWest.lat, 39.905);
    EXPECT_DOUBLE_EQ(pieces[1].southWest.lng, 116.30);
    EXPECT_DOUBLE_EQ(pieces[2].southWest.lat, 39.90);
    EXPECT_DOUBLE_EQ(pieces[2].southWest.lng, 116.305);
    EXPECT_DOUBLE_EQ(pieces[3].northEast.lat, 39.91);
    EXPECT_DOUBLE_EQ(pieces[3].northEast.lng, 116.31);

    // 4.5 km² (rounded up to 5) with 1 km² pieces: 3 × 3.
    const double side = 2.1213203435596424 / (60.0 * 1.1515 * 1.609344);  // √4.5 km in degrees at the equator
    const LatLngBound square = box(0, 0, side, side);
    // The area is rounded up: 4.5 km² becomes 5.
    EXPECT_EQ(boxAreaKm2(square), 5);
    EXPECT_EQ(splitBound(square, pieces, 1), 9);
    // A box of no area cannot loop for ever.
    EXPECT_EQ(splitBound(box(10, 10, 10, 10), pieces, 10), 4);

    std::vector<LatLngBound> subAreas(3);
    // 7 is the 3 existing sub-areas plus the 4 pieces of the last split, so that split left only
    // its own pieces in the vector.
    EXPECT_EQ(appendBounds(pieces, subAreas), 7);
}

// The limit is inclusive: a box exactly 50 degrees wide or tall still passes, and any excess is
// refused.
TEST(SplitBound, BoxesWiderOrTallerThanFiftyDegreesAreRefused) {
    EXPECT_FALSE(isSearchBoxTooLarge(box(0, 70, 50, 120)));
    EXPECT_TRUE(isSearchBoxTooLarge(box(0, 70, 10, 120.000001)));
    EXPECT_TRUE(isSearchBoxTooLarge(box(0, 70, 50.000001, 80)));
}

class PoiSearcherTest : public ::testing::Test {
protected:
    testutil::FakeTileProxy proxy;
    WebServiceClient client{
        makeWebServices(testutil::throughProxy(proxy), testutil::freshCacheFolder("searcher"))};
    ServiceHosts hosts;
    PoiSearcher searcher{client, hosts};

    // Queues one answer and asks for it with a fixed keyword and bounds. The returned results and
    // the filled response are what the tests check.
    std::vector<PoiData> getWith(const std::string& body, PoiResponse& response) {
        proxy.enqueue({testutil::json(body)});
        PoiRequestParam params;
        params.keyword = "酒店";
        params.ak = QString("key%1").arg(++m_call);  // a new URL each time, past the cache
        params.bounds = "39.9,116.3,40,116.4";
        return searcher.get(params, response);
    }

private:
    int m_call = 0;
};

TEST_F(PoiSearcherTest, BuildsTheRequestAndReadsThePageBetweenTheOuterBraces) {
    PoiRequestParam params;
    params.keyword = "银行$酒店";
    params.pageIndex = 3;
    params.ak = "AK1";
    params.bounds = "39.900000,116.300000,40.000000,116.400000";
    params.tag = "美食";
    // A bound search sends page_size=20 and scope=2. The query, bounds and tag are percent-encoded
    // the same way as encodeQuery.
    EXPECT_EQ(searcher.requestUrl(params),
              "http://api.map.baidu.com/place/v2/search?ak=AK1&output=json&query=%E9%93%B6%E8%A1%8C%24"
              "%E9%85%92%E5%BA%97&page_size=20&page_num=3&scope=2&bounds=39.900000%2C116.300000%2C40.000000"
              "%2C116.400000&tag=%E7%BE%8E%E9%A3%9F");
    // Without isBound, the region replaces the bounds, and the empty tag is left out of the URL.
    params.isBound = false;
    params.region = "北京";
    params.tag.clear();
    EXPECT_TRUE(searcher.requestUrl(params).ends_with("&scope=2&region=%E5%8C%97%E4%BA%AC"));

    PoiResponse response;
    // The JSON is wrapped in callback text; only the part between the outer braces is read.
    const auto results = getWith(
        R"(callback&&callback({"status":0,"message":"ok","total":2,"results":[
            {"uid":"u1","name":"A","address":"Addr","telephone":"010","location":{"lat":39.95,"lng":116.35},
             "detail_info":{"tag":"酒店;快捷","overall_rating":"4.5"}},
            {"name":"no uid"}]}))",
        response);
    EXPECT_EQ(response.status, 0);
    EXPECT_EQ(response.total, 2);
    EXPECT_EQ(response.message, "ok");
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].uid, "u1");
    EXPECT_EQ(results[0].tag, QStringLiteral("酒店;快捷"));
    EXPECT_EQ(results[0].overallRating, "4.5");
    EXPECT_DOUBLE_EQ(results[0].location.lat, 39.95);
    EXPECT_TRUE(results[1].uid.isEmpty());
    // A result without location keeps a default LatLng.
    EXPECT_EQ(results[1].location, LatLng{});
}

TEST_F(PoiSearcherTest, StatusesAndBrokenAnswers) {
    PoiResponse response;
    // An unreadable answer is a failure of the service, not a page without results.
    EXPECT_THROW(getWith("not json at all", response), WebServiceError);
    // The default PoiResponse status is 1, and an unreadable answer throws without changing it.
    EXPECT_EQ(response.status, 1) << "an unreadable answer leaves the preset status";

    response = {};
    // A non-zero status returns no results without throwing, and total stays 0.
    EXPECT_TRUE(getWith(R"({"status":302,"message":"天配额超限"})", response).empty());
    EXPECT_EQ(response.status, 302);
    EXPECT_EQ(response.total, 0);

    response = {};
    // A missing status, or status 0 without total or without results, is thrown as
    // PlaceServiceError.
    EXPECT_THROW(getWith(R"({"message":"no status"})", response), PlaceServiceError);
    EXPECT_THROW(getWith(R"({"status":0,"message":"ok","results":[]})", response), PlaceServiceError);
    EXPECT_THROW(getWith(R"({"status":0,"message":"ok","total":3})", response), PlaceServiceError);
}

}  // namespace
}  // namespace korvane
