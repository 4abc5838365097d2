// The response cache in front of the web services, against the in-memory stub: what each
// service's policy keeps, what is never kept, and how long a kept answer serves.

#include <gtest/gtest.h>

#include <memory>

#include <QDateTime>
#include <QDir>
#include <QFile>

#include "places/fake_place_services.h"
#include "services/response_cache.h"
#include "services/service_errors.h"
#include "services/stub_transport.h"
#include "services/web_service_client.h"

namespace korvane {
namespace {

std::size_t requestsFor(const StubTransport& stub, const std::string& url) {
    std::size_t count = 0;
    for (const ServiceRequest& request : stub.requests()) {
        count += request.url == url ? 1 : 0;
    }
    return count;
}

// The services' table: the lookups of places, addresses and outlines are kept; routes and
// heights are asked every time. Of a kept service only a 200 answer that reads as a JSON object
// is kept: every other answer is asked again.
TEST(ResponseCache, KeepsWhatTheServicesPolicyKeepsAndNeverAFailure) {
    auto stub = std::make_shared<StubTransport>();
    stub->answer("/ok", StubTransport::reply(R"({"status":0})"));
    stub->answer("/status", StubTransport::reply(R"({"status":0})", 503));
    stub->answer("/html", StubTransport::reply("<html>maintenance</html>"));
    stub->answer("/down", StubTransport::failed(FetchFailure::Network, "Couldn't connect to server"));
    const QString folder = testutil::freshCacheFolder("policy");
    WebServiceClient client(std::make_shared<ResponseCache>(stub, folder));

    const struct {
        WebService service;
        const char* url;
        bool kept;
    } cases[] = {
        {WebService::BaiduPlace, "http://a.example.org/ok?q=1", true},
        {WebService::TencentWebService, "http://b.example.org/ok?q=1", true},
        {WebService::TencentMap, "http://c.example.org/ok?q=1", true},
        {WebService::GoogleGeocode, "http://d.example.org/ok?q=1", true},
        {WebService::AmapDistrict, "http://e.example.org/ok?q=1", true},
        {WebService::GoogleMaps, "http://f.example.org/ok?q=1", false},
        {WebService::BaiduPlace, "http://a.example.org/status", false},
        {WebService::BaiduPlace, "http://a.example.org/html", false},
        {WebService::BaiduPlace, "http://a.example.org/down", false},
    };
    for (const auto& c : cases) {
        for (int round = 0; round < 2; ++round) {
            try {
                client.fetchJsonObject(c.service, c.url);
            } catch (const WebServiceError&) {
                // The failing answers: what counts is whether they were kept.
            }
        }
        EXPECT_EQ(requestsFor(*stub, c.url), c.kept ? 1u : 2u) << c.url;
        EXPECT_EQ(QFile::exists(QDir(folder).filePath(ResponseCache::fileName(c.url))), c.kept) << c.url;
    }
}

// A kept answer serves for its service's lifetime; an older one is dropped and asked again. A
// lifetime of 0 never expires. forget() drops a kept answer at once.
TEST(ResponseCache, AKeptAnswerServesForItsLifetime) {
    auto stub = std::make_shared<StubTransport>();
    stub->answer("/", StubTransport::reply(R"({"status":0})"));
    const QString folder = testutil::freshCacheFolder("lifetime");
    const auto hourLong = [](WebService service) {
        return service == WebService::BaiduPlace ? CachePolicy{true, std::chrono::hours(1)}
                                                 : CachePolicy{true, std::chrono::seconds(0)};
    };
    auto cache = std::make_shared<ResponseCache>(stub, folder, hourLong);
    const auto age = [&](const std::string& url, int seconds) {
        QFile file(QDir(folder).filePath(ResponseCache::fileName(url)));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-seconds),
                                     QFileDevice::FileModificationTime));
    };
    const ServiceRequest hourly{WebService::BaiduPlace, "http://a.example.org/p?q=1"};
    const ServiceRequest lasting{WebService::GoogleGeocode, "http://d.example.org/g?q=1"};

    for (const ServiceRequest& request : {hourly, lasting}) {
        EXPECT_FALSE(cache->fetch(request).fromCache) << request.url;
        age(request.url, 30 * 60);
        EXPECT_TRUE(cache->fetch(request).fromCache) << request.url << ": within its lifetime";
        age(request.url, 3 * 60 * 60);
    }
    EXPECT_FALSE(cache->fetch(hourly).fromCache) << "past its lifetime";
    EXPECT_TRUE(cache->fetch(lasting).fromCache) << "a lifetime of 0 never ends";
    EXPECT_EQ(requestsFor(*stub, hourly.url), 2u);
    EXPECT_EQ(requestsFor(*stub, lasting.url), 1u);

    cache->forget(lasting.url);
    EXPECT_FALSE(cache->fetch(lasting).fromCache);
    EXPECT_EQ(requestsFor(*stub, lasting.url), 2u);
}

// The client reads the seam's failures as the errors a user sees: a network failure is told
// apart from a cancelled request and from every answer the service did give.
TEST(WebServiceClientOnTheSeam, NetworkFailuresAndCancelsAreToldApart) {
    auto stub = std::make_shared<StubTransport>();
    stub->answer("/cancelled", StubTransport::failed(FetchFailure::Cancelled, ""));
    WebServiceClient client(stub);
    try {
        client.get(WebService::TencentMap, "http://c.example.org/unanswered?key=SECRET");
        ADD_FAILURE() << "no error";
    } catch (const WebServiceError& error) {
        EXPECT_EQ(error.failure(), WebServiceFailure::Network);
        EXPECT_EQ(std::string(error.what()).rfind("腾讯地图地址服务连接失败：", 0), 0u) << error.what();
        EXPECT_EQ(std::string(error.what()).find("SECRET"), std::string::npos) << error.what();
    }
    EXPECT_THROW(client.get(WebService::TencentMap, "http://c.example.org/cancelled"), Cancelled);
}

}  // namespace
}  // namespace korvane
