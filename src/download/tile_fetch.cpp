#include "download/tile_fetch.h"

#include <sys/stat.h>

#include <charconv>
#include <optional>
#include <system_error>
#include <utility>

#include <QFile>

#include "config/app_folders.h"
#include "config/download_log.h"
#include "download/image_check.h"
#include "io/http_status_text.h"
#include "io/tile_cache_layout.h"

namespace korvane {
namespace {

// The prefix of errors that escape a tile; readers of old logs search for it.
constexpr std::string_view kGetTileErrorPrefix = "TTileDownloader.GetTile:";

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

}  // namespace

TileFetch::TileFetch(const TileUrlBuilder& urls, int tag)
    : m_urls(urls), m_writer(tag), m_placeholder(loadPlaceholderImage()) {
    m_body.reserve(64 * 1024);
    applySettings(DownloadSettings{});
}

void TileFetch::applySettings(const DownloadSettings& settings) {
    m_settings = settings;
    m_logFile = QString::fromStdString(settings.logFileName);
    m_mainFolder = mainLayerFolder(settings.outputDirectory, settings.mapType);
    m_overlayFolder = overlayLayerFolder(settings.outputDirectory, settings.mapType);
}

void TileFetch::log(const std::string& message) const {
    appendLogLine(QString::fromStdString(message), m_logFile);
}

template <typename Action>
TileFetch::Step TileFetch::guarded(Action action) {
    try {
        return action();
    } catch (const std::exception& error) {
        return fail(error.what());
    } catch (...) {
        return fail("unknown error");
    }
}

TileFetch::Step TileFetch::fail(const std::string& what) {
    m_report.succeed = false;
    m_report.cached = false;
    try {
        log(std::string(kGetTileErrorPrefix) + what);
    } catch (...) {
        // The log itself cannot be written; the download goes on with the next tile.
    }
    return Step::Done;
}

TileFetch::Step TileFetch::begin(const Tile& tile) {
    m_report = TileReport{};
    m_hasFileName = false;
    m_tile = tile;
    return guarded([this] {
        m_tileUrls = m_urls.build(m_tile, m_settings.mapType, m_settings.url, m_random);
        m_report.cached = true;
        m_layer = Layer::Main;
        return enterLayer();
    });
}

TileFetch::Step TileFetch::answered(const HttpResult& answer) {
    return guarded([&] { return onAnswer(answer); });
}

TileFetch::Step TileFetch::waited() {
    return guarded([this] {
        // New server numbers for the next attempt.
        m_tileUrls = m_urls.build(m_tile, m_settings.mapType, m_settings.url, m_random);
        return request();
    });
}

TileFetch::Step TileFetch::enterLayer() {
    for (;;) {
        const bool main = m_layer == Layer::Main;
        const std::string& folder = main ? m_mainFolder : m_overlayFolder;
        if (folder.empty()) {
            return Step::Done;  // a source without an overlay layer
        }
        const ImageType expected = mapSource(m_settings.mapType).defaultTileType;
        buildTileFilePath(m_path, folder, m_tile, m_settings.tilePathStyleIndex,
                          imageExtension(main ? expected : ImageType::Png));
        if (main) {
            m_fileName = m_path;
            m_hasFileName = true;
        }
        if (!m_settings.overWriteDownload) {
            if (const auto size = existingFileSize(m_path)) {
                if (main) {
                    m_report.succeed = true;
                    m_report.size = *size;
                    m_report.resultCode = 200;
                    m_layer = Layer::Overlay;
                    continue;
                }
                return Step::Done;
            }
        }
        if ((main ? m_tileUrls.main : m_tileUrls.overlay).empty()) {
            // No address for this layer: the main layer cannot be had (counted as failed); an
            // overlay without one is not part of this tile.
            if (main) {
                m_report.cached = false;
                m_report.succeed = false;
                m_report.size = 0;
                m_report.resultCode = 200;
            }
            return Step::Done;
        }
        m_report.cached = false;
        m_attempt = 0;
        m_status = 200;
        m_saved = false;
        m_notFound = false;
        m_localError.clear();
        m_refusedEveryTime = true;
        return nextAttempt();
    }
}

TileFetch::Step TileFetch::nextAttempt() {
    const int tries = m_settings.failedTryTimes;
    if (m_saved || m_notFound || (tries != 0 && m_attempt >= tries)) {
        return endLayer();
    }
    if (m_attempt > 0 && m_settings.downloadDelay > 0) {
        return Step::Wait;
    }
    return request();
}

TileFetch::Step TileFetch::request() {
    m_status = 200;
    m_localError.clear();
    m_url = m_layer == Layer::Main ? m_tileUrls.main : m_tileUrls.overlay;
    return Step::Request;
}

TileFetch::Step TileFetch::onAnswer(const HttpResult& answer) {
    const bool main = m_layer == Layer::Main;
    if (answer.answered) {
        m_status = answer.status;
        m_notFound = m_status == 400 || m_status == 404;
        m_refusedEveryTime = m_refusedEveryTime && isRefusal(m_status);
    } else {
        m_refusedEveryTime = false;
        m_body.clear();  // what arrived before the error is no tile
    }
    if (m_settings.mapType == MapType::SosoRoadMap && (m_status == 302 || m_notFound) &&
        !m_placeholder.empty()) {
        m_body = m_placeholder;
    }
    const ImageType received = detectCompleteImageType(m_body);
    if (received == ImageType::Error) {
        ++m_attempt;
        return nextAttempt();
    }
    const std::string& folder = main ? m_mainFolder : m_overlayFolder;
    buildTileFilePath(m_path, folder, m_tile, m_settings.tilePathStyleIndex, imageExtension(received));
    if (!m_writer.write(m_path, m_body)) {
        m_localError = "无法写入 " + m_path + ": " + std::generic_category().message(m_writer.lastError());
        ++m_attempt;
        return nextAttempt();
    }
    if (main) {
        m_fileName = m_path;
    }
    m_saved = true;
    ++m_attempt;
    return nextAttempt();
}

TileFetch::Step TileFetch::endLayer() {
    if (m_layer == Layer::Main) {
        m_report.succeed = m_saved;
        m_report.size = static_cast<std::int64_t>(m_body.size());
        m_report.resultCode = m_status;
        m_report.localError = std::move(m_localError);
        m_report.refused = !m_saved && m_attempt > 0 && m_refusedEveryTime && m_report.localError.empty();
        if (!m_saved) {
            logFailure();
        }
        m_layer = Layer::Overlay;
        return enterLayer();
    }
    if (!m_saved && m_report.succeed) {
        // The main layer is stored but its overlay is not: the tile is not complete, and the
        // next run, finding the main layer, fetches only the overlay.
        m_report.succeed = false;
        m_report.resultCode = m_status;
        m_report.localError = std::move(m_localError);
        m_report.refused = m_attempt > 0 && m_refusedEveryTime && m_report.localError.empty();
        logFailure();
    }
    return Step::Done;
}

void TileFetch::logFailure() const {
    if (!m_report.localError.empty()) {
        log(m_report.localError);
        return;
    }
    // A tile that never got an HTTP error is logged as missing.
    const int logged = m_status == 200 ? 404 : m_status;
    std::string line = std::to_string(logged);
    line += ' ';
    line += httpStatusText(logged);
    line += " X=";
    appendNumber(line, m_tile.x);
    line += ",Y=";
    appendNumber(line, m_tile.y);
    line += ",Z=";
    appendNumber(line, m_tile.z);
    log(line);
}

}  // namespace korvane
