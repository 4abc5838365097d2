#include <gtest/gtest.h>
#include <httplib.h>

#include <string>
#include <thread>

#include "core/error.h"
#include "io/http_client.h"

namespace korvane {
namespace {

// A server on 127.0.0.1 that records the user agent and answers /ok, /missing (404), /big
// (larger than a document fetch takes) and /loop (a redirect to itself).
class EchoServer {
public:
    EchoServer() {
        m_server.Get("/ok", [this](const httplib::Request& request, httplib::Response& response) {
            m_userAgent = request.get_header_value("User-Agent");
            response.set_content("fine", "text/plain");
        });
        m_server.Get("/missing", [](const httplib::Request&, httplib::Response& response) {
            response.status = 404;
            response.set_content("no such thing", "text/plain");
        });
        m_server.Get("/big", [](const httplib::Request&, httplib::Response& response) {
            response.set_content(std::string(2 * 1024 * 1024, 'x'), "application/octet-stream");
        });
        m_server.Get("/loop", [](const httplib::Request&, httplib::Response& response) {
            response.set_redirect("/loop");
        });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        while (!m_server.is_running()) {
            std::this_thread::yield();
        }
    }
    ~EchoServer() {
        m_server.stop();
        m_thread.join();
    }
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(m_port) + path;
    }
    // Read after the request returned: the handler ran before the answer was sent.
    const std::string& userAgent() const { return m_userAgent; }

private:
    httplib::Server m_server;
    std::thread m_thread;
    int m_port = 0;
    std::string m_userAgent;
};

TEST(HttpClient, TileRequestsAndDocumentFetchesCarryTheOneUserAgent) {
    EchoServer server;
    HttpClient client;
    std::string body;
    const HttpResult result = client.get(server.url("/ok"), body);
    ASSERT_TRUE(result.answered) << result.error;
    EXPECT_EQ(result.status, 200);
    EXPECT_EQ(body, "fine");
    EXPECT_EQ(server.userAgent(), kUserAgent);

    const HttpReply reply = httpGet(server.url("/ok"));
    EXPECT_EQ(reply.body, "fine");
    EXPECT_EQ(server.userAgent(), kUserAgent);
}

TEST(HttpClient, ADocumentFetchReturnsAnyStatusButThrowsOnTransportFailures) {
    EchoServer server;
    const HttpReply missing = httpGet(server.url("/missing"));
    EXPECT_EQ(missing.status, 404);
    EXPECT_EQ(missing.body, "no such thing");

    EXPECT_THROW(httpGet(server.url("/big")), HttpError);   // above the 1 MiB of a document
    EXPECT_THROW(httpGet(server.url("/loop")), HttpError);  // redirects never end
    EXPECT_THROW(httpGet("file:///etc/hostname"), HttpError);
}

TEST(HttpClient, ATileClientCountsTheLastRedirectAsTheAnswerAndReportsOversizedBodies) {
    EchoServer server;
    HttpClient client;
    HttpClientOptions options;
    options.maxBodyBytes = 1024;
    client.configure(options);
    std::string body;

    const HttpResult loop = client.get(server.url("/loop"), body);
    EXPECT_TRUE(loop.answered);
    EXPECT_EQ(loop.status, 302);

    const HttpResult big = client.get(server.url("/big"), body);
    EXPECT_FALSE(big.answered);
    EXPECT_NE(big.error.find("1024"), std::string::npos) << big.error;

    // The same handle goes on serving after a failure.
    EXPECT_TRUE(client.get(server.url("/ok"), body).answered);
    EXPECT_EQ(body, "fine");
}

TEST(HttpClient, ProxySettingsBecomeAProxyAddress) {
    struct Case {
        std::string host, port, url;
    };
    const Case valid[] = {
        {"proxy.local", "8080", "http://proxy.local:8080"},
        {"10.0.0.1", "3128", "http://10.0.0.1:3128"},
        {"::1", "3128", "http://[::1]:3128"},
        {"[fe80::1]", "65535", "http://[fe80::1]:65535"},
    };
    for (const Case& c : valid) {
        EXPECT_EQ(httpProxyUrl(c.host, c.port), c.url) << c.host;
    }
    for (const std::string port : {"0", "65536", "80a", "", "-1", " 80"}) {
        EXPECT_THROW(httpProxyUrl("proxy.local", port), ConversionError) << '"' << port << '"';
    }
}

}  // namespace
}  // namespace korvane
