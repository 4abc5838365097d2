#include "download/tile_downloader.h"

#include <sys/stat.h>

#include <atomic>
#include <charconv>
#include <optional>
#include <system_error>
#include <utility>

#include <QFile>
#include <QString>

#include "config/app_folders.h"
#include "config/download_log.h"
#include "core/error.h"
#include "download/image_check.h"
#include "io/http_client.h"
#include "io/http_status_text.h"
#include "io/tile_cache_layout.h"
#include "io/tile_file_writer.h"

namespace korvane {
namespace {

// The prefix of errors that escape a tile; readers of old logs search for it.
constexpr std::string_view kGetTileErrorPrefix = "TTileDownloader.GetTile:";

enum class Layer { Main, Overlay };

void appendNumber(std::string& out, long long value) {
    char digits[24];
    const auto end = std::to_chars(std::begin(digits), std::end(digits), value).ptr;
    out.append(digits, end);
}

// An error answer that asking again would likely repeat: any error status but "not found"
// (counted apart) and those that ask the client to wait (408, 429). A tile counts as refused
// only when every attempt got one.
bool isRefusal(int status) {
    return status >= 400 && status != 404 && status != 408 && status != 429;
}

// Size of the file at `path` with one stat; nullopt when there is none (a folder of that
// name does not count as a tile).
std::optional<std::int64_t> existingFileSize(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || S_ISDIR(info.st_mode)) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(info.st_size);
}

// The Tencent road map answers missing tiles with a redirect or 404; the program stores its
// own placeholder for them. Empty when the file is missing.
std::string loadPlaceholderImage() {
    QFile file(AppFolders::programDataDir() + QStringLiteral("/404.png"));
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return file.readAll().toStdString();
}

HttpClientOptions clientOptions(const DownloadSettings& settings) {
    HttpClientOptions options;
    options.userAgent = settings.userAgent.empty() ? std::string(kUserAgent) : settings.userAgent;
    options.connectTimeout = std::chrono::seconds(settings.connectTimeoutSeconds);
    options.transferTimeout = std::chrono::seconds(settings.transferTimeoutSeconds);
    if (settings.proxyType != 0 && !settings.proxyHost.empty() && !settings.proxyPort.empty()) {
        options.proxyUrl = httpProxyUrl(settings.proxyHost, settings.proxyPort);
        options.proxyUser = settings.proxyUser;
        options.proxyPassword = settings.proxyPass;
    }
    return options;
}

}  // namespace

struct TileDownloader::Impl {
    Impl(TileCursor& cursor, const TileUrlBuilder& urls, int tag)
        : cursor(cursor), urls(urls), writer(tag), placeholder(loadPlaceholderImage()) {
        body.reserve(64 * 1024);
    }

    TileCursor& cursor;
    const TileUrlBuilder& urls;

    // Owned by the thread that runs tiles (the worker, or a caller of getTile while idle).
    DownloadSettings settings;
    QString logFile;
    std::string mainFolder;
    std::string overlayFolder;
    HttpClient client;
    SystemServerRandom random;
    TileFileWriter writer;
    std::string body;         // the answer in progress
    std::string placeholder;  // 404.png, loaded once
    std::string path;         // the tile path in progress
    TileReport tileReport;    // what becomes of the tile in progress
    DownloadProgressCallback progress;

    // The run signal and its companions.
    mutable std::mutex mutex;
    std::condition_variable signal;
    bool run = false;
    bool terminated = false;
    bool finished = false;
    // Set with `terminated`; read by curl's progress callback, which cannot take the lock.
    std::atomic<bool> cancel{false};

    std::thread thread;

    void execute();
    bool waitForSignal();
    bool getTile(const Tile& tile, std::string& fileName);
    bool getTileOrThrow(const Tile& tile, std::string& fileName);
    // The log line of a failed layer: the local error, or the status of the last answer.
    void logFailure(const Tile& tile, int status) const;
    // Sleeps `seconds`; false when the worker is destroyed meanwhile.
    bool sleepUnlessTerminated(int seconds);
    void report(const TileReport& outcome) const {
        if (progress) {
            progress(outcome);
        }
    }
    void log(const std::string& message) const { appendLogLine(QString::fromStdString(message), logFile); }
};

bool TileDownloader::Impl::waitForSignal() {
    std::unique_lock lock(mutex);
    signal.wait(lock, [this] { return run || terminated; });
    return !terminated;
}

void TileDownloader::Impl::execute() {
    std::string fileName;
    while (waitForSignal()) {
        Tile tile;
        if (cursor.nextTile(tile)) {
            getTile(tile, fileName);
        } else if (cursor.finished()) {
            // Both change under one lock, so whoever sees the task finished also sees the
            // worker stopped, and a start() that follows is never undone.
            const std::lock_guard lock(mutex);
            finished = true;
            run = false;
        }
    }
}

bool TileDownloader::Impl::sleepUnlessTerminated(int seconds) {
    std::unique_lock lock(mutex);
    return !signal.wait_for(lock, std::chrono::seconds(seconds), [this] { return terminated; });
}

bool TileDownloader::Impl::getTile(const Tile& tile, std::string& fileName) {
    tileReport = TileReport{};
    bool stored = false;
    try {
        stored = getTileOrThrow(tile, fileName);
    } catch (const std::exception& error) {
        tileReport.succeed = false;
        tileReport.cached = false;
        try {
            log(std::string(kGetTileErrorPrefix) + error.what());
        } catch (...) {
            // The log itself cannot be written; the worker goes on with the next tile.
        }
    } catch (...) {
        tileReport.succeed = false;
        tileReport.cached = false;
        try {
            log(std::string(kGetTileErrorPrefix) + "unknown error");
        } catch (...) {
        }
    }
    if (cancel.load()) {
        return false;  // the worker is being destroyed: the tile is abandoned unreported
    }
    // The one report of the tile, after both layers: whoever has every report knows that no
    // layer of any tile is still on its way to the disk.
    report(tileReport);
    return stored;
}

void TileDownloader::Impl::logFailure(const Tile& tile, int status) const {
    if (!tileReport.localError.empty()) {
        log(tileReport.localError);
        return;
    }
    // A tile that never got an HTTP error is logged as missing.
    const int logged = status == 200 ? 404 : status;
    std::string line = std::to_string(logged);
    line += ' ';
    line += httpStatusText(logged);
    line += " X=";
    appendNumber(line, tile.x);
    line += ",Y=";
    appendNumber(line, tile.y);
    line += ",Z=";
    appendNumber(line, tile.z);
    log(line);
}

bool TileDownloader::Impl::getTileOrThrow(const Tile& tile, std::string& fileName) {
    const MapType type = settings.mapType;
    const ImageType expected = mapSource(type).defaultTileType;
    TileUrls tileUrls = urls.build(tile, type, settings.url, random);
    TileReport& outcome = tileReport;
    outcome.cached = true;

    for (const Layer layer : {Layer::Main, Layer::Overlay}) {
        const bool main = layer == Layer::Main;
        const std::string& folder = main ? mainFolder : overlayFolder;
        if (folder.empty()) {
            break;  // a source without an overlay layer
        }
        buildTileFilePath(path, folder, tile, settings.tilePathStyleIndex,
                          imageExtension(main ? expected : ImageType::Png));
        if (main) {
            fileName = path;
        }
        if (!settings.overWriteDownload) {
            if (const auto size = existingFileSize(path)) {
                if (main) {
                    outcome.succeed = true;
                    outcome.size = *size;
                    outcome.resultCode = 200;
                }
                continue;
            }
        }
        if ((main ? tileUrls.main : tileUrls.overlay).empty()) {
            // No address for this layer: the main layer cannot be had (counted as failed); an
            // overlay without one is not part of this tile.
            if (main) {
                outcome.cached = false;
                outcome.succeed = false;
                outcome.size = 0;
                outcome.resultCode = 200;
            }
            break;
        }
        outcome.cached = false;

        int attempt = 0;
        int status = 200;
        bool saved = false;
        bool notFound = false;
        std::string localError;
        bool refusedEveryTime = true;  // every attempt so far got a refusing status
        while (!saved && !notFound && (settings.failedTryTimes == 0 || attempt < settings.failedTryTimes)) {
            if (attempt > 0 && settings.downloadDelay > 0) {
                if (!sleepUnlessTerminated(settings.downloadDelay)) {
                    return false;
                }
                tileUrls = urls.build(tile, type, settings.url, random);  // new server numbers
            }
            status = 200;
            localError.clear();
            const HttpResult answer = client.get(main ? tileUrls.main : tileUrls.overlay, body, &cancel);
            if (answer.cancelled || cancel.load()) {
                return false;  // the worker is being destroyed: the tile is abandoned unreported
            }
            if (answer.answered) {
                status = answer.status;
                notFound = status == 400 || status == 404;
                refusedEveryTime = refusedEveryTime && isRefusal(status);
            } else {
                refusedEveryTime = false;
                body.clear();  // what arrived before the error is no tile
            }
            if (type == MapType::SosoRoadMap && (status == 302 || notFound) && !placeholder.empty()) {
                body = placeholder;
            }
            const ImageType received = detectCompleteImageType(body);
            if (received == ImageType::Error) {
                ++attempt;
                continue;
            }
            buildTileFilePath(path, folder, tile, settings.tilePathStyleIndex, imageExtension(received));
            if (!writer.write(path, body)) {
                localError = "无法写入 " + path + ": " + std::generic_category().message(writer.lastError());
                ++attempt;
                continue;
            }
            if (main) {
                fileName = path;
            }
            saved = true;
            ++attempt;
        }

        if (main) {
            outcome.succeed = saved;
            outcome.size = static_cast<std::int64_t>(body.size());
            outcome.resultCode = status;
            outcome.localError = std::move(localError);
            outcome.refused = !saved && attempt > 0 && refusedEveryTime && outcome.localError.empty();
            if (!saved) {
                logFailure(tile, status);
            }
        } else if (!saved && outcome.succeed) {
            // The main layer is stored but its overlay is not: the tile is not complete, and
            // the next run, finding the main layer, fetches only the overlay.
            outcome.succeed = false;
            outcome.resultCode = status;
            outcome.localError = std::move(localError);
            outcome.refused = attempt > 0 && refusedEveryTime && outcome.localError.empty();
            logFailure(tile, status);
        }
    }
    return outcome.succeed;
}

TileDownloader::TileDownloader(TileCursor& cursor, const TileUrlBuilder& urls, int tag)
    : m_impl(std::make_unique<Impl>(cursor, urls, tag)), m_tag(tag) {
    applySettings(DownloadSettings{});
    m_impl->thread = std::thread([impl = m_impl.get()] { impl->execute(); });
}

TileDownloader::~TileDownloader() {
    {
        const std::lock_guard lock(m_impl->mutex);
        m_impl->run = false;
        m_impl->terminated = true;
        m_impl->cancel = true;
    }
    m_impl->signal.notify_all();
    if (m_impl->thread.joinable()) {
        m_impl->thread.join();
    }
}

void TileDownloader::applySettings(const DownloadSettings& settings) {
    Impl& d = *m_impl;
    d.client.configure(clientOptions(settings));
    d.settings = settings;
    d.logFile = QString::fromStdString(settings.logFileName);
    d.mainFolder = mainLayerFolder(settings.outputDirectory, settings.mapType);
    d.overlayFolder = overlayLayerFolder(settings.outputDirectory, settings.mapType);
}

void TileDownloader::setProgressCallback(DownloadProgressCallback callback) {
    m_impl->progress = std::move(callback);
}

void TileDownloader::start() {
    {
        const std::lock_guard lock(m_impl->mutex);
        m_impl->finished = false;
        m_impl->run = true;
    }
    m_impl->signal.notify_all();
}

void TileDownloader::stop() {
    const std::lock_guard lock(m_impl->mutex);
    m_impl->run = false;
}

bool TileDownloader::active() const {
    const std::lock_guard lock(m_impl->mutex);
    return m_impl->run;
}

bool TileDownloader::taskFinished() const {
    const std::lock_guard lock(m_impl->mutex);
    return m_impl->finished;
}

void TileDownloader::setTaskFinished(bool finished) {
    const std::lock_guard lock(m_impl->mutex);
    m_impl->finished = finished;
}

bool TileDownloader::getTile(const Tile& tile, std::string& fileName) {
    return m_impl->getTile(tile, fileName);
}

}  // namespace korvane
