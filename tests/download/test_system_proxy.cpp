// The proxy choice "use the system's proxy" (ProxyType 1) as a download sees it.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QtGlobal>
#include <string>
#include <vector>

#include "config/settings.h"
#include "download/download_settings.h"
#include "download/system_proxy.h"
#include "platform/secret_store.h"

namespace korvane {
namespace {

constexpr const char* kProxyVariables[] = {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY"};

// Clears the proxy variables for one test and puts them back afterwards.
class SystemProxyTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : kProxyVariables) {
            m_saved.push_back(qgetenv(name));
            qunsetenv(name);
        }
    }
    void TearDown() override {
        for (std::size_t i = 0; i < m_saved.size(); ++i) {
            if (m_saved[i].isEmpty()) {
                qunsetenv(kProxyVariables[i]);
            } else {
                qputenv(kProxyVariables[i], m_saved[i]);
            }
        }
    }

    std::vector<QByteArray> m_saved;
};

TEST_F(SystemProxyTest, DownloadsTakeTheSystemProxyWhenItNamesOne) {
    Settings settings(QString(), makeMemorySecretStore());
    settings.setText("ProxyHost", "copied.example");
    settings.setText("ProxyPort", "8080");
    settings.setText("ProxyUser", "tiles");
    settings.setText("ProxyPass", "s3cret");
    struct Case {
        const char* type;
        const char* variable;
        const char* value;
        const char* host;
        const char* port;
    };
    const Case cases[] = {
        // The environment names the system's proxy now: it wins over the copied address.
        {"1", "http_proxy", "http://10.0.0.7:3128/", "10.0.0.7", "3128"},
        {"1", "HTTPS_PROXY", "secure.example:8443", "secure.example", "8443"},
        {"1", "http_proxy", "http://nohost-port.example/", "copied.example", "8080"},
        // Without one, the address the settings dialog copied in stays.
        {"1", nullptr, nullptr, "copied.example", "8080"},
        // A custom proxy never looks at the environment.
        {"2", "http_proxy", "http://10.0.0.7:3128/", "copied.example", "8080"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + (c.value ? c.value : "(none)"));
        for (const char* name : kProxyVariables) {
            qunsetenv(name);
        }
        if (c.variable != nullptr) {
            qputenv(c.variable, c.value);
        }
        settings.setText("ProxyType", c.type);
        const DownloadSettings copied =
            DownloadSettings::fromSettings(settings, MapType::GoogleRoadMap, "x.log");
        EXPECT_EQ(copied.proxyHost, c.host);
        EXPECT_EQ(copied.proxyPort, c.port);
        EXPECT_EQ(copied.proxyUser, "tiles");
        EXPECT_EQ(copied.proxyPass, "s3cret");
    }
}

TEST_F(SystemProxyTest, EnvironmentOrderPrefersPlainHttp) {
    EXPECT_EQ(environmentProxyText(), QString());
    qputenv("https_proxy", "https-proxy:1");
    EXPECT_EQ(environmentProxyText(), QStringLiteral("https-proxy:1"));
    qputenv("HTTP_PROXY", "upper:2");
    EXPECT_EQ(environmentProxyText(), QStringLiteral("upper:2"));
    qputenv("http_proxy", " lower:3 ");
    EXPECT_EQ(environmentProxyText(), QStringLiteral("lower:3"));
}

}  // namespace
}  // namespace korvane
