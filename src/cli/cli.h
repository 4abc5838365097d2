#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace korvane::cli {

// Exit statuses of korvane-cli.
constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;  // the work failed
constexpr int kExitUsage = 2;    // bad input: arguments, numbers, names
// Exit status after Ctrl-C or a termination request: the shell's value for SIGINT.
constexpr int kExitInterrupted = 130;

// Runs korvane-cli with the arguments after the program name. Every error becomes one
// line on `err` and an exit status (a cancelled command ends with kExitInterrupted and no
// further line); nothing throws.
int runCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace korvane::cli
