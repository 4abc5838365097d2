#include "download/tile_downloader.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <utility>
#include <vector>

#include "download/tile_fetch.h"
#include "io/http_client.h"
#include "io/http_multi.h"

namespace korvane {
namespace {

using SteadyClock = std::chrono::steady_clock;

// Tiles a downloader takes in one turn of the engine when they are all in the cache: the
// other downloaders' transfers must not wait for a long run of cached tiles.
constexpr int kTilesPerTurn = 64;

// How long the engine sleeps when nothing at all is due; start() and destruction wake it.
constexpr std::chrono::milliseconds kIdleWait{1000};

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
    Impl(TileCursor& cursor, const TileUrlBuilder& urls, int tag, std::shared_ptr<TileDownloadEngine> engine)
        : cursor(cursor), fetch(urls, tag), engine(std::move(engine)) {
        transfer.setContext(this);
    }

    TileCursor& cursor;
    // Owned by the thread that runs tiles: the engine's while started, a caller of getTile
    // while idle. Settings change only while idle.
    TileFetch fetch;
    HttpClientOptions options;
    HttpTransfer transfer;               // the engine's requests
    std::unique_ptr<HttpClient> client;  // getTile's requests, made on first use
    DownloadProgressCallback progress;
    std::shared_ptr<TileDownloadEngine> engine;

    // Guarded by the engine's mutex.
    bool run = false;
    bool finished = false;
    bool detaching = false;

    // The engine thread's own.
    bool busy = false;     // a tile is in progress
    bool waiting = false;  // ... and waits until `waitUntil` before its next attempt
    SteadyClock::time_point waitUntil{};

    // Set when the downloader is destroyed: a getTile on another thread gives up its tile.
    std::atomic<bool> cancel{false};
    std::mutex sleepMutex;
    std::condition_variable sleepSignal;

    void report(const TileReport& outcome) const {
        if (progress && !cancel.load()) {
            progress(outcome);
        }
    }
    bool getTile(const Tile& tile, std::string& fileName);
    // Sleeps `seconds`; false when the downloader is destroyed meanwhile.
    bool sleepUnlessCancelled(int seconds);
};

class TileDownloadEngine {
public:
    TileDownloadEngine() : m_thread([this] { loop(); }) {}
    ~TileDownloadEngine() {
        {
            const std::lock_guard lock(m_mutex);
            m_shutdown = true;
        }
        m_multi.wake();
        m_thread.join();
    }
    TileDownloadEngine(const TileDownloadEngine&) = delete;
    TileDownloadEngine& operator=(const TileDownloadEngine&) = delete;

    std::mutex& mutex() { return m_mutex; }

    void attach(TileDownloader::Impl* lane) {
        {
            const std::lock_guard lock(m_mutex);
            m_lanes.push_back(lane);
            m_lanesChanged = true;
        }
        m_multi.wake();
    }

    // Asks the engine to let go of `lane` in its next turn; returns at once.
    void release(TileDownloader::Impl* lane) {
        {
            const std::lock_guard lock(m_mutex);
            lane->run = false;
            lane->detaching = true;
            m_lanesChanged = true;
        }
        m_multi.wake();
    }

    // Returns once the engine has let go of `lane`: its request is cancelled, its tile
    // forgotten, and the engine never touches it again.
    void detach(TileDownloader::Impl* lane) {
        release(lane);
        std::unique_lock lock(m_mutex);
        m_detached.wait(lock,
                        [&] { return std::find(m_lanes.begin(), m_lanes.end(), lane) == m_lanes.end(); });
    }

    void wake() { m_multi.wake(); }

private:
    void loop();
    // Starts tiles on an idle lane that runs, until one needs the network or a wait.
    void feed(TileDownloader::Impl& lane);
    // Carries out what the lane's tile needs next; false when the tile is done.
    bool advance(TileDownloader::Impl& lane, TileFetch::Step step);

    std::mutex m_mutex;
    std::condition_variable m_detached;
    std::vector<TileDownloader::Impl*> m_lanes;  // guarded by m_mutex
    bool m_lanesChanged = false;
    bool m_shutdown = false;

    // The engine thread's own.
    HttpMulti m_multi;
    std::vector<TileDownloader::Impl*> m_active;
    bool m_hungry = false;  // a lane may take a tile right away

    std::thread m_thread;  // last: starts once everything above is built
};

std::shared_ptr<TileDownloadEngine> makeTileDownloadEngine() {
    return std::make_shared<TileDownloadEngine>();
}

void TileDownloadEngine::loop() {
    const HttpMulti::Finished finished = [this](HttpTransfer& transfer, const HttpResult& result) {
        auto& lane = *static_cast<TileDownloader::Impl*>(transfer.context());
        if (lane.cancel.load()) {
            lane.busy = false;  // the downloader is being destroyed: nothing of the tile is stored
            return;
        }
        if (!advance(lane, lane.fetch.answered(result))) {
            feed(lane);  // the next tile's request goes out in this turn
        }
    };
    for (;;) {
        {
            const std::lock_guard lock(m_mutex);
            if (m_shutdown) {
                break;
            }
            if (m_lanesChanged) {
                m_lanesChanged = false;
                std::erase_if(m_lanes, [this](TileDownloader::Impl* lane) {
                    if (!lane->detaching) {
                        return false;
                    }
                    m_multi.cancel(lane->transfer);
                    lane->busy = false;
                    lane->waiting = false;
                    return true;
                });
                m_active = m_lanes;
                m_detached.notify_all();
            }
        }
        m_hungry = false;
        for (TileDownloader::Impl* lane : m_active) {
            if (!lane->busy) {
                feed(*lane);
            }
        }
        m_multi.perform(finished);
        auto next = SteadyClock::time_point::max();
        const auto now = SteadyClock::now();
        for (TileDownloader::Impl* lane : m_active) {
            if (lane->waiting && lane->cancel.load()) {
                lane->waiting = false;
                lane->busy = false;
            } else if (lane->waiting) {
                if (lane->waitUntil <= now) {
                    lane->waiting = false;
                    if (!advance(*lane, lane->fetch.waited())) {
                        feed(*lane);
                    }
                } else {
                    next = std::min(next, lane->waitUntil);
                }
            }
        }
        auto timeout = kIdleWait;
        if (m_hungry) {
            timeout = std::chrono::milliseconds(0);
        } else if (next != SteadyClock::time_point::max()) {
            timeout = std::min(timeout, std::chrono::ceil<std::chrono::milliseconds>(next - now));
        }
        m_multi.wait(timeout);
    }
    for (TileDownloader::Impl* lane : m_active) {
        m_multi.cancel(lane->transfer);
    }
}

void TileDownloadEngine::feed(TileDownloader::Impl& lane) {
    for (int taken = 0; taken < kTilesPerTurn; ++taken) {
        {
            const std::lock_guard lock(m_mutex);
            if (!lane.run || lane.detaching) {
                return;
            }
        }
        Tile tile;
        if (!lane.cursor.nextTile(tile)) {
            if (lane.cursor.finished()) {
                // Both change under one lock, so whoever sees the task finished also sees the
                // downloader stopped, and a start() that follows is never undone.
                const std::lock_guard lock(m_mutex);
                lane.finished = true;
                lane.run = false;
                return;
            }
            continue;  // a level or column ended: ask again
        }
        if (advance(lane, lane.fetch.begin(tile))) {
            return;
        }
    }
    m_hungry = true;
}

bool TileDownloadEngine::advance(TileDownloader::Impl& lane, TileFetch::Step step) {
    for (;;) {
        switch (step) {
            case TileFetch::Step::Request:
                try {
                    m_multi.start(lane.transfer, lane.fetch.url(), lane.fetch.body());
                } catch (const std::exception& error) {
                    step = lane.fetch.fail(error.what());
                    continue;
                }
                lane.busy = true;
                return true;
            case TileFetch::Step::Wait:
                lane.waiting = true;
                lane.waitUntil = SteadyClock::now() + std::chrono::seconds(lane.fetch.delaySeconds());
                lane.busy = true;
                return true;
            case TileFetch::Step::Done:
                lane.busy = false;
                // The one report of the tile, after both layers: whoever has every report knows
                // that no layer of any tile is still on its way to the disk.
                lane.report(lane.fetch.report());
                return false;
        }
    }
}

bool TileDownloader::Impl::sleepUnlessCancelled(int seconds) {
    std::unique_lock lock(sleepMutex);
    return !sleepSignal.wait_for(lock, std::chrono::seconds(seconds), [this] { return cancel.load(); });
}

bool TileDownloader::Impl::getTile(const Tile& tile, std::string& fileName) {
    if (!client) {
        client = std::make_unique<HttpClient>();
        client->configure(options);
    }
    TileFetch::Step step = fetch.begin(tile);
    while (step != TileFetch::Step::Done) {
        if (step == TileFetch::Step::Wait) {
            if (!sleepUnlessCancelled(fetch.delaySeconds())) {
                return false;
            }
            step = fetch.waited();
            continue;
        }
        HttpResult answer;
        try {
            answer = client->get(fetch.url(), fetch.body(), &cancel);
        } catch (const std::exception& error) {
            step = fetch.fail(error.what());
            continue;
        }
        if (answer.cancelled || cancel.load()) {
            return false;  // the downloader is being destroyed: the tile is abandoned unreported
        }
        step = fetch.answered(answer);
    }
    if (fetch.hasFileName()) {
        fileName = fetch.fileName();
    }
    if (cancel.load()) {
        return false;
    }
    report(fetch.report());
    return fetch.stored();
}

TileDownloader::TileDownloader(TileCursor& cursor, const TileUrlBuilder& urls, int tag)
    : TileDownloader(cursor, urls, tag, makeTileDownloadEngine()) {}

TileDownloader::TileDownloader(TileCursor& cursor, const TileUrlBuilder& urls, int tag,
                               std::shared_ptr<TileDownloadEngine> engine)
    : m_impl(std::make_unique<Impl>(cursor, urls, tag, std::move(engine))), m_tag(tag) {
    applySettings(DownloadSettings{});
    m_impl->engine->attach(m_impl.get());
}

TileDownloader::~TileDownloader() {
    letGo();
    m_impl->engine->detach(m_impl.get());
}

void TileDownloader::letGo() {
    {
        const std::lock_guard lock(m_impl->sleepMutex);
        m_impl->cancel = true;
    }
    m_impl->sleepSignal.notify_all();
    m_impl->engine->release(m_impl.get());
}

void TileDownloader::applySettings(const DownloadSettings& settings) {
    Impl& d = *m_impl;
    HttpClientOptions options = clientOptions(settings);
    d.transfer.configure(options);
    if (d.client) {
        d.client->configure(options);
    }
    d.options = std::move(options);
    d.fetch.applySettings(settings);
}

void TileDownloader::setProgressCallback(DownloadProgressCallback callback) {
    m_impl->progress = std::move(callback);
}

void TileDownloader::start() {
    {
        const std::lock_guard lock(m_impl->engine->mutex());
        m_impl->finished = false;
        m_impl->run = true;
    }
    m_impl->engine->wake();
}

void TileDownloader::stop() {
    const std::lock_guard lock(m_impl->engine->mutex());
    m_impl->run = false;
}

bool TileDownloader::active() const {
    const std::lock_guard lock(m_impl->engine->mutex());
    return m_impl->run;
}

bool TileDownloader::taskFinished() const {
    const std::lock_guard lock(m_impl->engine->mutex());
    return m_impl->finished;
}

void TileDownloader::setTaskFinished(bool finished) {
    const std::lock_guard lock(m_impl->engine->mutex());
    m_impl->finished = finished;
}

bool TileDownloader::getTile(const Tile& tile, std::string& fileName) {
    return m_impl->getTile(tile, fileName);
}

}  // namespace korvane
