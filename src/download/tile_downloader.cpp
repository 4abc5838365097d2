#include "download/tile_downloader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <filesystem>
#include <optional>
#include <random>
#include <system_error>
#include <utility>

#include <QFile>
#include <QString>

#include "config/app_folders.h"
#include "config/download_log.h"
#include "core/error.h"
#include "download/http_client.h"
#include "download/image_check.h"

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

// Folder strings of the catalogue start and end with "/", so joining them to an output
// folder that ends with one doubles it; every doubled separator becomes a single one.
std::string joinFolder(const std::string& outputDirectory, std::string_view folder) {
    std::string joined = outputDirectory;
    joined += folder;
    std::string out;
    out.reserve(joined.size());
    for (std::size_t i = 0; i < joined.size(); ++i) {
        out += joined[i];
        if (joined[i] == '/' && i + 1 < joined.size() && joined[i + 1] == '/') {
            ++i;
        }
    }
    return out;
}

// <folder>/<z>/<a>/<b><extension> into `out`, reusing its capacity.
void buildTilePath(std::string& out, std::string_view folder, const Tile& tile, int tilePathStyleIndex,
                   std::string_view extension) {
    const bool columnFirst = tilePathStyleIndex == 0;
    out.assign(folder);
    if (!out.empty() && out.back() != '/') {
        out += '/';
    }
    appendNumber(out, tile.z);
    out += '/';
    appendNumber(out, columnFirst ? tile.x : tile.y);
    out += '/';
    appendNumber(out, columnFirst ? tile.y : tile.x);
    out += extension;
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

// A file descriptor closed on destruction unless close() took it.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return m_fd; }
    // False when the last writes could not be flushed.
    bool close() { return ::close(std::exchange(m_fd, -1)) == 0; }

private:
    int m_fd;
};

// Creates `path` only when nothing has that name (mode 0666 less the umask, as fopen does).
int createNewFile(const std::string& path) {
    int fd = -1;
    do {
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// Stores tile files so that a reader (or the next run's existence test) never sees a part
// of one: the bytes go to a hidden temporary file in the tile's folder, which then replaces
// the tile in one rename. Remembers the last folder it created, as consecutive tiles of a
// column share it. One writer per worker. Plain system calls, without stdio's buffer and
// its extra fstat and write: the tile is written in one piece.
class TileFileWriter {
public:
    explicit TileFileWriter(int tag)
        : m_salt(std::random_device{}() ^ (static_cast<std::uint64_t>(tag) << 32)) {}

    // False when the folder or the file could not be written; nothing partial is left.
    bool write(const std::string& path, std::string_view bytes) {
        const std::size_t slash = path.rfind('/');
        if (slash == std::string::npos || slash == 0) {
            return false;
        }
        const std::string_view folder(path.data(), slash);
        if (folder != m_lastFolder && !createFolder(folder)) {
            return false;
        }
        buildTempPath(path, slash);
        int fd = createNewFile(m_tempPath);
        if (fd < 0 && errno == ENOENT) {
            // The folder went away since it was created: make it again once.
            m_lastFolder.clear();
            if (!createFolder(folder)) {
                return false;
            }
            fd = createNewFile(m_tempPath);
        }
        if (fd < 0) {
            m_lastFolder.clear();
            return false;
        }
        FileDescriptor file(fd);
        const bool written = writeAll(file.get(), bytes);
        const bool closed = file.close();
        if (written && closed && ::rename(m_tempPath.c_str(), path.c_str()) == 0) {
            return true;
        }
        ::unlink(m_tempPath.c_str());
        return false;
    }

private:
    bool createFolder(std::string_view folder) {
        std::error_code error;
        const std::filesystem::path target(folder);
        std::filesystem::create_directories(target, error);
        if (error && !std::filesystem::is_directory(target)) {
            return false;
        }
        m_lastFolder.assign(folder);
        return true;
    }

    // <folder>/.<name>.<random>.part
    void buildTempPath(const std::string& path, std::size_t slash) {
        m_tempPath.assign(path, 0, slash + 1);
        m_tempPath += '.';
        m_tempPath.append(path, slash + 1);
        m_tempPath += '.';
        char digits[20];
        const auto end = std::to_chars(std::begin(digits), std::end(digits), m_salt + m_counter++, 36).ptr;
        m_tempPath.append(digits, end);
        m_tempPath += ".part";
    }

    std::uint64_t m_salt;
    std::uint64_t m_counter = 0;
    std::string m_lastFolder;
    std::string m_tempPath;
};

// The Tencent road map answers missing tiles with a redirect or 404; the program stores its
// own placeholder for them. Empty when the file is missing.
std::string loadPlaceholderImage() {
    QFile file(AppFolders::programDataDir() + QStringLiteral("/404.png"));
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return file.readAll().toStdString();
}

int parseProxyPort(const std::string& text) {
    int port = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, port);
    if (ec != std::errc() || ptr != end || port < 1 || port > 65535) {
        throw ConversionError("the proxy port \"" + text + "\" is not a number from 1 to 65535");
    }
    return port;
}

HttpClientOptions clientOptions(const DownloadSettings& settings) {
    HttpClientOptions options;
    options.userAgent = settings.userAgent.empty() ? std::string(kUserAgent) : settings.userAgent;
    options.connectTimeout = std::chrono::seconds(settings.connectTimeoutSeconds);
    options.transferTimeout = std::chrono::seconds(settings.transferTimeoutSeconds);
    if (settings.proxyType != 0 && !settings.proxyHost.empty() && !settings.proxyPort.empty()) {
        const int port = parseProxyPort(settings.proxyPort);
        const bool ipv6 =
            settings.proxyHost.find(':') != std::string::npos && settings.proxyHost.front() != '[';
        options.proxyUrl = "http://" + (ipv6 ? "[" + settings.proxyHost + "]" : settings.proxyHost) + ":" +
                           std::to_string(port);
        options.proxyUser = settings.proxyUser;
        options.proxyPassword = settings.proxyPass;
    }
    return options;
}

}  // namespace

std::string tileFilePath(const std::string& folder, const Tile& tile, int tilePathStyleIndex,
                         std::string_view extension) {
    std::string path;
    buildTilePath(path, folder, tile, tilePathStyleIndex, extension);
    return path;
}

std::string mainLayerFolder(const std::string& outputDirectory, MapType type) {
    return joinFolder(outputDirectory, mapSource(type).tileFolder);
}

std::string overlayLayerFolder(const std::string& outputDirectory, MapType type) {
    const std::string_view folder = mapSource(type).overlayFolder;
    return folder.empty() ? std::string() : joinFolder(outputDirectory, folder);
}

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
    // Sleeps `seconds`; false when the worker is destroyed meanwhile.
    bool sleepUnlessTerminated(int seconds);
    void report(bool succeed, std::int64_t size, int resultCode) const {
        if (progress) {
            progress(succeed, size, resultCode);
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
    try {
        return getTileOrThrow(tile, fileName);
    } catch (const std::exception& error) {
        try {
            log(std::string(kGetTileErrorPrefix) + error.what());
        } catch (...) {
            // The log itself cannot be written; the worker goes on with the next tile.
        }
    } catch (...) {
        try {
            log(std::string(kGetTileErrorPrefix) + "unknown error");
        } catch (...) {
        }
    }
    return false;
}

bool TileDownloader::Impl::getTileOrThrow(const Tile& tile, std::string& fileName) {
    const MapType type = settings.mapType;
    const ImageType expected = mapSource(type).defaultTileType;
    TileUrls tileUrls = urls.build(tile, type, settings.url, random);
    bool result = false;

    for (const Layer layer : {Layer::Main, Layer::Overlay}) {
        const bool main = layer == Layer::Main;
        const std::string& folder = main ? mainFolder : overlayFolder;
        if (folder.empty()) {
            break;  // a source without an overlay layer
        }
        buildTilePath(path, folder, tile, settings.tilePathStyleIndex,
                      imageExtension(main ? expected : ImageType::Png));
        if (main) {
            fileName = path;
        }
        if (!settings.overWriteDownload) {
            if (const auto size = existingFileSize(path)) {
                if (main) {
                    report(true, *size, 200);
                }
                result = true;
                continue;
            }
        }
        if ((main ? tileUrls.main : tileUrls.overlay).empty()) {
            break;
        }

        int attempt = 0;
        int status = 200;
        bool saved = false;
        bool notFound = false;
        while (!saved && !notFound && (settings.failedTryTimes == 0 || attempt < settings.failedTryTimes)) {
            if (attempt > 0 && settings.downloadDelay > 0) {
                if (!sleepUnlessTerminated(settings.downloadDelay)) {
                    return false;
                }
                tileUrls = urls.build(tile, type, settings.url, random);  // new server numbers
            }
            status = 200;
            const HttpResult answer = client.get(main ? tileUrls.main : tileUrls.overlay, body, &cancel);
            if (answer.cancelled || cancel.load()) {
                return false;  // the worker is being destroyed: the tile is abandoned unreported
            }
            if (answer.answered) {
                status = answer.status;
                notFound = status == 400 || status == 404;
            } else {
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
            buildTilePath(path, folder, tile, settings.tilePathStyleIndex, imageExtension(received));
            if (!writer.write(path, body)) {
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
            report(saved, static_cast<std::int64_t>(body.size()), status);
            if (!saved) {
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
        }
        result = saved;
    }
    return result;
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
