/*
 * Tests place lookups against a fake proxy that stands in for the three geocoding services, and
 * the helpers that turn their answers into text. The GeocoderTest fixture routes each recorded
 * request by its path to one answer string, where "fail" becomes an HTTP 500. The tests then read
 * the proxy's recorded targets to see which service was asked and with which query. Reverse
 * lookups try the keyed service first, then the second and third. Each test point is moved to a
 * fresh 0.01° cell so the response cache cannot answer in place of the proxy.
 */
#include <gtest/gtest.h>

#include <QFile>

#include "places/current_place.h"
#include "places/fake_place_services.h"
#include "places/geocoder.h"
#include "places/marker_remark.h"
#include "places/place_errors.h"
#include "places/place_suggester.h"

namespace korvane {
namespace {

using testutil::FakeAnswer;
using testutil::FakeRequest;

// Each service answers from its own table; "fail" answers are server errors.
struct ServiceAnswers {
    // The default for every service is an HTTP 500, so a test spells out only the services it
    // expects to be asked, and any other request fails.
    std::string tencent = "fail";
    std::string rgeoc = "fail";
    std::string google = "fail";
};

class GeocoderTest : public ::testing::Test {
protected:
    // Must stay declared before client: members are built in declaration order, and the client's
    // options read proxy.port().
    testutil::FakeTileProxy proxy;
    WebServiceClient client{
        makeWebServices(testutil::throughProxy(proxy), testutil::freshCacheFolder("geo"))};
    // The fake is a plain HTTP proxy: it cannot answer a tunnelled https request.
    ServiceHosts hosts = [] {
        ServiceHosts plain;
        plain.setHost(WebService::TencentWebService, {"apis.map.qq.com", false});
        return plain;
    }();

    void answer(ServiceAnswers answers) {
        // Replaces the proxy's plan. The lambda copies answers, so the plan stays valid after the
        // caller's ServiceAnswers is gone.
        proxy.setPlan([answers](const FakeRequest& r) {
            const QString path = testutil::pathOf(r.target);
            // Paths starting /ws/geocoder get the tencent answer, paths starting /rgeoc get the
            // rgeoc answer, and every other path gets the google answer.
            const std::string& body = path.startsWith("/ws/geocoder") ? answers.tencent
                                      : path.startsWith("/rgeoc")     ? answers.rgeoc
                                                                      : answers.google;
            if (body == "fail") {
                return FakeAnswer::error(500, "down");
            }
            FakeAnswer a = testutil::json(body);
            return a;
        });
    }
    // Paths of every request recorded so far, in order; used to see which services a lookup
    // reached.
    std::vector<QString> paths() const {
        std::vector<QString> result;
        for (const FakeRequest& r : proxy.requests()) {
            result.push_back(testutil::pathOf(r.target));
        }
        return result;
    }
};

// A full keyed-service answer whose nation, province, city, district and town title make the
// five-node path expected below.
const char* kTencentPath = R"({"status":0,"result":{"address_component":{"nation":"中国","province":"北京市",
    "city":"北京市","district":"海淀区"},"address_reference":{"town":{"title":"中关村街道"}}}})";
// Components are listed most specific first. The expected path 中国,北京市,海淀区 shows that the street
// number is dropped and the order is reversed, nation first.
const char* kGooglePath = R"({"status":"OK","results":[{"address_components":[
    {"long_name":"1号","types":["street_number"]},
    {"long_name":"海淀区","types":["sublocality","political"]},
    {"long_name":"北京市","types":["locality","political"]},
    {"long_name":"中国","types":["country","political"]}]}]})";

TEST_F(GeocoderTest, ThePathComesFromTheFirstOfThreeServicesThatNamesThePoint) {
    Geocoder keyed(client, hosts, {"TKEY", ""});
    answer({kTencentPath, "fail", "fail"});
    EXPECT_EQ(keyed.reverseGeocodePath(true, 116.3049, 39.9861),
              QStringLiteral("中国,北京市,北京市,海淀区,中关村街道"));
    // When the first service names the point, no other service is asked, so exactly one request is
    // recorded.
    ASSERT_EQ(proxy.requestCount(), 1);
    // Worked: 39.9861 becomes 39.99 and 116.3049 becomes 116.30, latitude first.
    EXPECT_EQ(testutil::queryItem(proxy.requests()[0].target, "location"), "39.99,116.30")
        << "cells of 0.01°";

    // The second service answers in GBK with a single name.
    proxy.setPlan({});
    // The middle bytes are GBK rather than UTF-8, so the check below passes only if the client
    // reads this body as GBK.
    const QByteArray gbkBody = QByteArray(R"({"info":{"error":0},"detail":{"results":[{"name":")") +
                               QByteArray("\xBA\xA3\xB5\xED\xC7\xF8") + QByteArray(R"("}]}})");
    // Status 311 is not a success, so the lookup moves on to the second service, which names the
    // point. The new longitude puts the point in a cell with no cached answer.
    answer({R"({"status":311})", gbkBody.toStdString(), kGooglePath});
    EXPECT_EQ(keyed.reverseGeocodePath(true, 116.41, 39.91), QStringLiteral("海淀区"));

    // With the second service reporting error 1, the third one answers, and its components give
    // the three-node path.
    answer({R"({"status":311})", R"({"info":{"error":1}})", kGooglePath});
    EXPECT_EQ(keyed.reverseGeocodePath(true, 116.51, 39.91), QStringLiteral("中国,北京市,海淀区"));

    // Without its key (or not allowed) the keyed service is not asked at all.
    Geocoder keyless(client, hosts, {});
    // Only requests recorded after this count are checked for the keyed service's /ws/ paths.
    const int before = proxy.requestCount();
    // The keyed service would give a full path here, so an empty result shows it was not asked;
    // the other two name nothing.
    answer({kTencentPath, R"({"info":{"error":1}})", R"({"status":"ZERO_RESULTS","results":[]})"});
    EXPECT_TRUE(keyless.reverseGeocodePath(true, 100.11, 30.11).isEmpty());
    // A keyed geocoder called with false as its first argument skips the keyed service, just like
    // a keyless one.
    EXPECT_TRUE(keyed.reverseGeocodePath(false, 100.21, 30.21).isEmpty());
    for (std::size_t i = static_cast<std::size_t>(before); i < paths().size(); ++i) {
        EXPECT_FALSE(paths()[i].startsWith("/ws/")) << paths()[i].toStdString();
    }
}

// A service that cannot be reached hands the lookup to the next one; when no service names the
// point, the first failure is the answer rather than an empty path.
TEST_F(GeocoderTest, AServiceThatFailsIsSkippedButNeverReadsAsNoName) {
    Geocoder keyed(client, hosts, {"TKEY", ""});
    // ZERO_RESULTS is a valid answer that names nothing, unlike the 500 that "fail" produces.
    const char* const zero = R"({"status":"ZERO_RESULTS","results":[]})";
    // Case two fails everywhere and reports the first service's failure. Case three gets 311 from
    // the first service and nothing from the third, so the second service's failure is reported.
    // Case four has no failure and gives an empty path without throwing.
    const struct {
        ServiceAnswers answers;
        const char* path;     // the path found, or empty
        const char* failure;  // the failure that ends the lookup, or empty
    } cases[] = {
        {{"fail", "fail", kGooglePath}, "中国,北京市,海淀区", ""},
        {{"fail", "fail", "fail"}, "", "腾讯地图Web服务连接失败：HTTP 500"},
        {{R"({"status":311})", "fail", zero}, "", "腾讯地图地址服务连接失败：HTTP 500"},
        {{R"({"status":311})", R"({"info":{"error":1}})", zero}, "", ""},
    };
    double lat = 30.0;
    for (const auto& c : cases) {
        answer(c.answers);
        lat += 0.1;  // a cell of its own: no cached answer
        try {
            EXPECT_EQ(keyed.reverseGeocodePath(true, 116.0, lat), QString::fromUtf8(c.path)) << c.path;
            // Reached only when nothing was thrown, so a case that expected a failure fails here,
            // with its text.
            EXPECT_STREQ(c.failure, "") << "no error for " << c.failure;
        } catch (const WebServiceError& error) {
            // An unexpected throw in a success case compares its text with an empty string and
            // fails.
            EXPECT_EQ(std::string(error.what()), c.failure);
        }
    }

    // The name lookup and the address lookup fail the same way.
    answer({"fail", "fail", "fail"});
    GeocodeResponse response;
    EXPECT_THROW(keyed.geocode("无法连接", response), WebServiceError);
    ReverseGeocodeResponse address;
    EXPECT_THROW(keyed.reverseGeocode(true, 116.7, 39.7, address), WebServiceError);
}

// The first answer has no status at all. The second has status 0 but an address component holding
// only a province.
TEST_F(GeocoderTest, AMissingFieldEndsTheLookupWithAnError) {
    Geocoder keyed(client, hosts, {"TKEY", ""});
    answer({R"({"result":{}})", "fail", "fail"});
    EXPECT_THROW(keyed.reverseGeocodePath(true, 116.3, 39.9), PlaceServiceError);
    answer({R"({"status":0,"result":{"address_component":{"province":"北京市"}}})", "fail", "fail"});
    EXPECT_THROW(keyed.reverseGeocodePath(true, 116.4, 39.9), PlaceServiceError);
}

TEST_F(GeocoderTest, GeocodeTrimsTheNationAndThePostalCode) {
    // The geocoder has no key and the other two answers fail, so the name lookup's result comes
    // from the third answer.
    Geocoder geocoder(client, hosts, {});
    answer({"fail", "fail",
            R"({"status":"OK","results":[{"formatted_address":"中国北京市海淀区 邮政编码: 100080",
                "geometry":{"location":{"lat":39.98,"lng":116.31}}}]})"});
    GeocodeResponse response;
    geocoder.geocode("海淀区", response);
    EXPECT_EQ(response.status, "OK");
    // The leading nation and the postal-code part are cut, leaving 北京市海淀区 followed by the space
    // that stood before the postal code.
    EXPECT_EQ(response.formattedAddress, QStringLiteral("北京市海淀区 "));
    EXPECT_DOUBLE_EQ(response.location.lat, 39.98);
    // The searched name travels as the address query item and decodes back to the original text.
    EXPECT_EQ(testutil::queryItem(proxy.requests().back().target, "address"), QStringLiteral("海淀区"));

    // A ZERO_RESULTS answer must leave the response as the caller passed it: status stays empty
    // and the earlier address stays.
    GeocodeResponse untouched;
    untouched.formattedAddress = "earlier";
    answer({"fail", "fail", R"({"status":"ZERO_RESULTS","results":[]})"});
    geocoder.geocode("nowhere", untouched);
    EXPECT_TRUE(untouched.status.isEmpty());
    EXPECT_EQ(untouched.formattedAddress, "earlier");
}

TEST_F(GeocoderTest, ReverseGeocodeGivesTheAddressAndNearbyPlacesOrNamesTheMissingKey) {
    // Only the tencent answer is given; the other two keep their default failure.
    answer({R"({"status":0,"result":{"address":"北京市海淀区","pois":[
        {"id":"p1","title":"大学","address":"路1号","location":{"lat":39.99,"lng":116.31}}]}})"});
    Geocoder geocoder(client, hosts, {"TKEY", ""});
    ReverseGeocodeResponse response;
    geocoder.reverseGeocode(true, 116.305, 39.986, response);
    EXPECT_EQ(response.formattedAddress, QStringLiteral("北京市海淀区"));
    ASSERT_EQ(response.pois.size(), 1u);
    EXPECT_EQ(response.pois[0].uid, "p1");
    // Unlike the path lookup, the address lookup asks for nearby places and sends the point
    // unrounded, with six decimals.
    EXPECT_EQ(testutil::queryItem(proxy.requests().back().target, "get_poi"), "1");
    EXPECT_EQ(testutil::queryItem(proxy.requests().back().target, "location"), "39.986000,116.305000");

    Geocoder keyless(client, hosts, {});
    try {
        keyless.reverseGeocode(false, 116.3, 39.9, response);
        FAIL();
    } catch (const MissingKeyError& e) {
        // The error names the setting key that the user lacks.
        EXPECT_EQ(e.key(), "TencentMapKey");
    }
}

TEST(MarkerRemark, AddressFollowedByAtMostFiveNearbyPlaces) {
    const auto places = [](int count) {
        std::vector<PoiData> pois;
        for (int i = 1; i <= count; ++i) {
            PoiData poi;
            poi.name = QStringLiteral("地点%1").arg(i);
            pois.push_back(poi);
        }
        return pois;
    };
    // Seven places are cut to the first five. An empty address with no places gives an empty
    // remark.
    const struct {
        QString address;
        int places;
        QString remark;
    } cases[] = {
        {QStringLiteral("北京市海淀区"), 0, QStringLiteral("北京市海淀区")},
        {QStringLiteral("北京市海淀区"), 1, QStringLiteral("北京市海淀区 (地点1)")},
        {QStringLiteral("北京市海淀区"), 7, QStringLiteral("北京市海淀区 (地点1,地点2,地点3,地点4,地点5)")},
        {QString(), 0, QString()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(markerRemarkText({c.address, places(c.places)}), c.remark) << c.places;
    }
}

TEST_F(GeocoderTest, MarkerRemarkAsksForNearbyPlacesAtTheGivenPoint) {
    // Two nearby places follow the address, joined in parentheses. The client comes from
    // PlaceServices with its own cache folder, not from the fixture's client.
    answer({R"({"status":0,"result":{"address":"北京市海淀区","pois":[
        {"id":"p1","title":"大学","address":"路1号","location":{"lat":39.99,"lng":116.31}},
        {"id":"p2","title":"公园","address":"路2号","location":{"lat":39.98,"lng":116.32}}]}})"});
    PlaceServices services;
    services.transport = makeWebServices(testutil::throughProxy(proxy), testutil::freshCacheFolder("remark"));
    services.hosts = hosts;
    services.tencentKey = "TKEY";
    // The call takes latitude then longitude, and the request carries them as lat,lng with six
    // decimals.
    EXPECT_EQ(lookUpMarkerRemark(services, 39.986, 116.305), QStringLiteral("北京市海淀区 (大学,公园)"));
    EXPECT_EQ(testutil::queryItem(proxy.requests().back().target, "location"), "39.986000,116.305000");
    services.tencentKey.clear();
    EXPECT_THROW(lookUpMarkerRemark(services, 39.986, 116.305), MissingKeyError);
}

// A single node or an empty string gives four empty parts. When the province is followed by a
// different name, as in 中国,北京市,海淀区,中关村, the province is copied into the city, and the fourth node
// is not taken as the town.
TEST(SplitAdminPath, MunicipalitiesRepeatTheProvinceAsCity) {
    const struct {
        const char* path;
        AdminPathParts parts;
    } cases[] = {
        {"中国,北京市,北京市,海淀区", {"北京市", "北京市", "海淀区", ""}},
        {"中国,北京市,海淀区,中关村", {"北京市", "北京市", "海淀区", ""}},
        {"中国,北京市,北京市,海淀区,中关村街道", {"北京市", "北京市", "海淀区", "中关村街道"}},
        {"中国,广东省,广州市,天河区,石牌街道", {"广东省", "广州市", "天河区", "石牌街道"}},
        {"中国,广东省,广州市", {"广东省", "广州市", "", ""}},
        {"海淀区", {"", "", "", ""}},
        {"", {"", "", "", ""}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(splitAdminPathText(QString::fromUtf8(c.path)), c.parts) << c.path;
    }
}

// Zoom 4 shows only the nation, 6 adds one node, 9 two, and 12 the whole four-node path. The
// candidate is the deepest node shown up to zoom 9; at 12 the district becomes the second
// candidate.
TEST(CurrentPlace, TheBarShowsMoreOfThePathTheCloserTheZoom) {
    const QString path = QStringLiteral("中国,北京市,北京市,海淀区");
    const struct {
        int zoom;
        const char* text;
        const char* candidate;
        const char* second;
    } cases[] = {
        {4, "中国", "中国", ""},
        {6, "中国>北京市", "北京市", ""},
        {9, "中国>北京市>北京市", "北京市", ""},
        {12, "中国>北京市>北京市>海淀区", "北京市", "海淀区"},
    };
    for (const auto& c : cases) {
        const CurrentPlaceDisplay display = currentPlaceDisplay(path, c.zoom);
        EXPECT_EQ(display.text, QString::fromUtf8(c.text)) << c.zoom;
        EXPECT_EQ(display.candidate, QString::fromUtf8(c.candidate)) << c.zoom;
        EXPECT_EQ(display.secondCandidate, QString::fromUtf8(c.second)) << c.zoom;
    }
    // Paths of one or two nodes come back unchanged, commas included, instead of being joined with
    // >.
    EXPECT_EQ(currentPlaceDisplay(QStringLiteral("海淀区"), 12).text, QStringLiteral("海淀区"));
    EXPECT_EQ(currentPlaceDisplay(QStringLiteral("中国,北京市"), 12).text, QStringLiteral("中国,北京市"));

    // The region follows the path unless it is already one of the candidates.
    const CurrentPlaceDisplay near = currentPlaceDisplay(path, 12);
    // A region equal to a candidate is kept. Otherwise the next region comes from the display: 海淀区
    // here, 北京市 for a path ending in 市区, and nothing for a one-node path.
    EXPECT_EQ(nextLastNodeText(QStringLiteral("北京市"), near), QStringLiteral("北京市"));
    EXPECT_EQ(nextLastNodeText(QStringLiteral("上海市"), near), QStringLiteral("海淀区"));
    EXPECT_EQ(nextLastNodeText("x", currentPlaceDisplay(QStringLiteral("中国,北京市,北京市,市区"), 12)),
              QStringLiteral("北京市"));
    EXPECT_TRUE(nextLastNodeText(QStringLiteral("北京市"), currentPlaceDisplay(QStringLiteral("海淀区"), 12))
                    .isEmpty());

    // This matches rounding to 0.01°: 39.904 and 39.896 both fall in 39.90, while 39.906 falls in
    // 39.91.
    EXPECT_EQ(centreCellKey(39.904, 116.404), centreCellKey(39.896, 116.396));
    EXPECT_NE(centreCellKey(39.904, 116.404), centreCellKey(39.906, 116.404));
}

TEST(PlaceSuggester, SuggestsFromTheServiceAndForgetsEmptyAnswers) {
    // Builds its own proxy and client so that the suggestion user agent can be set on the HTTP
    // options.
    testutil::FakeTileProxy proxy;
    HttpClientOptions options = testutil::throughProxy(proxy);
    options.userAgent = kSuggestionUserAgent;
    const QString folder = testutil::freshCacheFolder("suggest");
    WebServiceClient client(makeWebServices(options, folder));
    ServiceHosts hosts;
    PlaceSuggester suggester(client, hosts, "TKEY");
    // With default hosts the URL is https. Keyword and region are percent-encoded UTF-8, followed
    // by output=json and the key.
    const std::string url = suggester.requestUrl(QStringLiteral("天安"), QStringLiteral("北京市"));
    EXPECT_EQ(url,
              "https://apis.map.qq.com/ws/place/v1/suggestion/?keyword=%E5%A4%A9%E5%AE%89&region="
              "%E5%8C%97%E4%BA%AC%E5%B8%82&output=json&key=TKEY");

    // The queued answers are served in order: first a zero-count answer, then two places.
    proxy.enqueue({testutil::json(R"({"status":0, "count": 0, "data":[]})"),
                   testutil::json(R"(x{"status":0,"count":2,"data":[
        {"title":"天安门","province":"北京市","city":"北京市","district":"东城区","type":0,"location":{"lat":39.9,"lng":116.4}},
        {"title":"天安门东","province":"北京市","city":"北京市","type":2,"location":{"lat":39.9,"lng":116.41}}]})")});
    // Suggestions go to https; the fake is an http proxy, so test against http hosts.
    ServiceHosts plain;
    plain.setHost(WebService::TencentWebService, {"apis.map.qq.com", false});
    PlaceSuggester viaHttp(client, plain, "TKEY");
    // The cache file is named from the request URL, so whether it exists shows whether an answer
    // was kept.
    const QString file = QDir(folder).filePath(ResponseCache::fileName(viaHttp.requestUrl("天安", "北京市")));
    EXPECT_TRUE(viaHttp.suggest("天安", "北京市").empty());
    EXPECT_FALSE(QFile::exists(file)) << "an empty answer is not kept";
    // Nothing was kept, so this repeat is not served from cache and reaches the second queued
    // answer.
    const auto suggestions = viaHttp.suggest("天安", "北京市");
    ASSERT_EQ(suggestions.size(), 2u);
    EXPECT_TRUE(QFile::exists(file));
    // The first request carries the user agent set on the options.
    EXPECT_EQ(proxy.requests()[0].userAgent, kSuggestionUserAgent);
    EXPECT_EQ(suggestionDisplayText(suggestions[0]), QStringLiteral("天安门  北京市-北京市"));
    // A type 2 place gets a bracketed label before province and city; the type 0 place gets none.
    EXPECT_EQ(suggestionDisplayText(suggestions[1]), QStringLiteral("天安门东  [地铁站] 北京市-北京市"));
    EXPECT_EQ(filterSuggestions(suggestions, QStringLiteral("天安门东")).size(), 1u);
    EXPECT_EQ(filterSuggestions(suggestions, QStringLiteral("地铁")).size(), 0u);
    // Label text matches only when the third argument is true; names match either way.
    EXPECT_EQ(filterSuggestions(suggestions, QStringLiteral("地铁"), true).size(), 1u);

    PlaceSuggester keyless(client, plain, "");
    EXPECT_THROW(keyless.suggest("天安", ""), MissingKeyError);
}

}  // namespace
}  // namespace korvane
