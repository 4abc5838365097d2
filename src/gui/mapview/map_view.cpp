/*
 * Hosts the map page in a web view with its own browser profile and serves local tiles through
 * TileSchemeHandler. loadMaps picks the Google or Baidu page file, unpacking the files via
 * initMaps when that file is missing. It then injects the page configuration as a
 * document-creation script and loads the file. Page events come back through MapHost.
 * execJavaScript waits for a result in a nested event loop, and deleteCache empties cache folders
 * on a BackgroundJob.
 */
#include "gui/mapview/map_view.h"
#include "gui/mapview/hosted_page.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QNetworkProxy>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

#include "config/settings.h"

#include "gui/mapview/map_host.h"
#include "gui/mapview/page_settings_script.h"
#include "gui/mapview/tile_scheme_handler.h"
#include "gui/widgets/background_job.h"
#include "services/response_cache.h"
#include "services/service_hosts.h"

namespace korvane {
namespace {

constexpr int kScriptWaitMs = 5000;

// Empties a folder without removing it.
void emptyFolder(const QString& path) {
    QDir dir(path);
    if (path.isEmpty() || !dir.exists())
        return;
    const auto entries =
        dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        // A linked folder is removed as a link only, so removeRecursively never walks into its
        // target.
        if (entry.isDir() && !entry.isSymLink()) {
            QDir(entry.filePath()).removeRecursively();
        } else {
            QFile::remove(entry.filePath());
        }
    }
}

constexpr char kPageConfigScript[] = "korvane-page-config";

}  // namespace

void configureBrowserProxy(const Settings& settings) {
    const QString host = settings.text("ProxyHost");
    const QString port = settings.text("ProxyPort");
    bool portOk = false;
    const int portNumber = port.toInt(&portOk);
    // The proxy is left untouched when ProxyType is 0, the host is empty, or the port is not a
    // positive number. For example, ProxyPort "8080" passes, while "abc" or "0" do not.
    if (settings.intValue("ProxyType") == 0 || host.isEmpty() || !portOk || portNumber <= 0)
        return;
    QNetworkProxy::setApplicationProxy(
        QNetworkProxy(QNetworkProxy::HttpProxy, host, static_cast<quint16>(portNumber)));
}

MapView::MapView(Settings& settings, const SourceTemplates& sources, const ServiceHosts& hosts,
                 const QString& pageFolder, QWidget* parent)
    : QWebEngineView(parent), m_settings(settings), m_sources(sources), m_hosts(hosts), m_files(pageFolder) {
    // Emptying folders takes no cancel: a view that goes leaves it to end on its own.
    m_cacheCleaning =
        new BackgroundJob(this, BackgroundJob::Ending::Detach, BackgroundJob::Runs::Overlapping);
    // A named profile keeps its data on disk. CefCachePath, when set, moves both the HTTP cache
    // and the persistent storage (its storage subfolder) there.
    m_profile = new QWebEngineProfile(QStringLiteral("korvane"));
    const QString cache = settings.text("CefCachePath");
    if (!cache.isEmpty()) {
        m_profile->setCachePath(cache);
        m_profile->setPersistentStoragePath(QDir(cache).filePath("storage"));
    }
    m_profile->setHttpUserAgent(kBrowserUserAgent);
    m_tiles = new TileSchemeHandler(this);
    m_profile->installUrlSchemeHandler(kTileScheme, m_tiles);

    m_host = new MapHost(this);
    installHostedPage(*this, m_profile, m_host, m_settings);

    setContextMenuPolicy(Qt::NoContextMenu);
    setAcceptDrops(false);
    // loadEnd() is false from the start of each load until it finishes, whether or not it
    // succeeds.
    connect(this, &QWebEngineView::loadStarted, this, [this] { m_loadEnd = false; });
    connect(this, &QWebEngineView::loadFinished, this, [this](bool ok) {
        m_loadEnd = true;
        emit pageLoaded(ok);
    });
}

MapView::~MapView() {
    m_files.deleteMapApiFile(true);
    // The page must go before its profile.
    delete page();
    delete m_profile;
}

void MapView::initMaps() {
    m_files.initMaps();
    try {
        m_settings.setText("MapIconFilePath", m_files.iconFolder());
    } catch (const std::exception&) {
        // The icon folder is only a convenience for the marker windows.
    }
}

void MapView::loadMaps() {
    m_loadEnd = false;
    const bool baidu = isBaiduMap();
    m_htmlFileName = baidu ? m_files.baiduPageFile() : m_files.googlePageFile();
    if (!QFile::exists(m_htmlFileName))
        initMaps();

    // The settings and the user's source overrides reach the page as one JSON object, set
    // before any of the page's scripts runs.
    m_lastConfig = pageConfig(m_settings, m_mapType, m_sources, m_hosts);
    m_tiles->setRootFolder(m_settings.text("OutPutDirectory"));
    QWebEngineScriptCollection& scripts = page()->scripts();
    // Removes the config script of an earlier load, so only one vpxConfig assignment runs per
    // page.
    for (const QWebEngineScript& old : scripts.find(kPageConfigScript))
        scripts.remove(old);
    QWebEngineScript config;
    config.setName(kPageConfigScript);
    // Injected at document creation in the main world, window.vpxConfig exists before the page's
    // scripts run and is visible to them.
    config.setInjectionPoint(QWebEngineScript::DocumentCreation);
    config.setWorldId(QWebEngineScript::MainWorld);
    config.setSourceCode(pageConfigScript(m_lastConfig));
    scripts.insert(config);
    load(QUrl::fromLocalFile(m_htmlFileName));
}

void MapView::deleteCache() {
    const QString cache = m_settings.text("CachePath");
    // The place services' answers go too: a user clearing the map cache expects fresh lookups.
    const QString webCache = ResponseCache::defaultFolder();
    // The paths are copied into the job, so the job touches neither the view nor the settings.
    m_cacheCleaning->start([cache, webCache](const BackgroundJob::Run&) {
        emptyFolder(cache);
        emptyFolder(webCache);
    });
    m_profile->clearHttpCache();
}

QString MapView::execJavaScript(const QString& code) {
    struct State {
        QEventLoop loop;
        QString result;
        bool done = false;
    };
    // The state is shared with the callback, so a result that arrives after the timeout writes
    // into a live object rather than a finished stack frame.
    auto state = std::make_shared<State>();
    page()->runJavaScript(code, [state](const QVariant& value) {
        state->result = pageValueText(value);
        state->done = true;
        state->loop.quit();
    });
    // If the callback has not run yet, a nested loop waits until the callback quits it or
    // kScriptWaitMs (5000 ms) passes; events keep being processed meanwhile.
    if (!state->done) {
        QTimer::singleShot(kScriptWaitMs, &state->loop, &QEventLoop::quit);
        state->loop.exec();
    }
    // A timeout gives "" and leaves the host's last return value unchanged.
    if (!state->done)
        return {};
    m_host->setJsReturnValue(state->result);
    return state->result;
}

void MapView::runJavaScript(const QString& code) {
    page()->runJavaScript(code);
}

}  // namespace korvane
