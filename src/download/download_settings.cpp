#include "download/download_settings.h"

#include "config/settings.h"
#include "download/system_proxy.h"

namespace korvane {

DownloadSettings DownloadSettings::fromSettings(const Settings& settings, MapType type,
                                                const std::string& logFileName) {
    const auto text = [&settings](SettingKey key) { return settings.text(key).toStdString(); };
    DownloadSettings result;
    result.proxyType = settings.intValue("ProxyType");
    result.proxyHost = text("ProxyHost");
    result.proxyPort = text("ProxyPort");
    result.proxyUser = text("ProxyUser");
    result.proxyPass = text("ProxyPass");  // from the secret store
    // The system's proxy as it is now: the one the settings dialog copied in may be stale.
    // Without one in the environment the copied address stays (the dialog may have read it
    // from the desktop's own settings).
    if (result.proxyType == 1) {
        const ProxyAddress system = parseSystemProxyText(environmentProxyText());
        if (!system.host.isEmpty()) {
            result.proxyHost = system.host.toStdString();
            result.proxyPort = system.port > 0 ? std::to_string(system.port) : std::string();
        }
    }
    result.url = urlSettingsFrom(settings);
    result.outputDirectory = text("OutPutDirectory");
    result.mapType = type;
    result.failedTryTimes = settings.intValue("FailedTryTimes");
    result.overWriteDownload = settings.boolValue("OverWriteDownload");
    result.logFileName = logFileName;
    result.downloadDelay = settings.intValue("DownloadDelay");
    result.tilePathStyleIndex = settings.intValue("TilePathStyleIndex");
    // Every request carries the fixed browser identification, whatever the map page recorded.
    result.userAgent = kUserAgent;
    result.connectTimeoutSeconds = settings.intValue("ConnectTimeout");
    result.transferTimeoutSeconds = settings.intValue("TransferTimeout");
    return result;
}

}  // namespace korvane
