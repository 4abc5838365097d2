#include "download/download_settings.h"

#include "config/settings.h"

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
