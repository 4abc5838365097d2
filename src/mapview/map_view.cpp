/*
 * Hosts the map page in a web view with its own browser profile. A custom scheme handler serves
 * tiles, and a web channel exposes MapHost to the page's scripts. loadMaps picks the Baidu or
 * Google page and rewrites its settings script and style sheet from the program settings. It
 * points the tile handler at the output folder, injects the service keys for non-Baidu pages, and
 * loads the file. execJavaScript waits for a script's result in a nested event loop with a time
 * limit, and runJavaScript only sends the code. m_loadEnd follows the load signals.
 */
#include "mapview/map_view.h"

#include <QAuthenticator>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkProxy>
#include <QThreadPool>
#include <QTimer>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>

#include "config/settings.h"
#include "core/error.h"
#include "io/atomic_file_writer.h"
#include "mapview/map_host.h"
#include "mapview/page_settings_script.h"
#include "mapview/tile_scheme_handler.h"

namespace korvane {
namespace {

// How long execJavaScript waits for a result, in milliseconds.
constexpr int kScriptWaitMs = 5000;

// Returns an empty list when the file cannot be opened, and then leaves *endsWithNewline as it
// was. One final newline is dropped before the split, so "a\r\nb\n" gives ["a", "b"] with the flag
// set.
QStringList readUtf8Lines(const QString& path, bool* endsWithNewline) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QString text = QString::fromUtf8(file.readAll());
    *endsWithNewline = text.endsWith('\n');
    if (*endsWithNewline)
        text.chop(1);
    QStringList lines = text.split('\n');
    for (QString& line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
    }
    return lines;
}

// Removes the old file first, then writes the joined lines with the final newline restored; an
// IoError becomes false.
bool writeUtf8Lines(const QString& path, const QStringList& lines, bool endsWithNewline) {
    QFile::remove(path);
    try {
        writeFileAtomically(path, (lines.join('\n') + (endsWithNewline ? "\n" : "")).toUtf8());
    } catch (const IoError&) {
        return false;
    }
    return true;
}

// Empties a folder without removing it.
void emptyFolder(const QString& path) {
    QDir dir(path);
    // An empty path returns at once, before QDir could stand for the current folder.
    if (path.isEmpty() || !dir.exists())
        return;
    const auto entries =
        dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        // A link to a folder is removed as a link and not followed, so no folder outside this one
        // is emptied.
        if (entry.isDir() && !entry.isSymLink()) {
            QDir(entry.filePath()).removeRecursively();
        } else {
            QFile::remove(entry.filePath());
        }
    }
}

constexpr char kServiceKeysScript[] = "korvane-service-keys";

// The provider keys the page's tile addresses carry. They are handed to the page when it
// loads and never written into its files.
QString serviceKeysScript(const Settings& settings) {
    QJsonObject keys;
    // One JSON member per key, named after the setting and holding its text.
    for (const SettingKey key : {SettingKey("AppleVendorKey"), SettingKey("NokiaAppId"), SettingKey("NokiaToken"),
                                 SettingKey("TiandituKey")}) {
        keys.insert(QString::fromUtf8(key.name().data(), static_cast<qsizetype>(key.name().size())),
                    settings.text(key));
    }
    // Guarded by window.vpx, so a page without that object is left alone; the keys go in as a
    // compact JSON object, so each value becomes a JSON string.
    return "if (window.vpx) { vpx.serviceKeys = " +
           QString::fromUtf8(QJsonDocument(keys).toJson(QJsonDocument::Compact)) + "; }";
}

}  // namespace

void configureBrowserProxy(const Settings& settings) {
    const QString host = settings.text("ProxyHost");
    const QString port = settings.text("ProxyPort");
    bool portOk = false;
    const int portNumber = port.toInt(&portOk);
    // Proxy type 0, an empty host, or a port that is not a positive number leaves the application
    // proxy untouched; any other type is set up as an HTTP proxy.
    if (settings.intValue("ProxyType") == 0 || host.isEmpty() || !portOk || portNumber <= 0)
        return;
    QNetworkProxy::setApplicationProxy(
        QNetworkProxy(QNetworkProxy::HttpProxy, host, static_cast<quint16>(portNumber)));
}

MapView::MapView(Settings& settings, const QString& pageFolder, QWidget* parent)
    : QWebEngineView(parent), m_settings(settings), m_files(pageFolder) {
    m_profile = new QWebEngineProfile(QStringLiteral("korvane"));
    const QString cache = settings.text("CefCachePath");
    // Without a cache path in the settings, the profile keeps its default storage locations.
    if (!cache.isEmpty()) {
        m_profile->setCachePath(cache);
        m_profile->setPersistentStoragePath(QDir(cache).filePath("storage"));
    }
    m_profile->setHttpUserAgent(kBrowserUserAgent);
    m_tiles = new TileSchemeHandler(this);
    m_profile->installUrlSchemeHandler(kTileScheme, m_tiles);

    auto* page = new QWebEnginePage(m_profile, this);
    // The page is a local file that fetches remote tiles and local resources; these two attributes
    // let it do both.
    page->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);
    page->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
    m_host = new MapHost(this);
    m_channel = new QWebChannel(this);
    m_channel->registerObject(kHostObjectName, m_host);
    page->setWebChannel(m_channel);
    connect(page, &QWebEnginePage::proxyAuthenticationRequired, this,
            [this](const QUrl&, QAuthenticator* auth, const QString&) {
                auth->setUser(m_settings.text("ProxyUser"));
                auth->setPassword(m_settings.text("ProxyPass"));
            });
    setPage(page);

    setContextMenuPolicy(Qt::NoContextMenu);
    setAcceptDrops(false);
    connect(this, &QWebEngineView::loadStarted, this, [this] { m_loadEnd = false; });
    connect(this, &QWebEngineView::loadFinished, this, [this](bool ok) {
        m_loadEnd = true;
        emit pageLoaded(ok);
    });
}

MapView::~MapView() {
    // The map files are dealt with while the view still exists. The page is deleted before the
    // profile it was created with.
    m_files.deleteMapApiFile(true);
    // The page must go before its profile.
    delete page();
    delete m_profile;
}

void MapView::initMaps() {
    m_files.initMaps();
    // Only the recording of the icon folder is allowed to fail; an exception from m_files.initMaps
    // still propagates.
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
    // A missing page file is unpacked again before use.
    if (!QFile::exists(m_htmlFileName))
        initMaps();

    // The settings script and the style sheet are rewritten on every load, so settings changes
    // reach the page at the next load.
    const QString script = m_files.settingsScript(baidu);
    bool newline = false;
    const QStringList lines = readUtf8Lines(script, &newline);
    writeUtf8Lines(script,
                   baidu ? rewriteBaiduPageSettings(lines, m_settings, m_mapType)
                         : rewriteGooglePageSettings(lines, m_settings),
                   newline);
    const QString css = m_files.styleSheet();
    const QStringList cssLines = readUtf8Lines(css, &newline);
    writeUtf8Lines(css, rewriteLabeledMarkerColor(cssLines, m_settings), newline);

    m_tiles->setRootFolder(m_settings.text("OutPutDirectory"));
    QWebEngineScriptCollection& scripts = page()->scripts();
    // The service-key script of an earlier load is removed first, so reloads do not stack copies;
    // Baidu pages get none.
    for (const QWebEngineScript& old : scripts.find(kServiceKeysScript))
        scripts.remove(old);
    if (!baidu) {
        QWebEngineScript keys;
        keys.setName(kServiceKeysScript);
        keys.setInjectionPoint(QWebEngineScript::DocumentReady);
        keys.setWorldId(QWebEngineScript::MainWorld);
        keys.setSourceCode(serviceKeysScript(m_settings));
        scripts.insert(keys);
    }
    load(QUrl::fromLocalFile(m_htmlFileName));
}

void MapView::deleteCache() {
    const QString cache = m_settings.text("CachePath");
    // The folder is emptied on the global thread pool with a copy of the path, so deleteCache
    // returns without waiting; the browser's HTTP cache is cleared on its own.
    QThreadPool::globalInstance()->start([cache] { emptyFolder(cache); });
    m_profile->clearHttpCache();
}

QString MapView::execJavaScript(const QString& code) {
    // Shared through a shared_ptr, so a callback that arrives after the wait has ended still
    // writes to live memory.
    struct State {
        QEventLoop loop;
        QString result;
        bool done = false;
    };
    auto state = std::make_shared<State>();
    page()->runJavaScript(code, [state](const QVariant& value) {
        state->result = pageValueText(value);
        state->done = true;
        state->loop.quit();
    });
    // When the callback has already run, no loop is needed. Otherwise the loop processes events
    // until the callback quits it or 5000 ms pass.
    if (!state->done) {
        QTimer::singleShot(kScriptWaitMs, &state->loop, &QEventLoop::quit);
        state->loop.exec();
    }
    // After a timeout, the result is an empty string, and the host's stored return value is left
    // unchanged.
    if (!state->done)
        return {};
    m_host->setJsReturnValue(state->result);
    return state->result;
}

void MapView::runJavaScript(const QString& code) {
    page()->runJavaScript(code);
}

}  // namespace korvane
