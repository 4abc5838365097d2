// The place commands against fake place services on 127.0.0.1 (their hosts moved there in the
// user's sources.json): POI search written as CSV, workbook or KMZ, the position of a name,
// the administrative path of a position, and the plain words of a missing key.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gdal.h>
#include <ogr_api.h>

#include "config/app_folders.h"
#include "core/datum.h"
#include "places/fake_place_services.h"
#include "support/cli_runner.h"

namespace korvane::cli {
namespace {

// A place inside the searched area, in the service's datum.
const LatLng kPlace = gcjToBd(39.905, 116.305);

std::string fixed(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6f", value);
    return text;
}

using korvane::cli::testing::CliRun;
using korvane::cli::testing::run;
using testutil::FakeAnswer;
using testutil::FakeRequest;

class CliPlaces : public ::testing::Test {
protected:
    // Every place service at 127.0.0.1:port; `more` adds entries to the file.
    static void moveServicesTo(int port, const QString& more = QString()) {
        const QString sources = AppFolders::sourcesFile();
        QDir().mkpath(QFileInfo(sources).absolutePath());
        QFile file(sources);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        const QString host = QStringLiteral("{\"host\": \"127.0.0.1:%1\", \"https\": false}").arg(port);
        file.write(QStringLiteral("[{\"services\": {\"baiduPlace\": %1, \"tencentWebService\": %1, "
                                  "\"tencentMap\": %1, \"googleGeocode\": %1}}%2]")
                       .arg(host, more)
                       .toUtf8());
    }

    void SetUp() override {
        moveServicesTo(m_fake.port());
        ResponseCache::clear();
        ::setenv("KORVANE_SECRET_BAIDUAK", "key1", 1);
        ::unsetenv("KORVANE_SECRET_TENCENTMAPKEY");
    }
    void TearDown() override {
        QFile::remove(AppFolders::sourcesFile());
        ::unsetenv("KORVANE_SECRET_BAIDUAK");
        ::unsetenv("KORVANE_SECRET_TENCENTMAPKEY");
    }

    // Every Baidu place request: the first sub-area asked for holds a place inside the area whose
    // name needs quoting and one without identifier; the others hold nothing, or with
    // `everySubArea` the same two places again. The Tencent geocoder names the place's district.
    void answerPlaces(int firstStatus = 0, bool everySubArea = false) {
        auto first = std::make_shared<QString>();
        const std::string at = "{\"lat\":" + fixed(kPlace.lat) + ",\"lng\":" + fixed(kPlace.lng) + "}";
        m_fake.setPlan([firstStatus, everySubArea, first, at](const FakeRequest& r) {
            if (testutil::pathOf(r.target) == "/ws/geocoder/v1/") {
                return testutil::json(
                    R"({"status":0,"result":{"address_component":{"nation":"中国","province":"北京市",
                    "city":"北京市","district":"海淀区"},"address_reference":{"town":{"title":"万寿路街道"}}}})");
            }
            if (testutil::pathOf(r.target) == "/rgeoc/") {
                return testutil::json(R"({"info":{"error":1}})");
            }
            if (testutil::pathOf(r.target) == "/maps/api/geocode/json") {
                return testutil::json(R"({"status":"ZERO_RESULTS","results":[]})");
            }
            const QString bounds = testutil::queryItem(r.target, "bounds");
            if (first->isEmpty()) {
                *first = bounds;
            }
            if (bounds != *first && !everySubArea) {
                return testutil::json(R"({"status":0,"message":"ok","total":0,"results":[]})");
            }
            return testutil::json(R"({"status":)" + std::to_string(firstStatus) +
                                  R"(,"message":"ok","total":2,"results":[
                {"uid":"u1","name":"酒店, \"东\"","location":)" +
                                  at + R"(,"address":"一号","telephone":"010"},
                {"name":"无编号","location":)" +
                                  at + "}]}");
        });
    }

    testutil::FakeTileProxy m_fake;
};

const std::vector<std::string> kSearch = {
    "poi", "--keyword", "酒店", "--area", "116.30,39.90,116.31,39.91", "--sub-area", "10"};

std::vector<std::string> searchWith(std::vector<std::string> more) {
    std::vector<std::string> args = kSearch;
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

TEST_F(CliPlaces, PoiWritesTheListedPlacesInTheChosenDatum) {
    // Every sub-area answers with the same place: it is listed once.
    answerPlaces(0, true);
    ::setenv("KORVANE_SECRET_TENCENTMAPKEY", "TKEY", 1);
    const CliRun result = run(searchWith({"--coord", "baidu"}));
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    // The header names the datum; the place without identifier is not listed; the name with a
    // comma and quotes stays one field; province, city, county and town come from the geocoder.
    const auto newline = result.out.find('\n');
    ASSERT_NE(newline, std::string::npos);
    EXPECT_NE(result.out.substr(0, newline).find("经度"), std::string::npos) << result.out;
    EXPECT_EQ(result.out.substr(newline + 1),
              "u1," + fixed(kPlace.lng) + "," + fixed(kPlace.lat) +
                  ",\"酒店, \"\"东\"\"\",北京市,北京市,海淀区,万寿路街道,一号,010,,\n")
        << result.out;
    ::unsetenv("KORVANE_SECRET_TENCENTMAPKEY");
    EXPECT_EQ(result.out.find("无编号"), std::string::npos);
    for (const FakeRequest& r : m_fake.requests()) {
        if (testutil::pathOf(r.target) != "/place/v2/search") {
            continue;  // the address lookups of the province, city, county and town
        }
        EXPECT_EQ(testutil::queryItem(r.target, "query"), QStringLiteral("酒店"));
        EXPECT_EQ(testutil::queryItem(r.target, "ak"), QStringLiteral("key1"));
    }

    const CliRun gps = run(searchWith({"--coord", "gps"}));
    ASSERT_EQ(gps.status, 0) << gps.err;
    const LatLng wgs = bdToWgs(kPlace);
    EXPECT_NE(gps.out.find("u1," + fixed(wgs.lng) + "," + fixed(wgs.lat) + ","), std::string::npos)
        << gps.out;
}

TEST_F(CliPlaces, PoiWritesEachFileTypeWhole) {
    answerPlaces();
    QTemporaryDir dir;
    const struct {
        const char* name;
        QByteArray start;
    } files[] = {{"p.csv", "\xEF\xBB\xBF"}, {"p.xlsx", "PK"}, {"p.kmz", "PK"}};
    for (const auto& f : files) {
        const QString path = dir.filePath(f.name);
        const CliRun result = run(searchWith({"--out", path.toStdString()}));
        ASSERT_EQ(result.status, 0) << f.name << result.err;
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << f.name;
        EXPECT_TRUE(file.readAll().startsWith(f.start)) << f.name;
    }
    // Nothing but the finished files: no temporary file is left beside them.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 3);
}

// The workbook is the window's: read back with GDAL it names each place's province, city,
// county and town after its name, and holds its position as numbers.
TEST_F(CliPlaces, PoiWorkbookCarriesTheAddressColumns) {
    answerPlaces();
    ::setenv("KORVANE_SECRET_TENCENTMAPKEY", "TKEY", 1);
    QTemporaryDir dir;
    const QString path = dir.filePath("p.xlsx");
    const CliRun result = run(searchWith({"--out", path.toStdString(), "--coord", "baidu"}));
    ASSERT_EQ(result.status, 0) << result.err;

    GDALAllRegister();
    GDALDatasetH dataset =
        GDALOpenEx(QFile::encodeName(path).constData(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
    ASSERT_NE(dataset, nullptr);
    OGRLayerH layer = GDALDatasetGetLayer(dataset, 0);
    ASSERT_NE(layer, nullptr);
    OGRFeatureDefnH definition = OGR_L_GetLayerDefn(layer);
    ASSERT_EQ(OGR_FD_GetFieldCount(definition), 12);
    EXPECT_STREQ(OGR_Fld_GetNameRef(OGR_FD_GetFieldDefn(definition, 4)), "省/自治区");
    EXPECT_EQ(OGR_Fld_GetType(OGR_FD_GetFieldDefn(definition, 1)), OFTReal);
    ASSERT_EQ(OGR_L_GetFeatureCount(layer, TRUE), 1);
    OGRFeatureH feature = OGR_L_GetNextFeature(layer);
    ASSERT_NE(feature, nullptr);
    EXPECT_NEAR(OGR_F_GetFieldAsDouble(feature, 1), kPlace.lng, 1e-6);
    const char* const expected[] = {"北京市", "北京市", "海淀区", "万寿路街道"};
    for (int column = 4; column < 8; ++column) {
        EXPECT_STREQ(OGR_F_GetFieldAsString(feature, column), expected[column - 4]) << "column " << column;
    }
    OGR_F_Destroy(feature);
    GDALClose(dataset);
}

TEST_F(CliPlaces, PoiRefusalsAndFailuresSayWhatToDo) {
    answerPlaces(3);
    const struct {
        std::vector<std::string> args;
        int status;
        const char* message;
    } cases[] = {
        {searchWith({}), 1, "权限校验失败"},
        {searchWith({"--out", "p.xls"}), 2, "--out takes a .csv, .xlsx or .kmz file"},
        {searchWith({"--coord", "utm"}), 2, "--coord takes"},
        {{"poi", "--area", "116.30,39.90,116.31,39.91"}, 2, "--keyword"},
        {searchWith({"--region", "东城区"}), 2, "either --area"},
        {{"poi", "--keyword", "酒店", "--region", "无此地方"}, 1, "no stored outline"},
        {{"poi", "--keyword", "酒店", "--area", "60,10,125,50"}, 2, "下载范围过大,系统不支持。"},
    };
    for (const auto& c : cases) {
        const CliRun result = run(c.args);
        EXPECT_EQ(result.status, c.status) << korvane::cli::testing::joined(c.args) << result.err;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    }
}

// A service that cannot be asked is a failure with one line naming it and the reason, never an
// empty list: a closed port, a gateway's HTML page, an empty answer, and a stalled answer that
// the settings' short time-out ends.
TEST_F(CliPlaces, TransportFailuresAreErrorsThatNameTheService) {
    ASSERT_EQ(run({"settings", "set", "TransferTimeout", "1"}).status, 0);
    testutil::ClosedPort closed;
    const struct {
        const char* what;
        std::optional<FakeAnswer> answer;  // none: the services' port is closed
        std::vector<std::string> args;
        const char* line;  // the start of the one line on stderr
        const char* reason;
    } cases[] = {
        {"closed port", std::nullopt, searchWith({}), "korvane-cli poi: 百度地点检索连接失败：", "connect"},
        {"gateway page", FakeAnswer::error(502, "<html><h1>502 Bad Gateway</h1></html>"), searchWith({}),
         "korvane-cli poi: 百度地点检索连接失败：", "HTTP 502"},
        {"html with 200", testutil::json("<html>maintenance</html>"), searchWith({}),
         "korvane-cli poi: 百度地点检索连接失败：", "不是 JSON"},
        {"empty answer", testutil::json(""), searchWith({"--out", "never.csv"}),
         "korvane-cli poi: 百度地点检索连接失败：", "回答为空"},
        {"stalled", testutil::json("{}").heldBack(), searchWith({}),
         "korvane-cli poi: 百度地点检索连接失败：", "timed out"},
        {"geocode, closed port",
         std::nullopt,
         {"geocode", "天安门"},
         "korvane-cli geocode: 谷歌地理编码服务连接失败：",
         "connect"},
        {"rgeo, gateway page",
         FakeAnswer::error(502),
         {"rgeo", "39.9", "116.4"},
         "korvane-cli rgeo: 腾讯地图地址服务连接失败：",
         "HTTP 502"},
    };
    for (const auto& c : cases) {
        ResponseCache::clear();
        if (c.answer) {
            moveServicesTo(m_fake.port());
            m_fake.setPlan([answer = *c.answer](const FakeRequest&) { return answer; });
        } else {
            moveServicesTo(closed.port());
        }
        const CliRun result = run(c.args);
        EXPECT_EQ(result.status, 1) << c.what << ": " << result.err;
        EXPECT_EQ(result.out, "") << c.what;
        EXPECT_EQ(result.err.rfind(c.line, 0), 0u) << c.what << ": " << result.err;
        EXPECT_NE(result.err.find(c.reason), std::string::npos) << c.what << ": " << result.err;
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << c.what << ": " << result.err;
    }
    EXPECT_FALSE(QFile::exists("never.csv"));
    m_fake.release();
    ASSERT_EQ(run({"settings", "set", "TransferTimeout", "60"}).status, 0);
}

TEST_F(CliPlaces, MissingKeysAreNamedWithWhereToSetThem) {
    ::setenv("KORVANE_SECRET_BAIDUAK", "", 1);
    const struct {
        std::vector<std::string> args;
        const char* key;
    } cases[] = {
        {searchWith({}), "BaiduAK"},
        {{"rgeo", "39.9", "116.4", "--pois"}, "TencentMapKey"},
    };
    for (const auto& c : cases) {
        const CliRun result = run(c.args);
        EXPECT_EQ(result.status, 2) << korvane::cli::testing::joined(c.args);
        EXPECT_NE(result.err.find(std::string("需要密钥 ") + c.key), std::string::npos) << result.err;
        EXPECT_NE(result.err.find("korvane-cli settings set " + std::string(c.key)), std::string::npos);
    }
    EXPECT_EQ(m_fake.requestCount(), 0);
}

TEST_F(CliPlaces, GeocodePrintsThePositionAndTheTrimmedAddress) {
    m_fake.setPlan([](const FakeRequest& r) {
        if (testutil::queryItem(r.target, "address") == QStringLiteral("天安门")) {
            return testutil::json(
                R"({"status":"OK","results":[{"geometry":{"location":{"lat":39.9087,"lng":116.3975}},
                "formatted_address":"中国北京市东城区天安门邮政编码: 100006"}]})");
        }
        return testutil::json(R"({"status":"ZERO_RESULTS","results":[]})");
    });
    const CliRun found = run({"geocode", "天安门"});
    ASSERT_EQ(found.status, 0) << found.err;
    EXPECT_EQ(found.out, "39.908700,116.397500\t北京市东城区天安门\n");
    const CliRun none = run({"geocode", "无此地方"});
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.out, "");
    EXPECT_NE(none.err.find("no place found for '无此地方'"), std::string::npos) << none.err;
}

// The run's one context reads the user's sources file: a POI search that asks two services (the
// places, then the geocoder for each place's district) warns once about each bad entry there,
// of a service and of a map source alike, and still finds the places.
TEST_F(CliPlaces, EachBadEntryOfTheSourcesFileIsOneWarning) {
    moveServicesTo(m_fake.port(), QStringLiteral(R"(, {"services": {"nosuch": {"host": "x.example.org"}}},
        {"ordinal": 999, "host": "nowhere.example.org"})"));
    answerPlaces();
    const CliRun result = run(kSearch);
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.out.find("酒店"), std::string::npos) << result.out;
    const auto count = [&](const std::string& text) {
        std::size_t found = 0;
        for (std::size_t at = result.err.find(text); at != std::string::npos;
             at = result.err.find(text, at + 1)) {
            ++found;
        }
        return found;
    };
    EXPECT_EQ(count("korvane-cli poi: warning: "), 2u) << result.err;
    EXPECT_EQ(count("nosuch"), 1u) << result.err;
    EXPECT_EQ(count("sources.json:2: \"ordinal\""), 1u) << result.err;
}

TEST_F(CliPlaces, RgeoPrintsThePathAndTheNearbyPlaces) {
    m_fake.setPlan([](const FakeRequest& r) {
        const QString path = testutil::pathOf(r.target);
        if (path == "/ws/geocoder/v1/" && testutil::queryItem(r.target, "get_poi") == "1") {
            return testutil::json(R"({"status":0,"result":{"address":"北京市东城区东长安街",
                "pois":[{"id":"p1","title":"天安门","address":"东长安街","location":{"lat":39.9087,"lng":116.3975}}]}})");
        }
        if (path == "/ws/geocoder/v1/") {
            return testutil::json(
                R"({"status":0,"result":{"address_component":{"nation":"中国","province":"北京市",
                "city":"北京市","district":"东城区"},"address_reference":{"town":{"title":"东华门街道"}}}})");
        }
        if (path == "/rgeoc/") {
            // This service answers in GBK: escaped names read the same in any encoding.
            return testutil::json(
                R"({"info":{"error":0},"detail":{"results":[{"name":"\u5317\u4eac\u5e02\u4e1c\u57ce\u533a"}]}})");
        }
        return FakeAnswer::error(404);
    });
    // Without a Tencent key the keyless service names the place.
    const CliRun keyless = run({"rgeo", "39.9087", "116.3975"});
    ASSERT_EQ(keyless.status, 0) << keyless.err;
    EXPECT_EQ(keyless.out, "北京市东城区\n");

    ::setenv("KORVANE_SECRET_TENCENTMAPKEY", "TKEY", 1);
    const CliRun full = run({"rgeo", "39.9087", "116.3975", "--pois"});
    ASSERT_EQ(full.status, 0) << full.err;
    EXPECT_EQ(full.out,
              "中国,北京市,北京市,东城区,东华门街道\n北京市东城区东长安街\n39.908700,116."
              "397500\t天安门\t东长安街\n");

    const CliRun bad = run({"rgeo", "95", "116.4"});
    EXPECT_EQ(bad.status, 2);
}

}  // namespace
}  // namespace korvane::cli
