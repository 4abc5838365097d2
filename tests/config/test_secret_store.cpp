#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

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

}  // namespace
}  // namespace korvane
