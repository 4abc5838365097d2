/*
 * Exercises WebServiceClient built by makeWebServices, mostly with a FakeTileProxy as its HTTP
 * proxy and a fresh cache folder per test, along with the ServiceHosts parsing of sources.json.
 * The proxy is fed a queue of answers, a plan chosen per request, or a default answer, and its
 * request list is how each test counts what reached the network. The checks cover which answers
 * are cached and under what file name, the error texts and failure kinds, and the proxy and
 * time-out options taken from Settings. They also cover concurrent writers of one cache file, GBK
 * decoding, the command line's clearing of the cache folder, and which host entries are accepted.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <thread>

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

#include "config/app_folders.h"
#include "config/settings.h"
#include "config/source_overrides.h"
#include "places/fake_place_services.h"
#include "platform/secret_store.h"
#include "services/service_hosts.h"
#include "services/web_service_client.h"
#include "services/web_services.h"
#include "support/cli_runner.h"

namespace korvane {
namespace {

using testutil::FakeAnswer;
using testutil::FakeRequest;
using testutil::FakeTileProxy;

TEST(WebServiceClient, CachesOnlyReadableOkAnswersUnderTheMd5OfTheUrlInAPrivateFolder) {
    FakeTileProxy proxy;
    const QString folder = testutil::freshCacheFolder("ok");
    WebServiceClient client(makeWebServices(testutil::throughProxy(proxy), folder));
    const std::string url = "http://api.map.baidu.com/place/v2/search?query=%E9%85%92%E5%BA%97";

    // Only one answer is queued, so the second lookup can succeed only from the cache.
    proxy.enqueue({testutil::json("{\"status\":0}")});
    EXPECT_EQ(client.fetchJsonObject(WebService::BaiduPlace, url).value("status").toInt(-1), 0);
    EXPECT_EQ(client.fetchJsonObject(WebService::BaiduPlace, url).value("status").toInt(-1), 0);
    ASSERT_EQ(proxy.requestCount(), 1) << "the second lookup must come from the cache";
    // Through the configured proxy, with the program's user agent.
    EXPECT_EQ(proxy.requests()[0].target, url);
    // The target is the full absolute URL, as a plain HTTP proxy receives it.
    EXPECT_EQ(proxy.requests()[0].userAgent, kUserAgent);

    // The file name is the lowercase hex MD5 of the URL's bytes, 32 characters long.
    const QString name = QString::fromLatin1(
        QCryptographicHash::hash(QByteArray::fromStdString(url), QCryptographicHash::Md5).toHex());
    EXPECT_EQ(ResponseCache::fileName(url), name);
    EXPECT_TRUE(QFile::exists(QDir(folder).filePath(name)));
    struct stat info {};
    ASSERT_EQ(::stat(folder.toLocal8Bit().constData(), &info), 0);
    // Only the permission bits are compared: 0700 leaves the folder to its owner alone.
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // Failures are errors and never stored: the next lookup asks again.
    const std::string other = "http://api.map.baidu.com/other";
    // There is one answer for each of the two lookups: a 503, then a body that is not JSON. The
    // request count goes from 1 to 3, and no file is kept.
    proxy.enqueue({FakeAnswer::error(503, "busy"), testutil::json("<html>502</html>")});
    EXPECT_THROW(client.fetchJsonObject(WebService::BaiduPlace, other), WebServiceError);
    EXPECT_THROW(client.fetchJsonObject(WebService::BaiduPlace, other), WebServiceError);
    EXPECT_EQ(proxy.requestCount(), 3);
    EXPECT_FALSE(QFile::exists(QDir(folder).filePath(ResponseCache::fileName(other))));

    // A cached file this version cannot read (an older version kept an HTML page) is dropped
    // and the answer fetched again.
    const std::string stale = "http://api.map.baidu.com/stale";
    {
        // The file is planted under the name the cache would use, with contents that do not parse
        // as JSON.
        QFile file(QDir(folder).filePath(ResponseCache::fileName(stale)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<html>gateway</html>");
    }
    proxy.enqueue({testutil::json("{\"status\":7}")});
    EXPECT_EQ(client.fetchJsonObject(WebService::BaiduPlace, stale).value("status").toInt(), 7);
    // The fourth request and the status of 7 show that the planted file was not served.
    EXPECT_EQ(proxy.requestCount(), 4);
}

// Every way a service fails is an error that names the service and the reason, in the words a
// user reads, and never the request's address (it carries the key). A closed port and a stalled
// answer are network failures, told apart from answers the service did give.
TEST(WebServiceClient, FailuresNameTheServiceAndTheReason) {
    FakeTileProxy proxy;
    testutil::ClosedPort closed;
    HttpClientOptions down;
    // Pointing the proxy at a port nobody listens on makes the connection itself fail.
    down.proxyUrl = httpProxyUrl("127.0.0.1", std::to_string(closed.port()));
    HttpClientOptions impatient = testutil::throughProxy(proxy);
    // A one-second transfer time-out against a held-back answer yields the timed-out network
    // failure.
    impatient.transferTimeout = std::chrono::seconds(1);
    // In the too-large case, 1,100,000 characters of padding put the body past the 1 MB limit
    // whichever way a megabyte is counted.
    const struct {
        const char* what;
        HttpClientOptions options;
        FakeAnswer answer;
        WebService service;
        const char* reason;
        WebServiceFailure failure;
    } cases[] = {
        {"closed port", down, {}, WebService::BaiduPlace, "connect", WebServiceFailure::Network},
        {"gateway page", testutil::throughProxy(proxy),
         FakeAnswer::error(502, "<html><title>502 Bad Gateway</title></html>"), WebService::BaiduPlace,
         "HTTP 502", WebServiceFailure::Status},
        {"empty body", testutil::throughProxy(proxy), testutil::json(""), WebService::TencentWebService,
         "回答为空", WebServiceFailure::Empty},
        {"html body", testutil::throughProxy(proxy), testutil::json("<html><body>维护中</body></html>"),
         WebService::GoogleGeocode, "回答不是 JSON（“<html><body>", WebServiceFailure::NotJson},
        {"too large", testutil::throughProxy(proxy),
         testutil::json("{\"a\":\"" + std::string(1100000, 'x') + "\"}"), WebService::BaiduPlace,
         "回答超过 1 MB 的上限", WebServiceFailure::TooLarge},
        {"stalled", impatient, testutil::json("{}").heldBack(), WebService::AmapDistrict, "timed out",
         WebServiceFailure::Network},
    };
    for (const auto& c : cases) {
        // The answer is captured by value, so the plan holds its own copy for the case being run.
        proxy.setPlan([answer = c.answer](const FakeRequest&) { return answer; });
        // A fresh folder per case lets the emptiness check below prove that no failing answer was
        // stored.
        const QString folder = testutil::freshCacheFolder("fail");
        WebServiceClient client(makeWebServices(c.options, folder));
        const std::string url = "http://api.example.org/x?key=SECRETKEY";
        try {
            client.fetchJsonObject(c.service, url);
            ADD_FAILURE() << c.what << ": no error";
        } catch (const WebServiceError& error) {
            const std::string text = error.what();
            // Every case is ErrorKind::Network; only failure() tells the cases apart.
            EXPECT_EQ(error.kind(), ErrorKind::Network);
            EXPECT_EQ(error.failure(), c.failure) << c.what;
            // rfind with position 0 can match only at the start, so this checks that the text
            // begins with the service title followed by the connection-failed words.
            EXPECT_EQ(text.rfind(ServiceHosts::serviceTitle(c.service).toStdString() + "连接失败：", 0), 0u)
                << c.what << ": " << text;
            EXPECT_NE(text.find(c.reason), std::string::npos) << c.what << ": " << text;
            EXPECT_EQ(text.find("SECRETKEY"), std::string::npos) << c.what << ": " << text;
        }
        EXPECT_TRUE(QDir(folder).isEmpty()) << c.what;
    }
    // Lets go of the answer held back for the stalled case.
    proxy.release();
}

TEST(WebServiceClient, SettingsGiveTheConfiguredProxyWithItsCredentials) {
    auto settings = std::make_unique<Settings>(QString(), makeMemorySecretStore());
    // ProxyType 2 gives an http proxy URL built from host and port, while the user and password
    // are passed separately rather than inside the URL.
    settings->setText("ProxyType", "2");
    settings->setText("ProxyHost", "10.1.2.3");
    settings->setText("ProxyPort", "3128");
    settings->setText("ProxyUser", "anna");
    settings->setText("ProxyPass", "s3cret");
    const HttpClientOptions options = webServiceOptions(*settings);
    EXPECT_EQ(options.proxyUrl, "http://10.1.2.3:3128");
    EXPECT_EQ(options.proxyUser, "anna");
    EXPECT_EQ(options.proxyPassword, "s3cret");
    settings->setText("ProxyType", "0");
    EXPECT_TRUE(webServiceOptions(*settings).proxyUrl.empty());

    // The time-outs are the settings' (as tile downloads use them).
    settings->setText("ConnectTimeout", "3");
    settings->setText("TransferTimeout", "7");
    EXPECT_EQ(webServiceOptions(*settings).connectTimeout, std::chrono::seconds(3));
    EXPECT_EQ(webServiceOptions(*settings).transferTimeout, std::chrono::seconds(7));
}

// Two lookups of one URL at the same time both write the file; a reader in between must only
// ever see the whole answer.
TEST(WebServiceClient, RacingLookupsNeverLeaveATornCacheFile) {
    FakeTileProxy proxy;
    const std::string body(512 * 1024, 'x');
    // Each answer is slowed by 20 ms so that the four lookups of a round overlap, and the 512 KiB
    // body makes each write long enough for the reader to catch a partial file.
    proxy.setDefaultAnswer(testutil::json("{\"x\":\"" + body + "\"}").slow(std::chrono::milliseconds(20)));
    const QString folder = testutil::freshCacheFolder("race");
    const std::string url = "http://apis.map.qq.com/ws/geocoder/v1/?location=39.90,116.40";
    const QString file = QDir(folder).filePath(ResponseCache::fileName(url));

    std::atomic<bool> done{false};
    std::atomic<int> torn{0};
    std::thread reader([&] {
        while (!done) {
            QFile cached(file);
            // The whole file is the body plus 8 characters: the 6 of {"x":" before it and the 2 of
            // "} after it. Any other size of a file that opens counts as torn.
            if (cached.open(QIODevice::ReadOnly) && cached.size() != static_cast<qint64>(body.size() + 8)) {
                ++torn;
            }
        }
    });
    for (int round = 0; round < 4; ++round) {
        // Removing the file each round makes every round fetch and write again instead of reading
        // the cache.
        QFile::remove(file);
        std::vector<std::thread> lookups;
        for (int i = 0; i < 4; ++i) {
            lookups.emplace_back([&] {
                // Each thread builds its own client over the shared folder, so the writers share
                // nothing but the file.
                WebServiceClient client(makeWebServices(testutil::throughProxy(proxy), folder));
                EXPECT_EQ(
                    client.fetchJsonObject(WebService::TencentWebService, url).value("x").toString().size(),
                    static_cast<qsizetype>(body.size()));
            });
        }
        for (auto& lookup : lookups) {
            lookup.join();
        }
    }
    done = true;
    reader.join();
    EXPECT_EQ(torn, 0);
    // QDir::Hidden also counts dot-files, so a leftover hidden temporary file would fail this
    // check.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 1) << "no temporary file stays";
}

TEST(WebServiceClient, GbkAnswersAreDecoded) {
    // "北京市" in GBK.
    const QByteArray gbk("\xB1\xB1\xBE\xA9\xCA\xD0");
    EXPECT_EQ(decodeText(gbk, TextEncoding::Gbk), QStringLiteral("北京市"));
    EXPECT_EQ(decodeText(QStringLiteral("北京市").toUtf8(), TextEncoding::Utf8), QStringLiteral("北京市"));
}

TEST(WebServiceCache, CliClearWebEmptiesTheDefaultCacheFolder) {
    const QString folder = ResponseCache::defaultFolder();
    ASSERT_TRUE(QDir().mkpath(folder));
    // These names are shaped like MD5 cache file names and are written straight into the default
    // folder.
    for (const char* name : {"0123456789abcdef0123456789abcdef", "fedcba9876543210fedcba9876543210"}) {
        QFile file(QDir(folder).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("{}");
    }
    const auto result = cli::testing::run("cache", {"clear-web"});
    EXPECT_EQ(result.status, 0) << result.err;
    // The count in the output is the two files planted above.
    EXPECT_EQ(result.out, "2 cached web-service answers removed\n");
    EXPECT_TRUE(QDir(folder).isEmpty());
    // clear-all gives status 2, unlike the 0 of clear-web.
    EXPECT_EQ(cli::testing::run("cache", {"clear-all"}).status, 2);
}

TEST(ServiceHosts, SourcesJsonMovesAServiceAndTheSourceOverridesLeaveTheEntryAlone) {
    const QByteArray json = R"([
        {"ordinal": 44, "host": "tiles.example.org"},
        {"services": {"baiduPlace": {"host": "127.0.0.1:8080"},
                      "googleGeocode": {"host": "geo.example.org", "https": true},
                      "nosuch": {"host": "x.example.org"},
                      "tencentMap": {"host": "bad host/"}}}
    ])";
    std::vector<std::string> problems;
    // The unknown nosuch service and the host containing a slash each add one problem, in that
    // order, and the refused tencentMap keeps its built-in host. The https flag picks the base
    // URL's scheme, and the ordinal entry raises no problem here.
    const ServiceHosts hosts = ServiceHosts::fromJson(json, "sources.json", problems);
    EXPECT_EQ(hosts.baseUrl(WebService::BaiduPlace), "http://127.0.0.1:8080");
    EXPECT_EQ(hosts.baseUrl(WebService::GoogleGeocode), "https://geo.example.org");
    EXPECT_EQ(hosts.baseUrl(WebService::TencentMap), ServiceHosts().baseUrl(WebService::TencentMap));
    ASSERT_EQ(problems.size(), 2u);
    EXPECT_NE(problems[0].find("nosuch"), std::string::npos);
    EXPECT_NE(problems[1].find("tencentMap"), std::string::npos);

    // The same JSON given to applySourceOverrides applies only the ordinal entry and raises no
    // problem for the services entry.
    const SourceOverrideResult sources = applySourceOverrides(builtInSourceTemplates(), json, "sources.json");
    EXPECT_EQ(sources.applied, 1);
    EXPECT_TRUE(sources.problems.empty()) << sources.problems.front();
}

// Only the page's tile hosts hold a server number; a web service's host never does.
TEST(ServiceHosts, ServerNumbersOnlyInThePageTileHosts) {
    struct Case {
        const char* entry;
        WebService service;
        std::string expected;  // empty: refused, the built-in host stays
    };
    // {s} is accepted only in a page tile host. {x} in a tile host and {s} in a web-service host
    // are each refused with one problem.
    const Case cases[] = {
        {R"("baiduRoadImage": {"host": "road{s}.example.org:8080"})", WebService::BaiduRoadImage,
         "http://road{s}.example.org:8080"},
        {R"("baiduLabelImage": {"host": "127.0.0.1:9", "https": true})", WebService::BaiduLabelImage,
         "https://127.0.0.1:9"},
        {R"("baiduLabelImage": {"host": "a{x}.example.org"})", WebService::BaiduLabelImage, ""},
        {R"("baiduPlace": {"host": "api{s}.example.org"})", WebService::BaiduPlace, ""},
    };
    for (const Case& c : cases) {
        std::vector<std::string> problems;
        const QByteArray json = QByteArray(R"([{"services": {)") + c.entry + "}}]";
        const ServiceHosts hosts = ServiceHosts::fromJson(json, "sources.json", problems);
        if (c.expected.empty()) {
            EXPECT_EQ(hosts.baseUrl(c.service), ServiceHosts().baseUrl(c.service)) << c.entry;
            EXPECT_EQ(problems.size(), 1u) << c.entry;
        } else {
            EXPECT_EQ(hosts.baseUrl(c.service), c.expected) << c.entry;
            EXPECT_TRUE(problems.empty()) << c.entry;
        }
    }
}

}  // namespace
}  // namespace korvane
