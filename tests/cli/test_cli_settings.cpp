/*
 * Exercises the "settings" subcommand through the shared run helper, which hands back exit status,
 * standard output and standard error; child processes started from KORVANE_CLI_PATH are used where
 * a fresh process has to see what an earlier run stored. The fixture points KORVANE_HOME at an
 * emptied per-test folder and sets KORVANE_NO_KEYRING, so every test starts from default settings
 * and secrets can only go to the secret file store. The tests cover reading, writing and listing
 * values, keeping secret values out of files and output, rejecting bad arguments with kExitUsage,
 * and failing with kExitFailure when the settings file or the secret file cannot be used.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include "cli/cli.h"
#include "config/secret_file_store.h"
#include "config/settings.h"
#include "platform/secret_store.h"
#include "support/cli_runner.h"

namespace korvane::cli {
namespace {

using testing::CliRun;
using testing::joined;
using testing::run;

// Each test gets its own empty KORVANE_HOME, and never the machine's keyring.
class CliSettingsTest : public ::testing::Test {
protected:
    // Saves the outer home, derives a "cli-settings" folder beneath it and deletes it before
    // exporting it, so nothing from an earlier run leaks in; the third argument 1 makes setenv
    // overwrite an existing value.
    void SetUp() override {
        m_home = qEnvironmentVariable("KORVANE_HOME");
        const QString own = QDir(m_home).filePath("cli-settings");
        QDir(own).removeRecursively();
        setenv("KORVANE_HOME", own.toUtf8().constData(), 1);
        setenv("KORVANE_NO_KEYRING", "1", 1);
    }
    // Restores the saved home so later suites in the same binary see the original folder, and
    // clears the keyring switch again.
    void TearDown() override {
        setenv("KORVANE_HOME", m_home.toUtf8().constData(), 1);
        unsetenv("KORVANE_NO_KEYRING");
    }

    // KORVANE_HOME as it was before SetUp; TearDown writes it back.
    QString m_home;
};

// The rows share state and run in order: each set is seen by the get after it, so reordering them
// changes the expected output. Keys match regardless of case ("maxthread", "MAXTHREAD"), values
// come back normalized ("TRUE" prints as "true", 0.0000001 as "1e-07"), MaxThread starts at 15,
// and an unset secret prints "(empty)".
TEST_F(CliSettingsTest, SetThenGetAndList) {
    struct Row {
        std::vector<std::string> args;
        std::string out;
    };
    const Row rows[] = {
        {{"settings", "get", "MaxThread"}, "15\n"},
        {{"settings", "set", "maxthread", "16"}, ""},
        {{"settings", "get", "MAXTHREAD"}, "16\n"},
        {{"settings", "set", "Latitude", "0.1"}, ""},
        {{"settings", "get", "Latitude"}, "0.1\n"},
        {{"settings", "set", "LatitudeOffset", "0.0000001"}, ""},
        {{"settings", "get", "LatitudeOffset"}, "1e-07\n"},
        {{"settings", "set", "Longitude", "-12.5"}, ""},
        {{"settings", "get", "Longitude"}, "-12.5\n"},
        {{"settings", "set", "OfflineMode", "TRUE"}, ""},
        {{"settings", "get", "OfflineMode"}, "true\n"},
        {{"settings", "get", "WriteLog"}, "true\n"},
        {{"settings", "set", "MapLanguageCode", "en"}, ""},
        {{"settings", "get", "maplanguagecode"}, "en\n"},
        {{"settings", "get", "ProxyPass"}, "(empty)\n"},
    };
    // A set prints nothing on success, and no row may write anything to standard error.
    for (const Row& row : rows) {
        SCOPED_TRACE(joined(row.args));
        const CliRun result = run(row.args);
        EXPECT_EQ(result.status, kExitOk);
        EXPECT_EQ(result.out, row.out);
        EXPECT_EQ(result.err, "");
    }

    // Each listed line is tab-separated name, type, a number and value; in the expected lines a
    // trailing "*" field appears exactly on the keys this test never set (ZoomLevel,
    // LongitudeOffset, ProxyPass...).
    const CliRun list = run({"settings", "list"});
    EXPECT_EQ(list.status, kExitOk);
    for (const char* line :
         {"MaxThread\tInteger\t0\t16\n", "ZoomLevel\tInteger\t10\t4\t*\n", "Latitude\tFloat\t0\t0.1\n",
          "Longitude\tFloat\t1\t-12.5\n", "LongitudeOffset\tFloat\t3\t1e-06\t*\n",
          "OfflineMode\tBoolean\t0\ttrue\n", "ChangeMapTypeAskNoMore\tBoolean\t17\ttrue\t*\n",
          "MapLanguageCode\tString\t10\ten\n", "ProxyPass\tString\t3\t(empty)\t*\n",
          "TiandituKey\tString\t46\t(empty)\t*\n", "TileVersionUrl\tString\t47\t\t*\n"}) {
        // Prefixing both the output and the needle with "\n" anchors each expected line at a line
        // start, so "ZoomLevel..." cannot match the tail of a longer key name.
        EXPECT_NE(("\n" + list.out).find(std::string("\n") + line), std::string::npos) << line;
    }
    // Every line must have 3 tabs, or 4 with a final "*"; TileVersionUrl's empty value still gives
    // 4 tabs. The line count must equal Settings::all().size().
    std::istringstream lines(list.out);
    std::string line;
    std::size_t count = 0;
    while (std::getline(lines, line)) {
        const auto tabs = std::count(line.begin(), line.end(), '\t');
        EXPECT_TRUE(tabs == 3 || (tabs == 4 && line.back() == '*')) << line;
        ++count;
    }
    EXPECT_EQ(count, Settings::all().size());
}

// Without a keyring a secret goes to the private secret file, announced once, and a later
// process reads it; it never reaches settings.cfg or any output.
TEST_F(CliSettingsTest, SecretsStayOutOfTheFileAndOutput) {
    // A secret written without a keyring prints nothing on standard output and exactly one notice
    // line, naming the secret file, on standard error.
    const CliRun set = run({"settings", "set", "ProxyPass", "hunter2-Zq"});
    EXPECT_EQ(set.status, kExitOk);
    EXPECT_EQ(set.out, "");
    const QString secretFile = SecretFileStore::defaultPath();
    EXPECT_EQ(set.err, SecretFileStore::notice(secretFile) + "\n");

    // The value from standard input keeps it off the command line.
    std::istringstream input("tdt-from-stdin\n");
    // std::cin's buffer is swapped so the "-" value is read from this stream, then restored at
    // once so later code reads the real standard input.
    std::streambuf* const saved = std::cin.rdbuf(input.rdbuf());
    const CliRun fromStdin = run({"settings", "set", "TiandituKey", "-"});
    std::cin.rdbuf(saved);
    EXPECT_EQ(fromStdin.status, kExitOk);
    EXPECT_EQ(fromStdin.err, SecretFileStore::notice(secretFile) + "\n");

    // The user bits mirror the owner bits for the current user; group and others get nothing.
    EXPECT_EQ(QFile::permissions(secretFile) &
                  ~QFile::Permissions(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
              QFile::ReadOwner | QFile::WriteOwner);
    // A separate process shows the secret was persisted rather than kept in memory; it still
    // prints only "(set)".
    QProcess later;
    later.start(KORVANE_CLI_PATH, {"settings", "get", "ProxyPass"});
    ASSERT_TRUE(later.waitForFinished(30000));
    EXPECT_EQ(later.exitCode(), kExitOk);
    EXPECT_EQ(later.readAllStandardOutput(), "(set)\n");
    EXPECT_EQ(later.readAllStandardError(), "");

    // Writing a plain setting makes sure settings.cfg exists and has content, so the checks below
    // that neither secret is in it mean something.
    EXPECT_EQ(run({"settings", "set", "ProxyHost", "proxy.example"}).status, kExitOk);
    QFile file(Settings::defaultPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.contains("proxy.example"));
    EXPECT_FALSE(bytes.contains("hunter2-Zq"));
    EXPECT_FALSE(bytes.contains("tdt-from-stdin"));
    const CliRun list = run({"settings", "list"});
    EXPECT_EQ(list.out.find("hunter2"), std::string::npos);
    EXPECT_NE(list.out.find("ProxyPass\tString\t3\t(set)\n"), std::string::npos);
}

// An environment variable gives a secret without storing it and wins over a stored one.
TEST_F(CliSettingsTest, SecretEnvironmentVariablesAreReadAtStart) {
    // The variable is given only to the child, which reports "(set)". The in-process run
    // afterwards sees "(empty)", and no secret file was created, so the value was never stored.
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("KORVANE_SECRET_BAIDUAK", "ak-from-env");
    child.setProcessEnvironment(environment);
    child.start(KORVANE_CLI_PATH, {"settings", "get", "BaiduAK"});
    ASSERT_TRUE(child.waitForFinished(30000));
    EXPECT_EQ(child.readAllStandardOutput(), "(set)\n");
    EXPECT_EQ(run({"settings", "get", "BaiduAK"}).out, "(empty)\n");
    EXPECT_FALSE(QFile::exists(SecretFileStore::defaultPath()));
}

// A secret that could be stored nowhere is a failed command, not a warning.
TEST_F(CliSettingsTest, ASecretThatCannotBeStoredFailsTheCommand) {
    // A normal setting is written first so the later failure can only come from the secret store;
    // a folder at the secret file's path makes writing it impossible.
    ASSERT_EQ(run({"settings", "set", "ProxyHost", "proxy.example"}).status, kExitOk);
    ASSERT_TRUE(QDir().mkpath(SecretFileStore::defaultPath()));  // a folder where the file goes
    const CliRun set = run({"settings", "set", "ProxyPass", "hunter2-Zq"});
    EXPECT_EQ(set.status, kExitFailure);
    EXPECT_EQ(set.out, "");
    // The one error must name secrets.json and must not echo the value.
    EXPECT_NE(set.err.find("secrets.json"), std::string::npos) << set.err;
    EXPECT_EQ(set.err.find("hunter2"), std::string::npos);
}

// A run killed while it replaced the secret file leaves the secrets in a temporary file next
// to it; the next run that uses the secret file removes it, and nothing else.
TEST_F(CliSettingsTest, ALaterRunRemovesTheTemporaryFileOfAKilledSecretWrite) {
    // The first run creates the secret file holding "pw-first". The stray name is a dot, the
    // secret file name, a twelve-character token and ".part"; each name in others differs from
    // that pattern in one way and must survive.
    ASSERT_EQ(run({"settings", "set", "ProxyPass", "pw-first"}).status, kExitOk);
    const QDir config = QFileInfo(SecretFileStore::defaultPath()).absoluteDir();
    const QString stray = config.filePath(".secrets.json.0123456789ab.part");
    const QStringList others = {".secrets.json.part", ".settings.cfg.0123456789ab.part",
                                "secrets.json.0123456789ab.part", ".secrets.json.0123456789ab.part.keep"};
    const std::vector<std::vector<std::string>> laterRuns = {
        {"settings", "get", "ProxyPass"},
        {"settings", "set", "BaiduAK", "ak-later"},
        {"settings", "list"},
    };
    // Before each kind of later run (get, set, list) every leftover is recreated with truncated
    // content. If a run had read one of them instead of secrets.json, the final read would not
    // give "pw-first".
    for (const auto& args : laterRuns) {
        SCOPED_TRACE(joined(args));
        QStringList leftovers = others;
        leftovers << QFileInfo(stray).fileName();
        for (const QString& name : leftovers) {
            QFile file(config.filePath(name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("{\"ProxyPass\": \"pw-half");
        }
        const CliRun later = run(args);
        EXPECT_EQ(later.status, kExitOk) << later.err;
        EXPECT_FALSE(QFile::exists(stray));
        for (const QString& name : others) {
            EXPECT_TRUE(QFile::exists(config.filePath(name))) << name.toStdString();
        }
        EXPECT_EQ(SecretFileStore(SecretFileStore::defaultPath()).read("ProxyPass"), "pw-first");
    }
}

// Each case must end with kExitUsage, empty standard output and exactly one newline on standard
// error. The cases cover missing or unknown actions, keys, values and options, values that do not
// parse as the key's type, and TiandituIndex values -1 and 11.
TEST_F(CliSettingsTest, BadInputIsOneLineAndStatusTwo) {
    const std::vector<std::vector<std::string>> cases = {
        {"settings"},
        {"settings", "frob"},
        {"settings", "list", "extra"},
        {"settings", "get"},
        {"settings", "get", "NoSuchKey"},
        {"settings", "set", "MaxThread"},
        {"settings", "set", "NoSuchKey", "1"},
        {"settings", "set", "MaxThread", "abc"},
        {"settings", "set", "MaxThread", "1.5"},
        {"settings", "set", "Latitude", "north"},
        {"settings", "set", "OfflineMode", "perhaps"},
        {"settings", "set", "TiandituIndex", "-1"},
        {"settings", "set", "TiandituIndex", "11"},
        {"settings", "--bogus", "list"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(joined(args));
        const CliRun result = run(args);
        EXPECT_EQ(result.status, kExitUsage);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    }
    // MaxThread still reads its default 15, so none of the rejected sets wrote anything.
    EXPECT_EQ(run({"settings", "get", "MaxThread"}).out, "15\n");  // nothing was written
}

// The folder may not exist in a fresh home, so it is created first; 4096 'x' bytes make a
// settings.cfg that cannot be parsed. A damaged file is a failure (kExitFailure), not a usage
// error, and the single error line names the file and says to move it aside.
TEST_F(CliSettingsTest, ADamagedSettingsFileFailsWithStatusOneAndSaysHowToRecover) {
    QDir().mkpath(QFileInfo(Settings::defaultPath()).absolutePath());
    QFile file(Settings::defaultPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(4096, 'x'));
    file.close();
    const CliRun result = run({"settings", "get", "MaxThread"});
    EXPECT_EQ(result.status, kExitFailure);
    EXPECT_NE(result.err.find("settings.cfg"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("move it aside"), std::string::npos) << result.err;
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
}

// rfind with position 0 can only match at the start, so this checks that the output begins with
// the usage line.
TEST_F(CliSettingsTest, HasHelp) {
    const CliRun result = run({"settings", "--help"});
    EXPECT_EQ(result.status, kExitOk);
    EXPECT_EQ(result.out.rfind("Usage: korvane-cli settings", 0), 0u);
}

}  // namespace
}  // namespace korvane::cli
