#include "services/web_services.h"

#include "config/settings.h"
#include "services/curl_transport.h"

namespace korvane {

HttpClientOptions webServiceOptions(const Settings& settings) {
    HttpClientOptions options;
    options.connectTimeout = std::chrono::seconds(settings.intValue("ConnectTimeout"));
    options.transferTimeout = std::chrono::seconds(settings.intValue("TransferTimeout"));
    options.acceptCompressed = true;
    const std::string host = settings.text("ProxyHost").toStdString();
    const std::string port = settings.text("ProxyPort").toStdString();
    if (settings.intValue("ProxyType") != 0 && !host.empty() && !port.empty()) {
        try {
            options.proxyUrl = httpProxyUrl(host, port);
        } catch (const ConversionError&) {
            // A bad port is reported where the user sets it; these requests then go direct,
            // as the tile downloads' check of the same setting lets them.
            return options;
        }
        options.proxyUser = settings.text("ProxyUser").toStdString();
        options.proxyPassword = settings.text("ProxyPass").toStdString();
    }
    return options;
}

std::shared_ptr<ServiceTransport> makeWebServices(HttpClientOptions options, QString cacheFolder) {
    return std::make_shared<ResponseCache>(std::make_shared<CurlTransport>(std::move(options)),
                                           std::move(cacheFolder));
}

}  // namespace korvane
