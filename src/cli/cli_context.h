#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <string_view>

#include "cli/arguments.h"

namespace korvane {
class EngineContext;
class SecretStore;
class Settings;
}  // namespace korvane

namespace korvane::cli {

// The engine context of one korvane-cli run, made by runCli on the first command that asks
// for it: the user's settings with the system's secret store, the user's sources file and the
// web services built on them. Commands that need none of it never open the settings.
class CliContext {
public:
    // Warnings (the secret store's, the sources file's ignored entries) become
    // "korvane-cli COMMAND: warning: ..." lines on `err`.
    CliContext(std::string command, std::ostream& err);
    ~CliContext();
    CliContext(const CliContext&) = delete;
    CliContext& operator=(const CliContext&) = delete;

    // The context, made on the first call with the "--set" assignments `sets` applied to its
    // settings for this run only (the settings file is not written). Later calls return the same
    // context; their assignments are applied too. Throws Error when the settings store cannot be
    // opened, ConfigError or ConversionError for a bad assignment.
    EngineContext& engine(const SettingAssignments& sets = {});
    // engine(sets).settings().
    Settings& settings(const SettingAssignments& sets = {});
    // The system's secret store behind the settings (made with the context): whether a secret
    // set now outlives the run.
    const SecretStore& keyring();

private:
    std::string m_command;
    std::ostream& m_err;
    std::shared_ptr<SecretStore> m_keyring;
    std::unique_ptr<EngineContext> m_engine;
};

}  // namespace korvane::cli
