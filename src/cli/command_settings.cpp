/*
 * Implements the settings command. Setup checks the action word, its word count and the key
 * against the settings table; run then lists, prints or stores values through the shared context's
 * Settings. In both list and get, shownValue reduces the values of secret settings to (set) or
 * (empty). Storing a secret also checks the context's keyring afterwards and fails when it is not
 * persistent.
 */
#include <iostream>
#include <string>

#include "cli/arguments.h"
#include "cli/cli_context.h"
#include "cli/commands.h"
#include "config/settings.h"
#include "platform/secret_store.h"

namespace korvane::cli {
namespace {

// Secrets are never printed; only whether one is set.
std::string shownValue(const Settings& settings, const SettingInfo& info) {
    // The value is read as text whatever the setting's type, so Boolean, Integer, Float and String
    // settings all print in one form.
    const QString value = settings.text(SettingKey::named(info.key));
    if (info.secret) {
        return value.isEmpty() ? "(empty)" : "(set)";
    }
    return value.toStdString();
}

class SettingsCommand final : public Command {
public:
    std::string_view name() const override { return "settings"; }
    std::string_view summary() const override { return "list, show or change the stored settings"; }
    std::string usage() const override {
        return "Usage: korvane-cli settings list\n"
               "       korvane-cli settings get KEY\n"
               "       korvane-cli settings set KEY VALUE\n"
               "list prints one line per setting, fields separated by TAB: key, type\n"
               "(Boolean|Integer|Float|String), index, value, and \"*\" when the value is the default.\n"
               "Keys are case-insensitive. A value equal to the default is removed from the store.\n"
               "Passwords and provider keys live in the system keyring, never in settings.cfg, and\n"
               "show only as (set) or (empty). Without a keyring they go to secrets.json in the config\n"
               "folder, readable only by you; KORVANE_SECRET_<KEY> environment variables (e.g.\n"
               "KORVANE_SECRET_PROXYPASS) win over stored values. VALUE \"-\" reads the value from the\n"
               "first line of standard input, which keeps a secret out of the process list and shell\n"
               "history. Storing a secret fails (status 1) when it could be stored nowhere.\n"
               "The store is settings.cfg in the config folder (under KORVANE_HOME when set).\n";
    }

    // The action fixes the exact word count, with the action word included: list 1, get 2, set 3.
    // Any other count fails in expectPositional before the key is looked up.
    bool setup(const std::vector<std::string>& args) override {
        const Arguments arguments(args, {});
        if (arguments.help()) {
            return false;
        }
        const std::vector<std::string>& words = arguments.positional();
        if (words.empty()) {
            throw UsageError("expected list, get KEY or set KEY VALUE");
        }
        m_action = words[0];
        if (m_action == "list") {
            arguments.expectPositional(1, "list");
        } else if (m_action == "get") {
            arguments.expectPositional(2, "get KEY");
        } else if (m_action == "set") {
            arguments.expectPositional(3, "set KEY VALUE");
        } else {
            throw UsageError("unknown action '" + m_action + "' (list, get or set)");
        }
        if (words.size() > 1) {
            // Only a known key passes. m_key then holds the table's own spelling, so a key typed
            // in another letter case is used under its canonical name, and the unchecked
            // Settings::find(m_key) calls in run always find it.
            const auto info = Settings::find(words[1]);
            if (!info) {
                throw ConfigError("unknown setting: " + words[1]);
            }
            m_key = info->key;
        }
        if (words.size() > 2) {
            m_value = words[2];
        }
        return true;
    }

    void run(std::ostream& out, std::ostream&) override {
        Settings* settings = &context().settings();
        if (m_action == "list") {
            // Each line holds key, type name, index and shown value, followed by a TAB and * only
            // when the value is the default.
            for (const SettingInfo& info : Settings::all()) {
                out << info.key << '\t' << settingTypeName(info.type) << '\t' << info.index << '\t'
                    << shownValue(*settings, info);
                if (settings->isDefault(SettingKey::named(info.key))) {
                    out << "\t*";
                }
                out << '\n';
            }
        } else if (m_action == "get") {
            out << shownValue(*settings, *Settings::find(m_key)) << '\n';
        } else {
            // The value is stored before the keyring check below, so that check reports on where
            // this value just went.
            settings->setText(SettingKey::named(m_key),
                              QString::fromStdString(m_value == "-" ? readStandardInputLine() : m_value));
            // A secret kept for this process only is lost the moment the command ends.
            if (Settings::find(m_key)->secret && !context().keyring().persistent()) {
                throw Error("could not store " + std::string(m_key) +
                            ": no system keyring answered and no secret file could take it");
            }
        }
    }

private:
    // Reads one line. A CRLF line such as "pw\r\n" comes back as "pw", and empty or closed input
    // gives an empty value.
    static std::string readStandardInputLine() {
        std::string line;
        std::getline(std::cin, line);
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        return line;
    }

    std::string m_action;
    std::string_view m_key;
    std::string m_value;
};

}  // namespace

std::unique_ptr<Command> makeSettingsCommand() {
    return std::make_unique<SettingsCommand>();
}

}  // namespace korvane::cli
