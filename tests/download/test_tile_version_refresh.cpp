/*
 * Checks refreshTileVersions, which reads a JSON list of tile versions from the address in
 * TileVersionUrl and writes the known version settings into Settings. VersionServer serves a
 * status and body set with answer(), redirects /moved, and counts the /versions requests. Failed
 * refreshes write nothing and report one log line, so a reply with even one bad value changes no
 * setting. The background form returns a future holding the count of settings written, and
 * parseTileVersionReply is tested on its own for both list forms.
 */
#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "config/settings.h"
#include "core/error.h"
#include "download/tile_version_refresh.h"
#include "platform/secret_store.h"
#include "support/loopback_server.h"

namespace korvane {
namespace {

// A configuration service on 127.0.0.1 that answers /versions with a set status and body and
// redirects /moved there.
class VersionServer {
public:
    // Handlers run on the server's thread, so they only read m_status and m_body under m_mutex.
    VersionServer() {
        m_server.get("/versions", [this](const httplib::Request&, httplib::Response& response) {
            const std::lock_guard lock(m_mutex);
            response.status = m_status;
            response.set_content(m_body, "application/json");
        });
        // Lets a test check that the refresh follows a redirect to /versions.
        m_server.get("/moved", [](const httplib::Request&, httplib::Response& response) {
            response.set_redirect("/versions");
        });
        m_server.start();
    }

    // Holds the lock because the server thread may be answering while a test changes the reply.
    void answer(int status, const std::string& body) {
        const std::lock_guard lock(m_mutex);
        m_status = status;
        m_body = body;
    }
    std::string url(const std::string& path) const { return m_server.url(path); }
    // The requests of /versions.
    int requests() const {
        // Counts only /versions, so a request to /moved is not included.
        int count = 0;
        for (const testutil::LoopbackRequest& request : m_server.requests()) {
            count += request.path == "/versions" ? 1 : 0;
        }
        return count;
    }

private:
    std::mutex m_mutex;
    int m_status = 200;
    std::string m_body;
    testutil::LoopbackServer m_server;  // last: stopped before the answer goes
};

// written is the return value of refreshTileVersions, and log holds every line it reported.
struct Refresh {
    int written;
    std::vector<std::string> log;
};

// Runs the refresh synchronously and collects each log line in order.
Refresh refresh(Settings& settings) {
    Refresh result{};
    result.written =
        refreshTileVersions(settings, [&](const std::string& line) { result.log.push_back(line); });
    return result;
}

// Each call yields independent Settings backed by an in-memory secret store, so cases never share
// written values.
std::unique_ptr<Settings> memorySettings() {
    return std::make_unique<Settings>(QString(), makeMemorySecretStore());
}

TEST(TileVersionRefresh, WritesTheKnownVersionsOfAReply) {
    struct Case {
        const char* name;
        std::string path;
        int status;
        std::string body;
        // Any name missing from written must still equal its value in a fresh Settings.
        std::map<std::string, std::string> written;  // every other version keeps its default
        bool fails;
    };
    // The object case skips the empty value, the non-version MapLanguageCode and the lower-case
    // duplicate, which leaves 999 in place. The pairs case drops Unknown and the empty BNormalUDT.
    // Each failing case changes nothing, even when it also holds a valid version.
    const std::vector<Case> cases = {
        {"object",
         "/versions",
         200,
         R"({"GSatMapTileVer": "999", "BingMapsTilegeneration": "5000", "GRoadMapTileVer": "",
             "MapLanguageCode": "en", "gsatmaptilever": "1"})",
         {{"GSatMapTileVer", "999"}, {"BingMapsTilegeneration", "5000"}},
         false},
        {"array of pairs",
         "/versions",
         200,
         R"([["BNormalVer", "090"], ["Unknown", "1"], ["BSatelliteUDT", "20240101"], ["BNormalUDT", ""]])",
         {{"BNormalVer", "090"}, {"BSatelliteUDT", "20240101"}},
         false},
        {"array of objects",
         "/versions",
         200,
         R"([{"name": "BSatelliteStreetVer", "value": "100"}, {"name": "BSatelliteVer", "value": "011"}])",
         {{"BSatelliteStreetVer", "100"}, {"BSatelliteVer", "011"}},
         false},
        {"redirected",
         "/moved",
         200,
         R"({"GRoadMapTileVer": "400000000"})",
         {{"GRoadMapTileVer", "400000000"}},
         false},
        {"server error", "/versions", 500, R"({"GSatMapTileVer": "999"})", {}, true},
        {"not JSON", "/versions", 200, R"({"GSatMapTileVer": )", {}, true},
        {"not a list", "/versions", 200, "42", {}, true},
        {"number value", "/versions", 200, R"({"GSatMapTileVer": 999})", {}, true},
        {"value that is not a version",
         "/versions",
         200,
         R"({"GSatMapTileVer": "999", "BNormalVer": "1/../../x"})",
         {},
         true},
    };
    VersionServer server;
    // A fresh Settings used only to read the default value of each version setting.
    const auto defaults = memorySettings();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.answer(c.status, c.body);
        const auto settings = memorySettings();
        settings->setText("TileVersionUrl", QString::fromStdString(server.url(c.path)));
        const Refresh result = refresh(*settings);
        // A failed refresh reports 0 written and exactly one log line, while a successful one logs
        // nothing.
        EXPECT_EQ(result.written, static_cast<int>(c.written.size()));
        EXPECT_EQ(result.log.size(), c.fails ? 1u : 0u);
        // Checks every version setting, so a stray write to a version the reply did not carry is
        // also caught.
        for (const std::string& name : tileVersionSettingNames()) {
            const auto found = c.written.find(name);
            const QString expected =
                found != c.written.end() ? QString::fromStdString(found->second) : defaults->text(SettingKey::named(name));
            EXPECT_EQ(settings->text(SettingKey::named(name)), expected) << name;
        }
        // MapLanguageCode came in the object reply but is not a tile version, so it keeps its
        // default.
        EXPECT_EQ(settings->text("MapLanguageCode"), "zh-cn");
    }
}

// Without a TileVersionUrl, nothing is contacted, nothing is logged and 0 is returned.
TEST(TileVersionRefresh, EmptyAddressSendsNoRequest) {
    VersionServer server;
    const auto settings = memorySettings();
    const Refresh result = refresh(*settings);
    EXPECT_EQ(result.written, 0);
    EXPECT_TRUE(result.log.empty());
    EXPECT_EQ(server.requests(), 0);
}

TEST(TileVersionRefresh, UnreachableServiceIsOneLogLine) {
    std::string url;
    {
        // The server stops when this block ends, so the saved URL points at a port that no longer
        // answers.
        const VersionServer gone;
        url = gone.url("/versions");
    }
    const auto settings = memorySettings();
    settings->setText("TileVersionUrl", QString::fromStdString(url));
    const Refresh result = refresh(*settings);
    EXPECT_EQ(result.written, 0);
    ASSERT_EQ(result.log.size(), 1u);
    // A connection failure becomes one log line, not an exception.
    EXPECT_NE(result.log[0].find("tile version refresh failed"), std::string::npos);
}

TEST(TileVersionRefresh, RunsInTheBackground) {
    VersionServer server;
    server.answer(200, R"({"GSatMapTileVer": "1001"})");
    const auto settings = memorySettings();
    settings->setText("TileVersionUrl", QString::fromStdString(server.url("/versions")));
    std::vector<std::string> log;
    // The log lambda may run on another thread, but log is read only after get() returns.
    std::future<int> done =
        startTileVersionRefresh(*settings, [&](const std::string& line) { log.push_back(line); });
    // get() blocks until the refresh has finished, so the checks below see its settled result.
    EXPECT_EQ(done.get(), 1);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(settings->text("GSatMapTileVer"), "1001");
    EXPECT_EQ(server.requests(), 1);
}

TEST(TileVersionRefresh, ParsesBothListForms) {
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    // The two list forms can be mixed in one reply. The parser keeps unknown names such as a and
    // b, and refreshTileVersions filters them out later.
    EXPECT_EQ(parseTileVersionReply(R"([["a", "1"], {"name": "b", "value": "2"}])"),
              (Pairs{{"a", "1"}, {"b", "2"}}));
    EXPECT_EQ(parseTileVersionReply("{}"), Pairs{});
    // A pair with a third element, or an object missing its value, is a ConfigError.
    EXPECT_THROW(parseTileVersionReply(R"([["a", "1", "extra"]])"), ConfigError);
    EXPECT_THROW(parseTileVersionReply(R"([{"name": "a"}])"), ConfigError);
}

}  // namespace
}  // namespace korvane
