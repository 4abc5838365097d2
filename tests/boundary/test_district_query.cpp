// Outline queries against a loopback fake of the district web service: the request's form,
// the longest ring kept, refused answers drawing nothing, incomplete answers reported, and
// cached answers costing no request.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "boundary/district_query.h"
#include "config/settings.h"
#include "places/place_errors.h"
#include "platform/secret_store.h"
#include "services/service_hosts.h"
#include "services/web_service_client.h"
#include "services/web_services.h"
#include "support/loopback_server.h"

namespace korvane {
namespace {

const std::string kKey = "0123456789abcdef0123456789abcdef";

// The district service on 127.0.0.1: answers every query with `m_answer`; what was asked is
// read from the server's record.
class FakeDistrictService {
public:
    FakeDistrictService() {
        m_server.get("/v3/config/district", [this](const httplib::Request&, httplib::Response& response) {
            response.set_content(m_answer, "application/json");
        });
        m_server.start();
    }
    std::string host() const { return m_server.host(); }
    int requests() const { return m_server.requestCount(); }
    std::string lastKeywords() const { return lastParam("keywords"); }
    std::string lastLevel() const { return lastParam("level"); }

    std::string m_answer;

private:
    std::string lastParam(const std::string& key) const {
        const auto request = m_server.lastRequest();
        return request ? request->param(key) : std::string();
    }

    testutil::LoopbackServer m_server;  // last: stopped before the answer goes
};

std::string answer(const std::string& status, const std::string& polyline) {
    return "{\"status\":\"" + status +
           "\",\"count\":\"1\",\"districts\":[{\"name\":\"东城区\",\"citycode\":\"010\","
           "\"adcode\":\"110101\",\"polyline\":\"" +
           polyline + "\",\"center\":\"116.4,39.9\",\"level\":\"district\"}]}";
}

class DistrictQueryTest : public ::testing::Test {
protected:
    DistrictService service() const {
        DistrictService s;
        s.host = fake.host();
        s.key = kKey;
        s.transport = makeWebServices({}, cache.path());
        return s;
    }
    FakeDistrictService fake;
    QTemporaryDir cache;
};

TEST_F(DistrictQueryTest, KeepsTheLongestRingAndSendsTheLevelAndKeyword) {
    const std::string ring10 = "1.0,2.0;34";                  // 10 characters
    const std::string first25 = "116.1,39.1;116.2,39.2;1.1";  // 25 characters
    const std::string second25 = "116.3,39.3;116.4,39.4;2.2";
    fake.m_answer = answer("1", ring10 + "|" + first25 + "|" + second25);
    const PartitionDistricts result = queryDistricts(service(), "东城区", DistrictLevel::City);
    ASSERT_EQ(result.size(), 1U);
    EXPECT_EQ(result[0].coords, first25);
    EXPECT_EQ(result[0].adcode, "110101");
    EXPECT_EQ(fake.lastKeywords(), "东城区");
    EXPECT_EQ(fake.lastLevel(), "city");
}

TEST_F(DistrictQueryTest, ACachedAnswerMakesNoRequest) {
    fake.m_answer = answer("1", "116.1,39.1;116.2,39.2;116.3,39.1");
    ASSERT_EQ(queryDistricts(service(), "海淀区", DistrictLevel::City).size(), 1U);
    fake.m_answer = answer("0", "");
    EXPECT_EQ(queryDistricts(service(), "海淀区", DistrictLevel::City).size(), 1U);
    EXPECT_EQ(fake.requests(), 1);
    EXPECT_EQ(queryDistricts(service(), "海淀区", DistrictLevel::District).size(), 0U);  // another URL
    EXPECT_EQ(fake.requests(), 2);
}

TEST_F(DistrictQueryTest, RefusedOrBrokenAnswersGiveNothingAndIncompleteOnesAreErrors) {
    const struct {
        std::string body;
        bool throws;
    } cases[] = {
        {answer("0", "1,2;3,4"), false},  // the service refused (a bad key)
        {"not json", false},
        {"[1,2]", false},
        {"{\"status\":\"1\",\"count\":\"1\"}", true},
        {"{\"status\":\"1\",\"count\":\"1\",\"districts\":[{\"name\":\"x\"}]}", true},
    };
    for (const auto& c : cases) {
        if (c.throws) {
            EXPECT_THROW(parseDistrictAnswer(c.body), DistrictAnswerError) << c.body;
        } else {
            EXPECT_TRUE(parseDistrictAnswer(c.body).empty()) << c.body;
        }
    }
    // No server at all is a failure that names the service, never "no outline"; nothing cached.
    DistrictService nowhere = service();
    nowhere.host = "127.0.0.1:1";
    try {
        queryDistricts(nowhere, "东城区", DistrictLevel::City);
        ADD_FAILURE() << "a service that cannot be reached gave an answer";
    } catch (const WebServiceError& error) {
        EXPECT_NE(std::string(error.what()).find("高德地图行政区划服务连接失败"), std::string::npos)
            << error.what();
    }
    EXPECT_TRUE(QDir(cache.path()).isEmpty());
}

// sources.json moves the service (so users follow a moved host and tests reach a fake); the
// request then goes to that host with the settings' key, and its answer lands in the shared
// web cache under the MD5 of the URL.
TEST_F(DistrictQueryTest, SourcesJsonMovesTheServiceAndTheSharedCacheKeepsTheAnswer) {
    auto settings = std::make_unique<Settings>(QString(), makeMemorySecretStore());
    settings->setText(kDistrictKeySetting, QString::fromStdString(kKey));
    const QByteArray json = QByteArray("[{\"services\": {\"amapDistrict\": {\"host\": \"") +
                            QByteArray::fromStdString(fake.host()) + "\"}}}]";
    std::vector<std::string> problems;
    const ServiceHosts hosts = ServiceHosts::fromJson(json, "sources.json", problems);
    EXPECT_TRUE(problems.empty());
    DistrictService moved = districtServiceFromSettings(*settings, hosts);
    EXPECT_EQ(moved.host, fake.host());
    EXPECT_EQ(moved.key, kKey);
    EXPECT_EQ(districtServiceFromSettings(*settings, ServiceHosts()).host, "restapi.amap.com");

    moved.transport = makeWebServices({}, cache.path());
    fake.m_answer = answer("1", "116.1,39.1;116.2,39.2;116.3,39.1");
    ASSERT_EQ(queryDistricts(moved, "西城区", DistrictLevel::District).size(), 1U);
    const std::string url = districtQueryUrl(moved, "西城区", DistrictLevel::District);
    EXPECT_EQ(url.rfind("http://" + fake.host() + "/", 0), 0U) << url;
    EXPECT_TRUE(QFile::exists(QDir(cache.path()).filePath(ResponseCache::fileName(url))));

    moved.https = true;
    EXPECT_EQ(districtQueryUrl(moved, "x", DistrictLevel::City).rfind("https://", 0), 0U);
}

TEST(DistrictQuery, UrlKeyFormAndLongestRing) {
    DistrictService s;
    s.key = kKey;
    EXPECT_EQ(districtQueryUrl(s, "北京 市", DistrictLevel::Province),
              "http://restapi.amap.com/v3/config/district?subdistrict=0&extensions=all&level=province&key=" +
                  kKey + "&s=rsv3&output=json&keywords=%E5%8C%97%E4%BA%AC%20%E5%B8%82");
    EXPECT_TRUE(isDistrictKey(kKey));
    EXPECT_FALSE(isDistrictKey("abc"));
    EXPECT_FALSE(isDistrictKey(std::string(32, 'g')));
    EXPECT_EQ(longestRing("ab|cd"), "ab");
    EXPECT_EQ(longestRing(""), "");
    EXPECT_EQ(longestRing("a|bcd|"), "bcd");
}

}  // namespace
}  // namespace korvane
