/*
 * Wires the engine once per process: the settings are opened, the user's sources file is read once
 * into templates and service hosts, and a shared tile URL builder is made from the templates. The
 * service accessors build new objects from the settings on each call, so a later change of the
 * settings reaches the next transport or service asked for.
 */
#include "tasks/engine_context.h"

#include <QFileInfo>

#include "config/app_folders.h"
#include "config/settings.h"
#include "config/source_overrides.h"
#include "download/tile_url_builder.h"
#include "services/web_services.h"

namespace korvane {

std::unique_ptr<EngineContext> EngineContext::open(const ProblemReporter& problems) {
    auto settings = Settings::openDefault();
    return std::make_unique<EngineContext>(std::move(settings), problems);
}

// m_urlBuilder is built from m_sources.templates, so m_sources must stay declared before
// m_urlBuilder.
EngineContext::EngineContext(std::unique_ptr<Settings> settings, const ProblemReporter& problems)
    : m_settings(std::move(settings)),
      m_sources(readUserSources(problems)),
      m_urlBuilder(std::make_shared<const TileUrlBuilder>(m_sources.templates)) {}

EngineContext::~EngineContext() = default;

std::shared_ptr<ServiceTransport> EngineContext::webServices() const {
    return makeWebServices(webServiceOptions(*m_settings));
}

PlaceServices EngineContext::placeServices() const {
    return PlaceServices::fromSettings(*m_settings, m_sources.hosts);
}

DistrictService EngineContext::districtService() const {
    return districtServiceFromSettings(*m_settings, m_sources.hosts);
}

UserSources EngineContext::readUserSources(const ProblemReporter& problems) {
    const QString path = AppFolders::sourcesFile();
    // Problems of the overrides and of the hosts JSON go into one list and are reported only after
    // both steps; without a reporter they are dropped.
    SourceOverrideResult overrides = loadSourceOverrides(builtInSourceTemplates(), path);
    std::vector<std::string> found = std::move(overrides.problems);
    UserSources sources{std::move(overrides.templates), ServiceHosts()};
    // Without override text the default ServiceHosts stay in place.
    if (!overrides.text.isEmpty()) {
        sources.hosts = ServiceHosts::fromJson(overrides.text, QFileInfo(path).fileName(), found);
    }
    if (problems) {
        for (const std::string& problem : found) {
            problems(problem);
        }
    }
    return sources;
}

}  // namespace korvane
