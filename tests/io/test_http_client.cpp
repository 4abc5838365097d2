/*
 * Tests the two HTTP paths against a local loopback server: HttpClient, a reusable handle that
 * returns an HttpResult, and httpGet, a one-shot document fetch that returns an HttpReply or
 * throws HttpError. EchoServer registers its routes, starts the server, and reports the User-Agent
 * of the latest request, so each call is checked right after it is made. A further test covers
 * httpProxyUrl, which turns a host and port text into a proxy address or throws ConversionError.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/error.h"
#include "io/http_client.h"
#include "support/loopback_server.h"

namespace korvane {
namespace {

// A server on 127.0.0.1 that answers /ok, /missing (404), /big (larger than a document fetch
// takes) and /loop (a redirect to itself).
class EchoServer {
public:
    // All routes are registered before start(), which begins serving them.
    EchoServer() {
        m_server.get("/ok", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("fine", "text/plain");
        });
        m_server.get("/missing", [](const httplib::Request&, httplib::Response& response) {
            response.status = 404;
            response.set_content("no such thing", "text/plain");
        });
        m_server.get("/big", [](const httplib::Request&, httplib::Response& response) {
            response.set_content(std::string(2 * 1024 * 1024, 'x'), "application/octet-stream");
        });
        m_server.get("/loop", [](const httplib::Request&, httplib::Response& response) {
            // The redirect points back at /loop, so a client that keeps following it never gets a
            // final answer.
            response.set_redirect("/loop");
        });
        m_server.start();
    }
    std::string url(const std::string& path) const { return m_server.url(path); }
    // The user agent of the latest request.
    std::string userAgent() const {
        const auto request = m_server.lastRequest();
        // Empty when no request has arrived yet.
        return request ? request->header("User-Agent") : std::string();
    }

private:
    testutil::LoopbackServer m_server;
};

TEST(HttpClient, TileRequestsAndDocumentFetchesCarryTheOneUserAgent) {
    EchoServer server;
    HttpClient client;
    std::string body;
    const HttpResult result = client.get(server.url("/ok"), body);
    ASSERT_TRUE(result.answered) << result.error;
    EXPECT_EQ(result.status, 200);
    EXPECT_EQ(body, "fine");
    // Checked after each call, because lastRequest only keeps the latest request.
    EXPECT_EQ(server.userAgent(), kUserAgent);

    const HttpReply reply = httpGet(server.url("/ok"));
    EXPECT_EQ(reply.body, "fine");
    EXPECT_EQ(server.userAgent(), kUserAgent);
}

// A 404 is a normal reply with its body; only transport problems throw: a body over the document
// limit, an endless redirect chain, and a non-HTTP scheme.
TEST(HttpClient, ADocumentFetchReturnsAnyStatusButThrowsOnTransportFailures) {
    EchoServer server;
    const HttpReply missing = httpGet(server.url("/missing"));
    EXPECT_EQ(missing.status, 404);
    EXPECT_EQ(missing.body, "no such thing");

    EXPECT_THROW(httpGet(server.url("/big")), HttpError);   // above the 1 MiB of a document
    EXPECT_THROW(httpGet(server.url("/loop")), HttpError);  // redirects never end
    EXPECT_THROW(httpGet("file:///etc/hostname"), HttpError);
}

// Here the tile client ends the redirect loop by treating the last 302 as its answer, whereas
// httpGet throws for the same URL. With maxBodyBytes set to 1024, the 2 MiB body counts as
// unanswered, and the error text names the limit.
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
    // A bare IPv6 host gets square brackets, and a host already in brackets keeps them unchanged;
    // 65535 is the highest port accepted.
    const Case valid[] = {
        {"proxy.local", "8080", "http://proxy.local:8080"},
        {"10.0.0.1", "3128", "http://10.0.0.1:3128"},
        {"::1", "3128", "http://[::1]:3128"},
        {"[fe80::1]", "65535", "http://[fe80::1]:65535"},
    };
    for (const Case& c : valid) {
        EXPECT_EQ(httpProxyUrl(c.host, c.port), c.url) << c.host;
    }
    // Rejected: 0 and 65536, which fall outside 1 to 65535, a trailing letter, an empty port, a
    // sign and a leading space.
    for (const std::string port : {"0", "65536", "80a", "", "-1", " 80"}) {
        EXPECT_THROW(httpProxyUrl("proxy.local", port), ConversionError) << '"' << port << '"';
    }
}

}  // namespace
}  // namespace korvane
