#include "tasks/engine_context.h"

#include "config/app_folders.h"
#include "config/settings.h"
#include "config/source_overrides.h"
#include "download/tile_url_builder.h"

namespace korvane {

std::unique_ptr<EngineContext> EngineContext::open(const ProblemReporter& problems) {
    auto settings = Settings::openDefault();
    return std::make_unique<EngineContext>(std::move(settings), problems);
}

EngineContext::EngineContext(std::unique_ptr<Settings> settings, const ProblemReporter& problems)
    : m_settings(std::move(settings)),
      m_sourceTemplates(userSourceTemplates(problems)),
      m_urlBuilder(std::make_shared<const TileUrlBuilder>(m_sourceTemplates)) {}

EngineContext::~EngineContext() = default;

std::shared_ptr<const TileUrlBuilder> EngineContext::userUrlBuilder(const ProblemReporter& problems) {
    return std::make_shared<const TileUrlBuilder>(userSourceTemplates(problems));
}

SourceTemplates EngineContext::userSourceTemplates(const ProblemReporter& problems) {
    const SourceOverrideResult overrides =
        loadSourceOverrides(builtInSourceTemplates(), AppFolders::sourcesFile());
    if (problems) {
        for (const std::string& problem : overrides.problems) {
            problems(problem);
        }
    }
    return overrides.templates;
}

}  // namespace korvane
