#pragma once

// What every front end needs of the engine, wired once per process: the settings with their
// secrets, the user's sources.json and the tile URL builder made from it.

#include <functional>
#include <memory>
#include <string>

#include "core/map_source.h"

namespace korvane {

class Settings;
class TileUrlBuilder;

class EngineContext {
public:
    // Receives one line per problem found while wiring (an ignored sources.json entry). The CLI prints them
    // as warnings; the window writes them to the daily log. Called on the constructing thread, during
    // construction.
    using ProblemReporter = std::function<void(const std::string& problem)>;

    // The user's settings store with the system's secret store (whose own warnings go to
    // standard error), and the sources as the user's sources file adjusts them. Throws Error
    // when the settings store cannot be opened.
    static std::unique_ptr<EngineContext> open(const ProblemReporter& problems);
    // The given settings (tests, or a caller that opened them itself) with the sources as the
    // user's sources file adjusts them. Never throws.
    EngineContext(std::unique_ptr<Settings> settings, const ProblemReporter& problems);
    ~EngineContext();
    EngineContext(const EngineContext&) = delete;
    EngineContext& operator=(const EngineContext&) = delete;

    Settings& settings() { return *m_settings; }
    const Settings& settings() const { return *m_settings; }
    // The built-in sources with the user's sources file applied, read once at construction; the map
    // page gets the same hosts as the downloads.
    const SourceTemplates& sourceTemplates() const { return m_sourceTemplates; }
    // Shared with the download runs, which may outlive a single use of it.
    std::shared_ptr<const TileUrlBuilder> urlBuilder() const { return m_urlBuilder; }

    // The builder of the built-in sources with the user's sources file applied; each ignored
    // entry goes to `problems`. Never throws.
    static std::shared_ptr<const TileUrlBuilder> userUrlBuilder(const ProblemReporter& problems);
    // The built-in sources with the user's sources file applied; each ignored entry goes to
    // `problems`. Never throws.
    static SourceTemplates userSourceTemplates(const ProblemReporter& problems);

private:
    std::unique_ptr<Settings> m_settings;
    SourceTemplates m_sourceTemplates;
    std::shared_ptr<const TileUrlBuilder> m_urlBuilder;
};

}  // namespace korvane
