#pragma once

// What every front end needs of the engine, wired once per process: the settings with their
// secrets, the user's sources.json (read here and nowhere else), the tile URL builder made from
// it and the web services with their hosts.

#include <functional>
#include <memory>
#include <string>

#include "boundary/district_query.h"
#include "core/map_source.h"
#include "places/place_services.h"
#include "services/service_hosts.h"
#include "services/service_transport.h"

namespace korvane {

class Settings;
class TileUrlBuilder;

// What the user's sources.json changes: the map sources' hosts and templates, and the hosts
// of the web services.
struct UserSources {
    SourceTemplates templates;
    ServiceHosts hosts;
};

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
    const SourceTemplates& sourceTemplates() const { return m_sources.templates; }
    // Shared with the download runs, which may outlive a single use of it.
    std::shared_ptr<const TileUrlBuilder> urlBuilder() const { return m_urlBuilder; }
    // The hosts of the web services with the user's sources file applied, read once at
    // construction.
    const ServiceHosts& serviceHosts() const { return m_sources.hosts; }

    // The web services as the settings configure them now (proxy, time-outs), over the shared
    // response cache. Read on the constructing thread; the result may be used on any thread.
    std::shared_ptr<ServiceTransport> webServices() const;
    // The place services (web services, hosts, keys) as the settings hold them now.
    PlaceServices placeServices() const;
    // The district service (web services, host, key) as the settings hold them now.
    DistrictService districtService() const;

    // The built-in sources with the user's sources file applied, the file read once; each
    // ignored entry goes to `problems`. Never throws. The context reads it at construction;
    // tests that need what it holds without a context read it here.
    static UserSources readUserSources(const ProblemReporter& problems);

private:
    std::unique_ptr<Settings> m_settings;
    UserSources m_sources;
    std::shared_ptr<const TileUrlBuilder> m_urlBuilder;
};

}  // namespace korvane
