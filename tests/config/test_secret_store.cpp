#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "config/secret_file_store.h"
#include "core/error.h"
#include "platform/secret_store.h"

namespace korvane {
namespace {

TEST(SecretStore, MemoryStoreKeepsReplacesAndRemovesValues) {
    const auto store = makeMemorySecretStore();
    EXPECT_FALSE(store->persistent());
    EXPECT_FALSE(store->read("ProxyPass"));
    store->write("ProxyPass", "first");
    store->write("ProxyPass", "second");
    store->write("BaiduAK", "ak");
    EXPECT_EQ(store->read("ProxyPass"), "second");
    EXPECT_EQ(store->read("BaiduAK"), "ak");
    store->write("ProxyPass", "");  // an empty value removes the secret
    EXPECT_FALSE(store->read("ProxyPass"));
    EXPECT_EQ(store->read("BaiduAK"), "ak");
    EXPECT_FALSE(makeMemorySecretStore()->read("BaiduAK"));  // stores do not share values
}

// Without a keyring the system store keeps secrets for the session and warns exactly once.
// KORVANE_NO_KEYRING keeps this test away from the keyring of the machine it runs on.
TEST(SecretStore, SystemStoreWithoutKeyringFallsBackAndWarnsOnce) {
    ASSERT_EQ(setenv("KORVANE_NO_KEYRING", "1", 1), 0);
    std::vector<std::string> warnings;
    const auto store = makeSystemSecretStore([&](const std::string& line) { warnings.push_back(line); });
    EXPECT_FALSE(store->read("TiandituKey"));
    EXPECT_TRUE(warnings.empty());  // nothing set, nothing to lose
    store->write("TiandituKey", "k1");
    store->write("NokiaToken", "t1");
    EXPECT_EQ(store->read("TiandituKey"), "k1");
    EXPECT_FALSE(store->read("AppleVendorKey"));
    store->write("NokiaToken", "");
    EXPECT_FALSE(store->read("NokiaToken"));
    EXPECT_FALSE(store->persistent());
    EXPECT_EQ(warnings, std::vector<std::string>{kNoKeyringWarning});
    EXPECT_EQ(std::string(kNoKeyringWarning),
              "korvane: no system keyring; secrets are kept for this session only");
    unsetenv("KORVANE_NO_KEYRING");
}

// Without a keyring the secrets go to a private file that a later store (a later run) reads,
// announced once.
TEST(SecretStore, WithoutKeyringSecretsGoToAPrivateFileAnnouncedOnce) {
    ASSERT_EQ(setenv("KORVANE_NO_KEYRING", "1", 1), 0);
    const QTemporaryDir dir;
    const QString fileName = QDir(dir.path()).filePath("config/secrets.json");
    std::vector<std::string> warnings;
    const auto store = makeSystemSecretStore([&](const std::string& line) { warnings.push_back(line); });
    store->useWhenNoKeyring(std::make_shared<SecretFileStore>(fileName), SecretFileStore::notice(fileName));
    EXPECT_FALSE(store->read("ProxyPass"));
    EXPECT_TRUE(warnings.empty());
    store->write("ProxyPass", "pw-1");
    store->write("BaiduAK", "ak-1");
    EXPECT_TRUE(store->persistent());
    EXPECT_EQ(warnings, std::vector<std::string>{SecretFileStore::notice(fileName)});
    EXPECT_NE(warnings.front().find(fileName.toStdString()), std::string::npos);

    // The user bits mirror the owner bits for the current user; group and others get nothing.
    EXPECT_EQ(QFile::permissions(fileName) &
                  ~QFile::Permissions(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
              QFile::ReadOwner | QFile::WriteOwner);
    const auto later = makeSystemSecretStore([](const std::string&) {});
    later->useWhenNoKeyring(std::make_shared<SecretFileStore>(fileName), "");
    EXPECT_EQ(later->read("ProxyPass"), "pw-1");
    later->write("ProxyPass", "");
    EXPECT_FALSE(SecretFileStore(fileName).read("ProxyPass"));
    EXPECT_EQ(SecretFileStore(fileName).read("BaiduAK"), "ak-1");
    EXPECT_TRUE(QDir(QDir(dir.path()).filePath("config"))
                    .entryList({"*secrets.json?*"}, QDir::Files | QDir::Hidden)
                    .isEmpty());
    unsetenv("KORVANE_NO_KEYRING");
}

TEST(SecretStore, AFileThatCannotTakeTheSecretIsAnError) {
    const QTemporaryDir dir;
    // A folder where the file should be: neither read nor written, and said so.
    const QString blocked = QDir(dir.path()).filePath("secrets.json");
    ASSERT_TRUE(QDir().mkpath(blocked));
    EXPECT_THROW(SecretFileStore(blocked).write("ProxyPass", "pw"), Error);
    const QString damaged = QDir(dir.path()).filePath("damaged.json");
    QFile file(damaged);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("{ not json");
    file.close();
    try {
        SecretFileStore(damaged).read("ProxyPass");
        FAIL() << "a damaged file was read";
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find("move it aside"), std::string::npos) << e.what();
    }
}

TEST(SecretStore, EnvironmentVariablesWinOverStoredValues) {
    ASSERT_EQ(setenv("KORVANE_SECRET_PROXYPASS", "from-env", 1), 0);
    ASSERT_EQ(setenv("KORVANE_SECRET_TiandituKey", "tdt-env", 1), 0);
    const auto stored = makeMemorySecretStore();
    stored->write("ProxyPass", "stored");
    stored->write("BaiduAK", "ak");
    const auto store = withEnvironmentSecrets(stored);
    unsetenv("KORVANE_SECRET_PROXYPASS");
    unsetenv("KORVANE_SECRET_TiandituKey");
    EXPECT_EQ(store->read("ProxyPass"), "from-env");  // read when the store was made
    EXPECT_EQ(store->read("TiandituKey"), "tdt-env");
    EXPECT_EQ(store->read("BaiduAK"), "ak");
    store->write("ProxyPass", "new");
    EXPECT_EQ(store->read("ProxyPass"), "from-env");
    EXPECT_EQ(stored->read("ProxyPass"), "new");
}

}  // namespace
}  // namespace korvane
