#pragma once

// The place web services faked on 127.0.0.1: a FakeTileProxy used as the configured proxy, so
// requests for the real service hosts arrive here in absolute form and nothing leaves the
// machine. Helpers read the query of a recorded request and build the clients under test.

#include <QDir>
#include <QString>
#include <QUrl>
#include <QUrlQuery>

#include "io/http_client.h"
#include "services/web_service_client.h"
#include "services/web_services.h"
#include "support/fake_tile_proxy.h"

namespace korvane::testutil {

inline FakeAnswer json(std::string body) {
    FakeAnswer answer;
    answer.body = std::move(body);
    answer.contentType = "application/json";
    return answer;
}

// Requests through the fake as the configured proxy.
inline HttpClientOptions throughProxy(const FakeTileProxy& proxy) {
    HttpClientOptions options;
    options.proxyUrl = httpProxyUrl("127.0.0.1", std::to_string(proxy.port()));
    options.connectTimeout = std::chrono::seconds(5);
    options.transferTimeout = std::chrono::seconds(20);
    return options;
}

// A cache folder of the test's own under KORVANE_HOME.
inline QString freshCacheFolder(const QString& name) {
    const QString folder = QDir(qEnvironmentVariable("KORVANE_HOME")).filePath("webcache-" + name);
    QDir(folder).removeRecursively();
    return folder;
}

// The value of a query item of a recorded target ("http://host/path?a=1"), decoded.
inline QString queryItem(const std::string& target, const QString& key) {
    const QUrl url(QString::fromStdString(target));
    return QUrlQuery(url).queryItemValue(key, QUrl::FullyDecoded);
}

inline QString pathOf(const std::string& target) {
    return QUrl(QString::fromStdString(target)).path();
}

}  // namespace korvane::testutil
