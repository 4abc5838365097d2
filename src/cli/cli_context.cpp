/*
 * Builds the run's engine context lazily, on the first call to engine, keyring or settings, and
 * applies each call's "--set" assignments to it.
 */
#include "cli/cli_context.h"

#include "config/settings.h"
#include "platform/secret_store.h"
#include "tasks/engine_context.h"

namespace korvane::cli {

CliContext::CliContext(std::string command, std::ostream& err) : m_command(std::move(command)), m_err(err) {}

CliContext::~CliContext() = default;

EngineContext& CliContext::engine(const SettingAssignments& sets) {
    if (!m_engine) {
        std::ostream& err = m_err;
        // The secret store is made first because the settings are opened on it; m_keyring keeps it
        // for keyring().
        m_keyring = makeSystemSecretStore([&err](const std::string& line) { err << line << '\n'; });
        auto settings = Settings::openDefault(m_keyring);
        m_engine = std::make_unique<EngineContext>(std::move(settings), [this](const std::string& problem) {
            m_err << "korvane-cli " << m_command << ": warning: " << problem << '\n';
        });
    }
    applySettingAssignments(m_engine->settings(), sets);
    return *m_engine;
}

const SecretStore& CliContext::keyring() {
    // Called only so that m_keyring exists before it is dereferenced.
    engine();
    return *m_keyring;
}

Settings& CliContext::settings(const SettingAssignments& sets) {
    return engine(sets).settings();
}

}  // namespace korvane::cli
