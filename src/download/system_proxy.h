#pragma once

// The proxy the system names, for the proxy choice "使用系统代理设置" (ProxyType 1): the settings
// dialog shows it and the downloads use it, both read with the same rules.

#include <QString>

namespace korvane {

struct ProxyAddress {
    QString host;  // empty when the text names no proxy
    int port = 0;  // 0 when the text gives no usable port
};

// Reads a system proxy text. A per-protocol list ("http=h:p;https=h2:p2") gives its "http"
// entry (without one its "https" entry, else its first); "host:port" gives host and port, the port 0 when it
// is not a whole number from 1 to 65535; a text without ":" gives an empty host and port 0. The environment's
// form of the same thing ("http://user:pass@host:port/") is read too: the scheme, the credentials and the
// path are dropped. Never throws.
ProxyAddress parseSystemProxyText(const QString& text);

// The proxy named by the environment: the first set of http_proxy, HTTP_PROXY, https_proxy
// and HTTPS_PROXY, as it stands (empty when none is set). Never throws.
QString environmentProxyText();

}  // namespace korvane
