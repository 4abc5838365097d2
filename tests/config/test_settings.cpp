/*
 * Tests the Settings store: an SQLite file holding sections named by setting type, with keys under
 * them, plus built-in defaults, per-object overrides and a secret store for secret keys.
 * SettingsTest gives each test its own temporary folder and points KORVANE_HOME at it, so default
 * paths land there; TearDown puts the old value back. RawFile opens the same file with SQLite
 * directly, either to see exactly what Settings wrote or to plant values another writer might
 * leave. The tests cover defaults, storing only changed values, case-insensitive lookups,
 * triggers, file mode, overrides, secrets, concurrent use and damaged files.
 */
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/stat.h>

#include <map>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "config/app_folders.h"
#include "config/settings.h"
#include "core/error.h"
#include "download/url_settings.h"
#include "platform/secret_store.h"

namespace korvane {
namespace {

// Converts a UTF-8 view to QString using its explicit length, since a string_view need not end in
// a NUL.
QString toQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

using Rows = std::map<std::pair<std::string, std::string>, std::string>;

// Reads and writes the store file with SQLite directly, as another program would.
class RawFile {
public:
    // A failed open is reported through EXPECT rather than thrown, so the test keeps running.
    explicit RawFile(const QString& path) {
        EXPECT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &m_db), SQLITE_OK);
    }
    ~RawFile() { sqlite3_close(m_db); }

    // Runs SQL that must succeed. On failure the SQL and SQLite's message go into the test output,
    // and the message buffer is freed in every case because sqlite3_free accepts null.
    void exec(const std::string& sql) {
        char* message = nullptr;
        EXPECT_EQ(sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &message), SQLITE_OK)
            << sql << ": " << (message != nullptr ? message : "");
        sqlite3_free(message);
    }

    // Runs SQL that may fail and reports only whether it succeeded, for checks that a constraint
    // refuses a row.
    bool tryExec(const std::string& sql) {
        return sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    }

    // Every (section, key) -> value in the file.
    Rows rows() {
        Rows result;
        sqlite3_stmt* stmt = nullptr;
        // Joins keys to their section by section_id, so the map carries section and key names in
        // whatever letter case the file holds.
        EXPECT_EQ(sqlite3_prepare_v2(m_db,
                                     "SELECT s.section_name, k.key_name, k.key_value FROM keys k"
                                     " JOIN sections s ON s.section_id = k.section_id",
                                     -1, &stmt, nullptr),
                  SQLITE_OK);
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            const auto text = [&](int column) {
                return std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt, column)));
            };
            result[{text(0), text(1)}] = text(2);
        }
        sqlite3_finalize(stmt);
        return result;
    }

    // The argument is pasted after FROM, so callers can append a WHERE clause to count only
    // matching rows.
    long long count(const std::string& table) {
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(m_db, ("SELECT count(*) FROM " + table).c_str(), -1, &stmt, nullptr);
        sqlite3_step(stmt);
        const long long n = sqlite3_column_int64(stmt, 0);
        sqlite3_finalize(stmt);
        return n;
    }

private:
    sqlite3* m_db = nullptr;
};

// Each test has its own folder, which is also KORVANE_HOME, so the default folders lie in it.
class SettingsTest : public ::testing::Test {
protected:
    // Saves the old KORVANE_HOME so TearDown can restore it, then points it at this test's folder
    // before any Settings is made.
    void SetUp() override {
        m_home = qgetenv("KORVANE_HOME");
        qputenv("KORVANE_HOME", QFile::encodeName(m_dir.path()));
    }
    void TearDown() override { qputenv("KORVANE_HOME", m_home); }

    // Every Settings a test opens uses this same file under the temporary home, so reopening sees
    // earlier writes.
    QString path() const { return m_dir.filePath("config/settings.cfg"); }
    // Each call makes a new Settings on the shared memory secret store, so a reopened object also
    // sees the secrets stored earlier.
    std::unique_ptr<Settings> open() { return std::make_unique<Settings>(path(), m_secrets); }
    // Reads the file through a separate SQLite connection, showing what another program would see.
    Rows storedRows() { return RawFile(path()).rows(); }

    QTemporaryDir m_dir;
    QByteArray m_home;
    // One memory store per test, shared by every Settings this fixture opens.
    std::shared_ptr<SecretStore> m_secrets = makeMemorySecretStore();
};

// A new file returns the built-in default for every key, including the folder defaults built from
// KORVANE_HOME. The indexed readers give false, 0, 0.0 or an empty string for indexes that belong
// to no setting.
TEST_F(SettingsTest, FreshStoreReadsEveryDefault) {
    const QString home = QDir::cleanPath(m_dir.path());
    const auto settings = open();
    const std::vector<std::pair<std::string_view, QString>> expected = {
        {"WriteLog", "true"},
        {"ChangeMapTypeAskNoMore", "true"},
        {"AutoUpdateTileVer", "true"},
        {"OfflineMode", "false"},
        {"MarkerLabelVisible", "true"},
        {"MaxThread", "15"},
        {"MapTypeIndex", "8"},
        {"PrintDPI", "150"},
        {"Latitude", "32.694866"},
        {"Longitude", "105.996094"},
        {"LatitudeOffset", "1e-06"},
        {"QueryDistTime", "0"},
        {"MapLanguageCode", "zh-cn"},
        {"GSatMapTileVer", "186"},
        {"GRoadMapTileVer", "325000000"},
        {"BNormalVer", "088"},
        {"BingMapsTilegeneration", "4258"},
        {"VCLStyleName", "梦想蓝"},
        {"POIKeyWord", "银行"},
        {"MainExeName", "zorns.exe"},
        {"ProxyHost", ""},
        {"TileVersionUrl", ""},
        {"OutPutDirectory", home + "/MapDownload"},
        {"CombineImageOutPutDir", home + "/MapDownload/OutPut"},
        {"CachePath", home + "/cache/Cache/"},
        {"CefCachePath", home + "/cache/WebCache/"},
    };
    for (const auto& [key, value] : expected) {
        EXPECT_EQ(settings->text(SettingKey::named(key)), value) << key;
    }
    for (const SettingInfo& info : Settings::all()) {
        EXPECT_TRUE(settings->isDefault(SettingKey::named(info.key))) << info.key;
    }
    EXPECT_TRUE(settings->readBool(10));
    EXPECT_FALSE(settings->readBool(2));  // indexes 2 and 18 belong to no setting
    EXPECT_FALSE(settings->readBool(18));
    EXPECT_EQ(settings->readInteger(0), 15);
    EXPECT_EQ(settings->readInteger(99), 0);
    EXPECT_EQ(settings->readFloat(0), 32.694866);
    EXPECT_EQ(settings->readFloat(5), 0.0);
    EXPECT_EQ(settings->readString(10), "zh-cn");
    EXPECT_EQ(settings->readString(99), "");
    // Reading defaults leaves the file without any rows.
    EXPECT_TRUE(storedRows().empty());
}

// Writing a value equal to the default removes the stored row instead of writing it. The
// comparison is on the text: 32.694866 matches the default latitude, while zh-CN differs from
// zh-cn. A true boolean is stored as 1.
TEST_F(SettingsTest, StoresOnlyValuesThatDifferFromTheDefault) {
    struct Case {
        std::string_view key;
        QString before;  // a different value written first, so removal is visible
        QString value;
        std::optional<std::string> stored;  // under (type section, key)
    };
    // The default output folder as Settings builds it from KORVANE_HOME; writing it back must
    // remove the row like any other default.
    const QString outputDir = QDir::cleanPath(m_dir.path()) + "/MapDownload";
    const std::vector<Case> cases = {
        {"MaxThread", "16", "15", std::nullopt},
        {"MaxThread", "15", "16", "16"},
        {"Latitude", "1", "32.694866", std::nullopt},
        {"Latitude", "1", "0.30000000000000004", "0.30000000000000004"},
        {"OfflineMode", "true", "false", std::nullopt},
        {"OfflineMode", "false", "true", "1"},
        {"WriteLog", "false", "true", std::nullopt},
        {"OutPutDirectory", "/data/tiles", outputDir, std::nullopt},
        {"OutPutDirectory", "", "/data/tiles", "/data/tiles"},
        {"MapLanguageCode", "en", "zh-cn", std::nullopt},
        {"MapLanguageCode", "en", "zh-CN", "zh-CN"},  // the same text only, letter case counts
    };
    const auto settings = open();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " := " + c.value.toStdString());
        // Rows live under the section named after the setting's type, such as Integer for
        // MaxThread.
        const std::string section(settingTypeName(Settings::find(c.key)->type));
        // The first write stores a non-default value, or clears one, so that the second write's
        // effect on the row can be seen.
        settings->setText(SettingKey::named(c.key), c.before);
        settings->setText(SettingKey::named(c.key), c.value);
        const Rows rows = storedRows();
        const auto found = rows.find({section, std::string(c.key)});
        if (c.stored) {
            ASSERT_NE(found, rows.end());
            EXPECT_EQ(found->second, *c.stored);
        } else {
            EXPECT_EQ(found, rows.end());
        }
    }

    // The same through the (type, index) interface.
    settings->writeInteger(0, 16);
    EXPECT_EQ((storedRows()[{"Integer", "MaxThread"}]), "16");
    EXPECT_EQ(settings->readInteger(0), 16);
    settings->writeInteger(0, 15);
    EXPECT_EQ(storedRows().count({"Integer", "MaxThread"}), 0u);
    // 0.1 + 0.2 is 0.30000000000000004 as a double, so the stored text must keep enough digits for
    // readFloat to return that same double.
    settings->writeFloat(0, 0.1 + 0.2);
    EXPECT_EQ(settings->readFloat(0), 0.1 + 0.2);  // shortest text still reads back exactly
    // Counting rows before and after shows that writes to indexes with no setting change nothing.
    const std::size_t before = storedRows().size();
    settings->writeBool(2, true);  // no setting: nothing happens
    settings->writeInteger(99, 1);
    EXPECT_EQ(storedRows().size(), before);
}

// Values planted by another program are found whatever the letter case of section and key names,
// and a blob value is read as its text. Values that do not parse, overflow an int or fall outside
// the setting's range give the default value instead; TiandituIndex -1, for instance, gives 0.
// Surrounding spaces are trimmed, 1 and 0 read as booleans, and True is accepted.
TEST_F(SettingsTest, ReadsValuesOfOtherWritersAndFallsBackToDefaults) {
    // The first open creates the file and its tables, so the raw inserts below have tables to go
    // into.
    open();  // creates the file and its tables
    {
        RawFile raw(path());
        raw.exec(
            "INSERT INTO sections(section_id, section_name) VALUES (1, 'integer'), (2, 'FLOAT'), "
            "(3, 'boolean'), (4, 'String')");
        raw.exec(
            "INSERT INTO keys(section_id, key_name, key_value) VALUES "
            "(1, 'maxthread', '20'), (1, 'ZoomLevel', 'abc'), (1, 'PrintDPI', '99999999999'), "
            "(1, 'FailedTryTimes', ' 7 '), (1, 'TiandituIndex', '-1'), "
            "(2, 'latitude', 'north'), (2, 'Longitude', 'nan'), (2, 'LatitudeOffset', '2.5'), "
            "(3, 'WriteLog', 'maybe'), (3, 'OfflineMode', '1'), (3, 'ShowCopyright', '0'), "
            "(3, 'ShowCoordGrid', 'True'), (4, 'maplanguagecode', X'656e')");
    }
    // Opened after the raw writes, so every value here comes from the file.
    const auto settings = open();
    const std::vector<std::pair<std::string_view, QString>> expected = {
        {"MaxThread", "20"},        {"ZoomLevel", "4"},        {"PrintDPI", "150"},
        {"FailedTryTimes", "7"},    {"Latitude", "32.694866"}, {"Longitude", "105.996094"},
        {"LatitudeOffset", "2.5"},  {"WriteLog", "true"},      {"OfflineMode", "true"},
        {"ShowCopyright", "false"}, {"ShowCoordGrid", "true"}, {"MapLanguageCode", "en"},
        {"TiandituIndex", "0"},  // outside 0..10: no service has that number
    };
    for (const auto& [key, value] : expected) {
        EXPECT_EQ(settings->text(SettingKey::named(key)), value) << key;
    }
    EXPECT_EQ(settings->intValue(SettingKey::named("MAXTHREAD")), 20);
    EXPECT_EQ(settings->readInteger(0), 20);

    // Writing through another letter case updates the existing key instead of adding one.
    settings->setText(SettingKey::named("maxTHREAD"), "21");
    const Rows rows = storedRows();
    // The row keeps the names the other writer used; only its value changes.
    EXPECT_EQ((rows.at({"integer", "maxthread"})), "21");
    // COLLATE NOCASE counts every spelling of the key, showing that no second row was added.
    EXPECT_EQ(RawFile(path()).count("keys WHERE key_name = 'MaxThread' COLLATE NOCASE"), 1);
}

// The schema enforces these rules in plain SQL, so they hold for any program writing the file.
// Deleting a section's last key deletes the section, changing a section_id carries its keys along,
// and deleting a section deletes its keys. Section names, and key names within one section, are
// unique regardless of letter case.
TEST_F(SettingsTest, TriggersKeepSectionsAndKeysConsistent) {
    open();
    RawFile raw(path());
    raw.exec("INSERT INTO sections(section_id, section_name) VALUES (10, 'A'), (20, 'B')");
    raw.exec(
        "INSERT INTO keys(section_id, key_name, key_value) VALUES (10, 'a1', '1'), (10, 'a2', '2'), "
        "(20, 'b1', '1'), (20, 'b2', '2')");

    raw.exec("DELETE FROM keys WHERE key_name = 'a1'");
    EXPECT_EQ(raw.count("sections WHERE section_id = 10"), 1);
    raw.exec("DELETE FROM keys WHERE key_name = 'a2'");  // the last key takes its section along
    EXPECT_EQ(raw.count("sections WHERE section_id = 10"), 0);

    raw.exec("UPDATE sections SET section_id = 30 WHERE section_id = 20");
    EXPECT_EQ(raw.count("keys WHERE section_id = 30"), 2);
    EXPECT_EQ(raw.count("keys WHERE section_id = 20"), 0);

    raw.exec("DELETE FROM sections WHERE section_id = 30");
    EXPECT_EQ(raw.count("keys"), 0);

    raw.exec("INSERT INTO sections(section_name) VALUES ('C')");
    EXPECT_FALSE(raw.tryExec("INSERT INTO sections(section_name) VALUES ('c')"));  // unique in any case
    // Adds key k to every section, which here is only C, so the following insert of K clashes
    // within the same section.
    raw.exec("INSERT INTO keys(section_id, key_name) SELECT section_id, 'k' FROM sections");
    EXPECT_FALSE(raw.tryExec("INSERT INTO keys(section_id, key_name) SELECT section_id, 'K' FROM sections"));
}

// Setting MaxThread back to its default removes its row. The empty Integer section then goes too,
// leaving no sections at all.
TEST_F(SettingsTest, RemovingTheLastValueOfATypeRemovesItsSection) {
    const auto settings = open();
    settings->setText("MaxThread", "16");
    EXPECT_EQ(RawFile(path()).count("sections WHERE section_name = 'Integer'"), 1);
    settings->setText("MaxThread", "15");
    EXPECT_EQ(RawFile(path()).count("sections"), 0);
}

// The store file is created with mode 0600: readable and writable by its owner only.
TEST_F(SettingsTest, FileIsCreatedOwnerOnlyInANewFolder) {
    open();
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(path()).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

// A Settings with an empty path still creates the default output folder at construction, together
// with the missing parents of the new KORVANE_HOME.
TEST_F(SettingsTest, OpeningCreatesTheDefaultOutputFolderWithItsParents) {
    qputenv("KORVANE_HOME", QFile::encodeName(m_dir.filePath("new/home")));
    EXPECT_FALSE(QFileInfo(AppFolders::defaultOutputDir()).isDir());
    const Settings inMemory(QString(), m_secrets);
    EXPECT_TRUE(QFileInfo(AppFolders::defaultOutputDir()).isDir());
}

// Values written by one object are read by a later one on the same file. The inner block destroys
// the first object before the second opens.
TEST_F(SettingsTest, ReopeningKeepsValues) {
    {
        const auto settings = open();
        settings->setText("MaxThread", "3");
        settings->setText("Longitude", "-0.125");
        settings->setText("ShowCopyright", "false");
        settings->setText("LastNodeText", "北京市");
    }
    const auto settings = open();
    EXPECT_EQ(settings->intValue("MaxThread"), 3);
    EXPECT_EQ(settings->floatValue("Longitude"), -0.125);
    EXPECT_FALSE(settings->boolValue("ShowCopyright"));
    EXPECT_EQ(settings->text("LastNodeText"), "北京市");
}

// ConversionError is thrown for values that are not valid for the setting's type, that overflow an
// int, that are not finite or that use a comma as the decimal point. TiandituIndex values outside
// 0..10 throw it too. This holds for stored writes and overrides alike, and the setting stays at
// its default. Unknown keys, and reading a value as the wrong type, throw ConfigError. find
// returns nothing for an unknown key and matches known keys without regard to case.
TEST_F(SettingsTest, RejectsUnknownKeysAndValuesOfTheWrongType) {
    const auto settings = open();
    const std::vector<std::pair<std::string_view, QString>> badValues = {
        {"MaxThread", "abc"},       {"MaxThread", "1.5"},    {"MaxThread", "99999999999"},
        {"Latitude", "north"},      {"Latitude", "inf"},     {"Latitude", "1,5"},
        {"OfflineMode", "perhaps"}, {"TiandituIndex", "-1"}, {"TiandituIndex", "11"},
    };
    for (const auto& [key, value] : badValues) {
        EXPECT_THROW(settings->setText(SettingKey::named(key), value), ConversionError)
            << key << " " << value.toStdString();
        EXPECT_THROW(settings->setOverride(SettingKey::named(key), value), ConversionError) << key;
        EXPECT_TRUE(settings->isDefault(SettingKey::named(key))) << key;
    }
    EXPECT_THROW(SettingKey::named("NoSuchSetting"), ConfigError);
    EXPECT_THROW(settings->boolValue("MaxThread"), ConfigError);
    EXPECT_FALSE(Settings::find("NoSuchSetting"));
    EXPECT_EQ(Settings::find("latitude")->key, "Latitude");
}

// An override changes what this object reads, including indexed reads and URL settings, and makes
// the key non-default, yet it writes no row. A newly opened object still sees the default 15.
TEST_F(SettingsTest, OverridesApplyToThisObjectOnly) {
    const auto settings = open();
    settings->setOverride(SettingKey::named("maxthread"), "3");
    settings->setOverride("MapLanguageCode", "en");
    EXPECT_EQ(settings->intValue("MaxThread"), 3);
    EXPECT_EQ(settings->readInteger(0), 3);
    EXPECT_EQ(urlSettingsFrom(*settings).mapLanguageCode, "en");
    EXPECT_FALSE(settings->isDefault("MaxThread"));
    EXPECT_TRUE(storedRows().empty());
    EXPECT_EQ(open()->intValue("MaxThread"), 15);
}

// Secret keys go to the secret store under their setting key, not to the file: the file's raw
// bytes are searched for every secret value. ProxyHost is written as well, to show that the file
// does receive ordinary values. A reopened object reads secrets back from the store, and writing
// an empty value removes the secret and makes the key default again.
TEST_F(SettingsTest, SecretsLiveInTheSecretStoreOnly) {
    const std::vector<std::pair<std::string_view, QString>> secrets = {
        {"ProxyPass", "pa55-word-Xq"},    {"BaiduAK", "ak-7d1f0c2e"},
        {"AppleVendorKey", "apple-k3y"},  {"NokiaAppId", "nokia-app-1d"},
        {"NokiaToken", "nokia-t0ken"},    {"EarthNightAssetPath", "asset/p4th"},
        {"EarthNightToken", "night-t0k"}, {"ShipXYServiceCode", "ship-c0de"},
        {"TiandituKey", "tdt-k3y-9"},
    };
    {
        const auto settings = open();
        for (const auto& [key, value] : secrets) {
            EXPECT_TRUE(Settings::find(key)->secret) << key;
            settings->setText(SettingKey::named(key), value);
        }
        settings->setText("ProxyHost", "proxy.example");  // something does reach the file
        const UrlSettings url = urlSettingsFrom(*settings);
        EXPECT_EQ(url.tiandituKey, "tdt-k3y-9");
        EXPECT_EQ(url.appleVendorKey, "apple-k3y");
        EXPECT_EQ(url.earthNightAssetPath, "asset/p4th");
    }
    QFile file(path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.contains("proxy.example"));
    for (const auto& [key, value] : secrets) {
        EXPECT_FALSE(bytes.contains(value.toUtf8())) << key;
        EXPECT_EQ(m_secrets->read(toQString(key)), value) << key;
    }

    const auto settings = open();
    EXPECT_EQ(settings->text("ProxyPass"), "pa55-word-Xq");
    EXPECT_EQ(settings->readString(3), "pa55-word-Xq");
    EXPECT_FALSE(settings->isDefault("BaiduAK"));
    settings->setText("ProxyPass", "");
    EXPECT_FALSE(m_secrets->read("ProxyPass"));
    EXPECT_TRUE(settings->isDefault("ProxyPass"));
}

// urlSettingsFrom builds URL settings from the current values. A key left unset, such as
// GRoadMapTileVer, comes through at its default.
TEST_F(SettingsTest, UrlSettingsFollowTheStoredValues) {
    const auto settings = open();
    settings->setText("MapLanguageCode", "en");
    settings->setText("MapSeverIndex", "1");
    settings->setText("GSatMapTileVer", "999");
    settings->setText("BSatelliteVer", "010");
    settings->setText("DownloadNoLabel", "true");
    settings->setText("BigFontMode", "yes");
    settings->setText("TiandituIndex", "2");
    settings->setText("StyleParamsURL", "s.t:1|p.v:off");
    const UrlSettings url = urlSettingsFrom(*settings);
    EXPECT_EQ(url.mapLanguageCode, "en");
    EXPECT_EQ(url.mapSeverIndex, 1);
    EXPECT_EQ(url.gSatMapTileVer, "999");
    EXPECT_EQ(url.gRoadMapTileVer, "325000000");
    EXPECT_EQ(url.bSatelliteVer, "010");
    EXPECT_TRUE(url.downloadNoLabel);
    EXPECT_TRUE(url.bigFontMode);
    EXPECT_EQ(url.tiandituIndex, 2);
    EXPECT_EQ(url.styleParamsURL, "s.t:1|p.v:off");

    settings->setText("MapSeverIndex", "300");  // beyond what a URL takes: the built-in value
    EXPECT_EQ(urlSettingsFrom(*settings).mapSeverIndex, 0);
}

// A background thread writes while this thread reads. Every read must be a whole value: the
// default or one of the two written. After join, the last write must be visible, which is 901
// because i = 199 is odd.
TEST_F(SettingsTest, BackgroundWriterAndReaderShareTheObject) {
    const auto settings = open();
    std::thread writer([&] {
        for (int i = 0; i < 200; ++i) {
            settings->setText("GSatMapTileVer", i % 2 == 0 ? "900" : "901");
        }
    });
    for (int i = 0; i < 200; ++i) {
        const QString value = settings->text("GSatMapTileVer");
        EXPECT_TRUE(value == "186" || value == "900" || value == "901") << value.toStdString();
    }
    writer.join();
    EXPECT_EQ(settings->text("GSatMapTileVer"), "901");
}

// A damaged file is a failure of the work (not bad input) that says how to get going again.
TEST_F(SettingsTest, AFileThatIsNotAStoreIsAFailureNamingTheFileAndTheWayOut) {
    // Creates the config folder and fills the store file with 4096 bytes that are not an SQLite
    // database.
    QDir().mkpath(QFileInfo(path()).absolutePath());
    QFile file(path());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(4096, 'x'));
    file.close();
    try {
        open();
        FAIL() << "a damaged file was opened";
    } catch (const Error& e) {
        // The error must be of kind Failure, not bad input. Its message must name the file with
        // native separators and give the advice to move it aside.
        EXPECT_EQ(e.kind(), ErrorKind::Failure);
        EXPECT_NE(std::string(e.what()).find(QDir::toNativeSeparators(path()).toStdString()),
                  std::string::npos);
        EXPECT_NE(std::string(e.what()).find("move it aside"), std::string::npos) << e.what();
    }
}

// checkSettingIndexes allows the same index under different types. It throws ConfigError when two
// settings of one type share an index, naming the later setting first. The shipped table must pass
// the same check.
TEST(SettingsTable, DuplicateIndexesAreReportedWithBothNames) {
    const std::vector<SettingInfo> bad = {
        {SettingType::Boolean, 0, "OfflineMode"},
        {SettingType::Integer, 0, "MaxThread"},  // another type: no clash
        {SettingType::Boolean, 1, "ShowDrawingManager"},
        {SettingType::Boolean, 0, "ShowCopyright"},
    };
    try {
        checkSettingIndexes(bad, "TSettings");
        FAIL() << "no error for a duplicate index";
    } catch (const ConfigError& e) {
        EXPECT_STREQ(e.what(),
                     "Property index does not allow duplicates. Class: TSettings, Property: ShowCopyright "
                     "and OfflineMode");
    }
    EXPECT_NO_THROW(checkSettingIndexes(Settings::all(), "TSettings"));
}

// Keys in the table must differ even when letter case is ignored, since lookups ignore case. The
// newer String settings take indexes 40 to 48 after the older ones, and all of them but
// TileVersionUrl are secret. The full list of secret keys is checked in table order.
TEST(SettingsTable, KeysAreUniqueAndNewStringIndexesFollowTheOldOnes) {
    const auto& all = Settings::all();
    for (std::size_t i = 0; i < all.size(); ++i) {
        for (std::size_t j = 0; j < i; ++j) {
            EXPECT_NE(toQString(all[i].key).compare(toQString(all[j].key), Qt::CaseInsensitive), 0)
                << all[i].key;
        }
    }
    const std::vector<std::pair<std::string_view, int>> added = {
        {"AppleVendorKey", 40},  {"NokiaAppId", 41},        {"NokiaToken", 42},  {"EarthNightAssetPath", 43},
        {"EarthNightToken", 44}, {"ShipXYServiceCode", 45}, {"TiandituKey", 46}, {"TileVersionUrl", 47},
        {"AMapKey", 48},
    };
    for (const auto& [key, index] : added) {
        const auto info = Settings::find(key);
        ASSERT_TRUE(info) << key;
        EXPECT_EQ(info->type, SettingType::String);
        EXPECT_EQ(info->index, index);
        EXPECT_EQ(info->secret, key != "TileVersionUrl") << key;
    }
    std::vector<std::string_view> secrets;
    for (const SettingInfo& info : all) {
        if (info.secret) {
            secrets.push_back(info.key);
        }
    }
    EXPECT_EQ(secrets, (std::vector<std::string_view>{"ProxyPass", "BaiduAK", "AppleVendorKey", "NokiaAppId",
                                                      "NokiaToken", "EarthNightAssetPath", "EarthNightToken",
                                                      "ShipXYServiceCode", "TiandituKey", "AMapKey"}));
}

}  // namespace
}  // namespace korvane
