/*
 * Decides whether the web engine must start without its sandbox, and for the root user turns the
 * sandbox off through the environment variable the engine reads when it starts.
 */
#include "platform/browser_sandbox.h"

#include <unistd.h>

#include <sstream>

#include <QString>
#include <QtGlobal>

namespace korvane {
namespace {

// Matches only a whole whitespace-separated word, so "--no-sandbox-x" or an empty text yields
// false.
bool flagsDisableSandbox(const std::string& flags) {
    std::istringstream words(flags);
    std::string word;
    while (words >> word) {
        if (word == "--no-sandbox") {
            return true;
        }
    }
    return false;
}

}  // namespace

bool browserSandboxMustBeDisabled(unsigned userId, bool disableSandboxSet, const std::string& chromiumFlags) {
    // The web engine takes the switch as set whatever its value.
    return userId == 0 && !disableSandboxSet && !flagsDisableSandbox(chromiumFlags);
}

std::string disableBrowserSandboxForRoot() {
    if (!browserSandboxMustBeDisabled(static_cast<unsigned>(::geteuid()),
                                      qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"),
                                      qEnvironmentVariable("QTWEBENGINE_CHROMIUM_FLAGS").toStdString())) {
        return std::string();
    }
    // Only the root case with the sandbox still on reaches here; the returned line is for the
    // caller to print.
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    return "korvane: running as root: the web engine starts without its sandbox "
           "(QTWEBENGINE_DISABLE_SANDBOX=1); run the program as an ordinary user to keep it";
}

}  // namespace korvane
