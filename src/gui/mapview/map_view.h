#pragma once
// The map: the page in an embedded browser. Prepares and loads the page for the current map
// type, sends it commands, and passes its events on as MapHost signals. All calls on the
// user-interface thread.
#include <memory>

#include <QJsonObject>
#include <QString>
#include <QWebEngineView>

#include "core/map_source.h"
#include "gui/mapview/map_page_files.h"
#include "io/http_client.h"
#include "services/service_hosts.h"

class QWebChannel;
class QWebEngineProfile;

namespace korvane {

class BackgroundJob;
class MapHost;
class Settings;
class TileSchemeHandler;

// The browser's fixed user agent: the same identification the engine's requests carry.
inline constexpr const char* kBrowserUserAgent = kUserAgent;

// Sets the application proxy the browser uses when ProxyType is not 0 and both ProxyHost and
// ProxyPort are set. Call before the first browser exists.
void configureBrowserProxy(const Settings& settings);

class MapView : public QWebEngineView {
    Q_OBJECT
public:
    // `settings` must outlive the view. `pageFolder`: where the page files are unpacked.
    MapView(Settings& settings, const SourceTemplates& sources, const ServiceHosts& hosts,
            const QString& pageFolder, QWidget* parent = nullptr);
    ~MapView() override;

    MapHost* host() const { return m_host; }
    const MapPageFiles& pageFiles() const { return m_files; }
    TileSchemeHandler* tileSchemeHandler() const { return m_tiles; }

    MapType mapType() const { return m_mapType; }
    void setMapType(MapType type) { m_mapType = type; }
    bool isBaiduMap() const { return korvane::isBaiduMap(m_mapType); }
    bool loadEnd() const { return m_loadEnd; }
    QString htmlFileName() const { return m_htmlFileName; }

    // Unpacks the page files; sets MapIconFilePath. Never throws.
    void initMaps();
    // Hands the page its settings and the user's source overrides (window.vpxConfig, see
    // pageConfig) and loads the page for the current map type. No page file is rewritten.
    void loadMaps();
    // The object handed to the page at the last loadMaps().
    const QJsonObject& lastPageConfig() const { return m_lastConfig; }
    void deleteMapApiFile(bool deleteAll) { m_files.deleteMapApiFile(deleteAll); }
    // Empties the web-service cache folder in the background and clears the browser's cache.
    void deleteCache();

    // Runs `code` in the page and waits for it (at most a few seconds); the value of the
    // code as text, also kept as the host's return value. Never throws: errors give "".
    QString execJavaScript(const QString& code);
    // Runs `code` without waiting for it.
    void runJavaScript(const QString& code);

signals:
    // The page finished loading (ok: it loaded).
    void pageLoaded(bool ok);

private:
    Settings& m_settings;
    SourceTemplates m_sources;
    ServiceHosts m_hosts;  // the HD road and label image hosts the page asks
    MapPageFiles m_files;
    QWebEngineProfile* m_profile = nullptr;
    MapHost* m_host = nullptr;
    TileSchemeHandler* m_tiles = nullptr;
    MapType m_mapType = MapType::GoogleHybrid;
    QString m_htmlFileName;
    QJsonObject m_lastConfig;
    bool m_loadEnd = false;
    BackgroundJob* m_cacheCleaning = nullptr;
};

}  // namespace korvane
