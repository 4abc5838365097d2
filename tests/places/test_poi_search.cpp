/*
 * Tests runPoiSearch, the driver that cuts a search box into sub-areas and pages through each one.
 * Requests go through a fake proxy that answers from a plan keyed on each request's query items.
 * Each run builds a fresh WebServiceClient and PoiSearcher over the fixture's cache folder and
 * reports to a Recorder. The tests then check the proxy's request log alongside what the Recorder
 * collected. They cover page counting, splitting of full sub-areas, key replacement on quota
 * statuses, error statuses, polygon filtering, repeated places, transport failures, caching and
 * cancelling.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "core/datum.h"
#include "places/fake_place_services.h"
#include "places/place_errors.h"
#include "places/poi_search.h"

namespace korvane {
namespace {

using testutil::FakeAnswer;
using testutil::FakeRequest;

// Builds a page body. The results default to an empty array, so the stated total can be far above
// the results actually sent, which the paging tests rely on.
std::string page(int status, int total, const std::string& results = "[]") {
    return "{\"status\":" + std::to_string(status) +
           ",\"message\":\"ok\",\"total\":" + std::to_string(total) + ",\"results\":" + results + "}";
}

// Builds one result whose name is "n" followed by the uid. std::to_string writes six decimals, so
// a coordinate such as 39.901 is sent as 39.901000.
std::string result(const std::string& uid, double lat, double lng) {
    return R"({"uid":")" + uid + R"(","name":"n)" + uid + R"(","location":{"lat":)" + std::to_string(lat) +
           ",\"lng\":" + std::to_string(lng) + "}}";
}

// What a search reported, in order.
struct Recorder {
    // One (known, finished) pair per progress report.
    std::vector<std::pair<int, int>> progress;
    std::vector<PoiData> listed;
    int dropped = 0;
    std::vector<std::pair<int, int>> pages;
    std::vector<QString> errors;

    // The lambdas capture this, so the Recorder must outlive any search using these reports. The
    // second callback is sorted three ways: a present place is listed, an absent one with count -1
    // is counted as dropped, and any other absent one is recorded as a (count, index) page report.
    PoiSearchReports reports() {
        return {[this](int known, int finished) { progress.emplace_back(known, finished); },
                [this](const std::optional<PoiData>& poi, int count, int index) {
                    if (poi) {
                        listed.push_back(*poi);
                    } else if (count == -1) {
                        ++dropped;
                    } else {
                        pages.emplace_back(count, index);
                    }
                },
                [this](const QString& text) { errors.push_back(text); }};
    }
};

class PoiSearchTest : public ::testing::Test {
protected:
    testutil::FakeTileProxy proxy;
    // A fresh folder per fixture keeps cached answers from another test from replacing requests.
    QString cacheFolder = testutil::freshCacheFolder("search");
    ServiceHosts hosts;

    PoiSearchRequest request(const char* keys = "key1") {
        PoiSearchRequest r;
        r.keyword = "酒店";
        // The north-east corner comes first, then the south-west corner. About 1.1 × 0.9 km, which
        // is far below subAreaKm2, so the box gets the minimum 2 × 2 split.
        r.box = {{39.91, 116.31}, {39.90, 116.30}};  // 2 × 2 sub-areas
        r.subAreaKm2 = 10;
        // The key text is split at semicolons; an empty string gives no keys.
        r.keys = loadBaiduApiKeys(keys);
        return r;
    }

    PoiSearchOutcome run(const PoiSearchRequest& r, Recorder& recorder) {
        // The client is new on each run, but the cache folder is shared, so a repeated run can be
        // answered from the cache.
        WebServiceClient client(makeWebServices(testutil::throughProxy(proxy), cacheFolder));
        PoiSearcher searcher(client, hosts);
        std::atomic<bool> cancel{false};
        return runPoiSearch(r, searcher, recorder.reports(), cancel);
    }

    // Requests per sub-area box text, and the page numbers asked for.
    std::map<QString, std::vector<int>> pagesByBox() const {
        // A sub-area asked more than once shows several page numbers under its bounds text.
        std::map<QString, std::vector<int>> pages;
        for (const FakeRequest& r : proxy.requests()) {
            pages[testutil::queryItem(r.target, "bounds")].push_back(
                testutil::queryItem(r.target, "page_num").toInt());
        }
        return pages;
    }
};

TEST_F(PoiSearchTest, FetchesPagesWhileTwentyTimesThePageIndexIsAtMostTheTotal) {
    // Pages are fetched while 20 × page index ≤ total. A total of 19 gives page 0 only, 20 gives
    // pages 0 and 1 (20 ≤ 20), and 25 also gives two. Each count is multiplied by the 4 sub-areas.
    for (const auto& [total, expectedPages] : {std::pair{19, 1}, {20, 2}, {25, 2}}) {
        proxy.setPlan([total = total](const FakeRequest&) { return testutil::json(page(0, total)); });
        // Without a new folder, the second total's URLs are identical to the first's and would be
        // served from the cache with no request.
        cacheFolder = testutil::freshCacheFolder("pages" + QString::number(total));
        // The proxy's count accumulates over the loop, hence the difference.
        const int before = proxy.requestCount();
        Recorder recorder;
        const PoiSearchOutcome outcome = run(request(), recorder);
        EXPECT_FALSE(outcome.cancelled);
        EXPECT_EQ(proxy.requestCount() - before, 4 * expectedPages) << "total " << total;
        EXPECT_EQ(recorder.progress.back(), std::make_pair(4, 4));
        // The first page report carries total / 20 and index 0. For example, 25 gives (1, 0).
        EXPECT_EQ(recorder.pages.front(), std::make_pair(total / 20, 0));
    }
}

TEST_F(PoiSearchTest, AFullSubAreaIsSplitAndItsPiecesAppended) {
    // The first sub-area (its south-west corner is the box's) holds more than the service gives.
    proxy.setPlan([](const FakeRequest& r) {
        const QString bounds = testutil::queryItem(r.target, "bounds");
        // The first piece of the 2 × 2 split, written as south, west, north, east with six
        // decimals.
        const bool first = bounds == "39.900000,116.300000,39.905000,116.305000";
        // A total of 400 marks the first sub-area as fuller than the service returns. Every other
        // sub-area sends one result whose uid is its bounds text, so no two results repeat.
        return testutil::json(first ? page(0, 400)
                                    : page(0, 1, "[" + result(bounds.toStdString(), 39.901, 116.301) + "]"));
    });
    Recorder recorder;
    run(request(), recorder);
    const auto pages = pagesByBox();
    // 4 first-level sub-areas plus the 4 pieces of the first give 8 distinct bounds. The full one
    // is asked for page 0 only.
    EXPECT_EQ(pages.size(), 8u) << "the first sub-area stays and four pieces are added";
    EXPECT_EQ(pages.at("39.900000,116.300000,39.905000,116.305000"), std::vector<int>{0});
    // After the first sub-area finishes, 8 are already known, because its pieces are appended
    // before the report.
    EXPECT_EQ(recorder.progress.front(), std::make_pair(8, 1)) << "the progress maximum grows";
    EXPECT_EQ(recorder.progress.back(), std::make_pair(8, 8));
    // The 3 other sub-areas plus the 4 pieces give 7 unique results.
    EXPECT_EQ(recorder.listed.size(), 7u) << "the full page's own results are dropped";
}

TEST_F(PoiSearchTest, APieceTooSmallToSplitIsSearchedPageByPageAndItsLossCounted) {
    proxy.setPlan(
        [](const FakeRequest&) { return testutil::json(page(0, 400, "[" + result("u", 0, 0) + "]")); });
    PoiSearchRequest r = request();
    // About 1 m², too small to split, so each of the 4 sub-areas is paged. Pages 0 to 20 make 21
    // requests, since 20 × 20 ≤ 400. Each page sends one result, so 400 − 21 = 379 are counted
    // lost per sub-area.
    r.box = {{39.90001, 116.30001}, {39.90, 116.30}};  // about 1 m²
    Recorder recorder;
    const PoiSearchOutcome outcome = run(r, recorder);
    EXPECT_EQ(proxy.requestCount(), 4 * 21);
    EXPECT_EQ(outcome.lostResults, 4 * (400 - 21));
}

TEST_F(PoiSearchTest, KeysThatRunOutAreReplacedUntilNoneIsLeft) {
    // key1 and key2 are out of quota; key3 lasts for one sub-area.
    int key3Uses = 0;
    // key3 answers one empty page; after that, every request gets status 302.
    proxy.setPlan([&key3Uses](const FakeRequest& r) {
        const QString key = testutil::queryItem(r.target, "ak");
        if (key == "key3" && ++key3Uses <= 1) {
            return testutil::json(page(0, 0));
        }
        return testutil::json(R"({"status":302,"message":"天配额超限"})");
    });
    PoiSearchRequest r = request("key1;key2;key3");
    // 0.2 km² pieces give 3 × 3 = 9 sub-areas.
    r.subAreaKm2 = 0.2;  // 3 × 3 sub-areas
    Recorder recorder;
    const PoiSearchOutcome outcome = run(r, recorder);
    std::vector<QString> keys;
    for (const FakeRequest& r : proxy.requests()) {
        keys.push_back(testutil::queryItem(r.target, "ak"));
    }
    // Sub-area 1: key1 runs out. Sub-area 2: key2 runs out. Sub-area 3: key3 works; sub-area 4:
    // key3 runs out too, and sub-area 5 has no key left.
    EXPECT_EQ(keys, (std::vector<QString>{"key1", "key2", "key3", "key3"}));
    EXPECT_TRUE(outcome.cancelled);
    // 302 lies in 300–399, so infoText and the single error report both carry the quota text for
    // 300.
    EXPECT_EQ(outcome.infoText, baiduStatusText(300));
    ASSERT_EQ(recorder.errors.size(), 1u);
    EXPECT_EQ(recorder.errors[0], baiduStatusText(300));
    // Progress still ends at 9 of 9, although the search stops without keys.
    EXPECT_EQ(recorder.progress.back(), std::make_pair(9, 9));
}

TEST_F(PoiSearchTest, AStatusWithATextEndsTheSearchWithIt) {
    // Status 5 maps to a text, so the first request ends the search and no other sub-area is
    // asked.
    proxy.setPlan([](const FakeRequest&) { return testutil::json(R"({"status":5,"message":"AK非法"})"); });
    Recorder recorder;
    const PoiSearchOutcome outcome = run(request(), recorder);
    EXPECT_EQ(proxy.requestCount(), 1);
    EXPECT_TRUE(outcome.cancelled);
    EXPECT_EQ(recorder.errors, std::vector<QString>{QStringLiteral("密钥不存在或者非法")});
}

TEST_F(PoiSearchTest, AnAnswerWithoutStatusEndsTheSearchWithAnError) {
    proxy.setPlan([](const FakeRequest&) { return testutil::json(R"({"message":"?"})"); });
    Recorder recorder;
    // A missing status is thrown as PlaceServiceError rather than passed to the error callback.
    EXPECT_THROW(run(request(), recorder), PlaceServiceError);
    EXPECT_TRUE(recorder.errors.empty()) << "the error is shown once, by whoever ran the search";
}

TEST_F(PoiSearchTest, WithoutAKeyTheSearchNamesTheSetting) {
    Recorder recorder;
    try {
        run(request(""), recorder);
        FAIL() << "a search without keys must not start";
    } catch (const MissingKeyError& e) {
        EXPECT_EQ(e.key(), "BaiduAK");
        EXPECT_NE(std::string(e.what()).find("BaiduAK"), std::string::npos);
        EXPECT_NE(std::string(e.what()).find("设置"), std::string::npos);
    }
    // The missing key is detected before any request is made.
    EXPECT_EQ(proxy.requestCount(), 0);
}

TEST_F(PoiSearchTest, APolygonOfMoreThanThreePointsFiltersResultsAndUidlessResultsCarryNoUid) {
    // Results in BD-09; the polygon in GCJ-02 covers the west half of the box.
    const LatLng inside = gcjToBd(39.905, 116.302);
    // Longitude 116.308 lies east of the polygon's east edge at 116.305.
    const LatLng outside = gcjToBd(39.905, 116.308);
    const std::string results = "[" + result("in", inside.lat, inside.lng) + "," +
                                result("out", outside.lat, outside.lng) + R"(,{"name":"nouid"}])";
    proxy.setPlan([results](const FakeRequest&) { return testutil::json(page(0, 3, results)); });
    const LatLngList polygon{{39.89, 116.29}, {39.92, 116.29}, {39.92, 116.305}, {39.89, 116.305}};

    PoiSearchRequest r = request();
    r.polygon = polygon;
    Recorder filtered;
    run(r, filtered);
    std::set<QString> uids;
    for (const PoiData& poi : filtered.listed) {
        uids.insert(poi.uid);
    }
    EXPECT_EQ(uids.count("out"), 0u);
    EXPECT_EQ(uids.count("in"), 1u);
    // At least the "out" result is reported as dropped.
    EXPECT_GT(filtered.dropped, 0);

    r.polygon.pop_back();  // three points: only the box counts
    Recorder unfiltered;
    run(r, unfiltered);
    // Each of the 4 sub-areas answers the same page: "in" and "out" are reported once, the
    // result without uid (which can repeat nothing) every time.
    EXPECT_EQ(unfiltered.listed.size(), 2u + 4u);
    EXPECT_EQ(unfiltered.dropped, 0);
    // isListedPoi rejects the uidless results, so only "in" and "out" count.
    const auto listable = std::count_if(unfiltered.listed.begin(), unfiltered.listed.end(), isListedPoi);
    EXPECT_EQ(listable, 2) << "a result without uid is never listed";
}

// Neighbouring sub-areas give the same places again (the service also answers with places just
// outside a box): each place is reported once, where it came first, whatever the sub-area.
TEST_F(PoiSearchTest, APlaceFromSeveralSubAreasIsReportedOnce) {
    const std::string shared = result("a", 39.901, 116.301) + "," + result("b", 39.902, 116.302) + "," +
                               result("c", 39.903, 116.303);
    // The last sub-area is the north-east piece. Its "b" and the shared places already came from
    // the first sub-area, so only "own" is new.
    proxy.setPlan([shared](const FakeRequest& r) {
        // The last sub-area also holds a place of its own, between repeated ones.
        const bool last =
            testutil::queryItem(r.target, "bounds") == "39.905000,116.305000,39.910000,116.310000";
        return testutil::json(last ? page(0, 4,
                                          "[" + result("b", 39.902, 116.302) + "," +
                                              result("own", 39.907, 116.307) + "," + shared + "]")
                                   : page(0, 3, "[" + shared + "]"));
    });
    Recorder recorder;
    run(request(), recorder);
    std::vector<QString> uids;
    for (const PoiData& poi : recorder.listed) {
        uids.push_back(poi.uid);
    }
    EXPECT_EQ(uids, (std::vector<QString>{"a", "b", "c", "own"}));
    // One page per sub-area, since each total fits on page 0.
    EXPECT_EQ(proxy.requestCount(), 4);
}

// A service that cannot be asked ends the search with an error naming it: a dead service never
// reads as an area without places.
TEST_F(PoiSearchTest, TransportFailuresEndTheSearchWithAnErrorNamingTheService) {
    // Each case gives a label, the fake answer, and a text that must appear in the error. The
    // broken connection gives an empty text, which find always matches, so only the message prefix
    // is checked there.
    const struct {
        const char* what;
        FakeAnswer answer;
        const char* reason;
    } cases[] = {
        {"gateway page", FakeAnswer::error(502, "<html>Bad Gateway</html>"), "HTTP 502"},
        {"empty body", testutil::json(""), "回答为空"},
        {"html with 200", testutil::json("<html>Bad Gateway</html>"), "不是 JSON"},
        {"connection closed mid-answer",
         testutil::json(page(0, 1, "[" + result("u", 39.9, 116.3) + "]")).broken(), ""},
    };
    for (const auto& c : cases) {
        // The answer is copied into the plan, so it stays valid after the loop variable changes.
        proxy.setPlan([answer = c.answer](const FakeRequest&) { return answer; });
        cacheFolder = testutil::freshCacheFolder("transport");
        Recorder recorder;
        try {
            run(request(), recorder);
            ADD_FAILURE() << c.what << ": the search ended without an error";
        } catch (const WebServiceError& error) {
            const std::string text = error.what();
            // rfind from position 0 equal to 0 means the message starts with the prefix.
            EXPECT_EQ(text.rfind("百度地点检索连接失败：", 0), 0u) << c.what << ": " << text;
            EXPECT_NE(text.find(c.reason), std::string::npos) << c.what << ": " << text;
        }
        EXPECT_TRUE(recorder.listed.empty()) << c.what;
        // A failed answer must leave the fresh cache folder empty.
        EXPECT_TRUE(QDir(cacheFolder).isEmpty()) << c.what << ": a failure must not be cached";
    }
}

// Both runs use the same cache folder and the same URLs, so the second run is answered from the
// cache.
TEST_F(PoiSearchTest, ASecondIdenticalSearchMakesNoRequest) {
    proxy.setPlan(
        [](const FakeRequest&) { return testutil::json(page(0, 1, "[" + result("u", 39.9, 116.3) + "]")); });
    Recorder first;
    run(request(), first);
    const int requests = proxy.requestCount();
    EXPECT_EQ(requests, 4);
    Recorder second;
    run(request(), second);
    EXPECT_EQ(proxy.requestCount(), requests);
    EXPECT_EQ(second.listed.size(), first.listed.size());
}

TEST_F(PoiSearchTest, TheCancelFlagStopsBeforeTheNextSubArea) {
    proxy.setPlan(
        [](const FakeRequest&) { return testutil::json(page(0, 1, "[" + result("u", 39.9, 116.3) + "]")); });
    WebServiceClient client(makeWebServices(testutil::throughProxy(proxy), cacheFolder));
    PoiSearcher searcher(client, hosts);
    std::atomic<bool> cancel{false};
    Recorder recorder;
    PoiSearchReports reports = recorder.reports();
    // Replaces the progress report so that the first report, made after the first sub-area, sets
    // the flag. The search then stops with one request made.
    reports.progress = [&](int, int) { cancel = true; };
    const PoiSearchOutcome outcome = runPoiSearch(request(), searcher, reports, cancel);
    EXPECT_TRUE(outcome.cancelled);
    EXPECT_EQ(proxy.requestCount(), 1);
}

}  // namespace
}  // namespace korvane
