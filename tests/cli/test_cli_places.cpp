// The place commands against fake place services on 127.0.0.1 (their hosts moved there in the
// user's sources.json): POI search written as CSV, workbook or KMZ, the position of a name,
// the administrative path of a position, and the plain words of a missing key.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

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
    void SetUp() override {
        const QString sources = AppFolders::sourcesFile();
        QDir().mkpath(QFileInfo(sources).absolutePath());
        QFile file(sources);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        const QString host =
            QStringLiteral("{\"host\": \"127.0.0.1:%1\", \"https\": false}").arg(m_fake.port());
        file.write(QStringLiteral("[{\"services\": {\"baiduPlace\": %1, \"tencentWebService\": %1, "
                                  "\"tencentMap\": %1, \"googleGeocode\": %1}}]")
                       .arg(host)
                       .toUtf8());
        file.close();
        WebServiceClient::clearCache();
        ::setenv("KORVANE_SECRET_BAIDUAK", "key1", 1);
        ::unsetenv("KORVANE_SECRET_TENCENTMAPKEY");
    }
    void TearDown() override {
        QFile::remove(AppFolders::sourcesFile());
        ::unsetenv("KORVANE_SECRET_BAIDUAK");
        ::unsetenv("KORVANE_SECRET_TENCENTMAPKEY");
    }

    // Every Baidu place request: the first sub-area asked for holds a place inside the area whose
    // name needs quoting and one without identifier; the others hold nothing.
    void answerPlaces(int firstStatus = 0) {
        auto first = std::make_shared<QString>();
        const std::string at = "{\"lat\":" + fixed(kPlace.lat) + ",\"lng\":" + fixed(kPlace.lng) + "}";
        m_fake.setPlan([firstStatus, first, at](const FakeRequest& r) {
            const QString bounds = testutil::queryItem(r.target, "bounds");
            if (first->isEmpty()) {
                *first = bounds;
            }
            if (bounds != *first) {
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
    answerPlaces();
    const CliRun result = run(searchWith({"--coord", "baidu"}));
    ASSERT_EQ(result.status, 0) << result.err;
    // The header names the datum; the place without identifier is not listed; the name with a
    // comma and quotes stays one field.
    const auto newline = result.out.find('\n');
    ASSERT_NE(newline, std::string::npos);
    EXPECT_NE(result.out.substr(0, newline).find("经度"), std::string::npos) << result.out;
    EXPECT_EQ(result.out.substr(newline + 1),
              "u1," + fixed(kPlace.lng) + "," + fixed(kPlace.lat) + ",\"酒店, \"\"东\"\"\",,,,,一号,010,,\n")
        << result.out;
    EXPECT_EQ(result.out.find("无编号"), std::string::npos);
    for (const FakeRequest& r : m_fake.requests()) {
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
