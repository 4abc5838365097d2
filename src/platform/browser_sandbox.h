#pragma once

#include <string>

namespace korvane {

// Chromium, inside Qt WebEngine, refuses to run its sandbox for the root user: the process ends
// at the first web page with "Running as root without --no-sandbox is not supported". Run as
// root (a fresh machine, a container, CI), the program therefore starts the web engine without
// the sandbox, through the engine's documented switch QTWEBENGINE_DISABLE_SANDBOX.
//
// Call before the first web view exists. When the effective user is root and the sandbox is
// not already off (QTWEBENGINE_DISABLE_SANDBOX set, or --no-sandbox among
// QTWEBENGINE_CHROMIUM_FLAGS), sets QTWEBENGINE_DISABLE_SANDBOX=1 and returns the one line
// the caller prints on standard error; otherwise changes nothing and returns an empty text.
std::string disableBrowserSandboxForRoot();

// The same decision for a given effective user id and environment (tests): whether
// QTWEBENGINE_DISABLE_SANDBOX is set, and the text of QTWEBENGINE_CHROMIUM_FLAGS.
bool browserSandboxMustBeDisabled(unsigned userId, bool disableSandboxSet, const std::string& chromiumFlags);

}  // namespace korvane
