#pragma once

// Runs korvane-cli in-process and captures what it prints, for table-driven CLI tests.

#include <sstream>
#include <string>
#include <vector>

#include "cli/cli.h"

namespace korvane::cli::testing {

struct CliRun {
    int status;
    std::string out;
    std::string err;
};

inline CliRun run(const std::vector<std::string>& args) {
    std::ostringstream out;
    std::ostringstream err;
    const int status = runCli(args, out, err);
    return {status, out.str(), err.str()};
}

// Runs one sub-command: run("merge", {"--task", ...}).
inline CliRun run(const std::string& command, std::vector<std::string> args) {
    args.insert(args.begin(), command);
    return run(args);
}

// The arguments joined by blanks, for test traces.
inline std::string joined(const std::vector<std::string>& args) {
    std::string text;
    for (const std::string& arg : args) {
        text += arg + " ";
    }
    return text;
}

}  // namespace korvane::cli::testing
