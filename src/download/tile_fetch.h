#pragma once

#include <cstdint>
#include <string>

#include <QString>

#include "core/area.h"
#include "download/download_settings.h"
#include "download/server_random.h"
#include "download/tile_downloader.h"
#include "download/tile_url_builder.h"
#include "io/http_client.h"
#include "io/tile_file_writer.h"

namespace korvane {

// Everything the program does for one tile (its main layer, then its overlay): the cache
// test, the attempts with their addresses, the waits between attempts, the checks and the
// stores, the log lines and the report. It does no I/O on the network and never waits: it
// says what it needs next (a request, a wait) and is told the outcome, so one thread can run
// many tiles at once and another can run one tile blocking.
class TileFetch {
public:
    enum class Step : std::uint8_t {
        Request,  // GET url() into body(), then call answered()
        Wait,     // wait delaySeconds(), then call waited()
        Done,     // the tile is settled: report() says how
    };

    // `tag` tells the temporary files of different fetches apart; `urls` must outlive this.
    TileFetch(const TileUrlBuilder& urls, int tag);

    // Only between tiles.
    void applySettings(const DownloadSettings& settings);
    const DownloadSettings& settings() const { return m_settings; }

    // Starts `tile`. Never throws: an error that escapes a step ends the tile as failed with
    // a log line, as does every later step.
    Step begin(const Tile& tile);
    // The outcome of the request of the last Request step (its body in body()).
    Step answered(const HttpResult& answer);
    // The wait of the last Wait step is over.
    Step waited();
    // Ends the tile as failed because of an error outside the steps (the request could not
    // be made): logs `what` as an escaped error.
    Step fail(const std::string& what);

    const std::string& url() const { return m_url; }
    std::string& body() { return m_body; }
    int delaySeconds() const { return m_settings.downloadDelay; }

    const TileReport& report() const { return m_report; }
    bool stored() const { return m_report.succeed; }
    // The main tile's path, when this tile got as far as building it.
    bool hasFileName() const { return m_hasFileName; }
    const std::string& fileName() const { return m_fileName; }

private:
    enum class Layer : std::uint8_t { Main, Overlay };

    template <typename Action>
    Step guarded(Action action);
    Step enterLayer();
    Step nextAttempt();
    Step request();
    Step onAnswer(const HttpResult& answer);
    Step endLayer();
    // The log line of a failed layer: the local error, or the status of the last answer.
    void logFailure() const;
    void log(const std::string& message) const;

    const TileUrlBuilder& m_urls;
    DownloadSettings m_settings;
    QString m_logFile;
    std::string m_mainFolder;
    std::string m_overlayFolder;
    SystemServerRandom m_random;
    TileFileWriter m_writer;
    std::string m_placeholder;  // 404.png, loaded once

    // The tile in progress.
    Tile m_tile{};
    TileUrls m_tileUrls;
    Layer m_layer = Layer::Main;
    std::string m_url;
    std::string m_body;  // the answer in progress
    std::string m_path;  // the tile path in progress
    std::string m_fileName;
    bool m_hasFileName = false;
    TileReport m_report;

    // The layer in progress.
    int m_attempt = 0;
    int m_status = 200;
    bool m_saved = false;
    bool m_notFound = false;
    bool m_refusedEveryTime = true;  // every attempt so far got a refusing status
    std::string m_localError;
};

}  // namespace korvane
