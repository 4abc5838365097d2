#include "download/system_proxy.h"

#include <algorithm>

#include <QtGlobal>

namespace korvane {

ProxyAddress parseSystemProxyText(const QString& text) {
    QString rest = text.trimmed();
    // A per-protocol list: its "http" entry; without one its "https" entry, else its first,
    // rather than a host name that begins with "https=".
    if (rest.contains('=')) {
        qsizetype entry = rest.indexOf(QLatin1String("http="));
        if (entry < 0) {
            entry = rest.indexOf(QLatin1String("https="));
        }
        rest = rest.mid(rest.indexOf('=', std::max<qsizetype>(entry, 0)) + 1);
        rest = rest.left(rest.indexOf(';') < 0 ? rest.size() : rest.indexOf(';'));
    }
    // The environment writes a URL: "http://host:port/" would otherwise read as host "http".
    if (const qsizetype scheme = rest.indexOf(QLatin1String("://")); scheme >= 0) {
        rest = rest.mid(scheme + 3);
    }
    if (const qsizetype at = rest.lastIndexOf('@'); at >= 0) {
        rest = rest.mid(at + 1);
    }
    if (const qsizetype slash = rest.indexOf('/'); slash >= 0) {
        rest = rest.left(slash);
    }
    ProxyAddress result;
    const qsizetype colon = rest.indexOf(':');
    if (colon < 0) {
        return result;
    }
    result.host = rest.left(colon).trimmed();
    bool ok = false;
    const int port = rest.mid(colon + 1).trimmed().toInt(&ok);
    result.port = ok && port > 0 && port <= 65535 ? port : 0;
    return result;
}

QString environmentProxyText() {
    for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY"}) {
        const QString value = qEnvironmentVariable(name).trimmed();
        if (!value.isEmpty()) {
            return value;
        }
    }
    return QString();
}

}  // namespace korvane
