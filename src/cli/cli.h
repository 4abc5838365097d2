#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "core/error.h"

namespace korvane::cli {

// Exit statuses of korvane-cli.
constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;  // the work failed
constexpr int kExitUsage = 2;    // bad input: arguments, numbers, names
// The output was written, but not whole: a merge or export missing tiles that were not in the
// cache. The command has said how many on stderr.
constexpr int kExitPartial = 3;
// Exit status after Ctrl-C or a termination request: the shell's value for SIGINT.
constexpr int kExitInterrupted = 130;

// Thrown by a command that wrote its output without all of it (kExitPartial): runCli prints the
// message as the command's last line and ends with kExitPartial.
class PartialResult : public Error {
public:
    explicit PartialResult(const std::string& what) : Error(what) {}
};

// Runs korvane-cli with the arguments after the program name. Every error becomes one
// line on `err` and an exit status (a cancelled command ends with kExitInterrupted and no
// further line); nothing throws.
int runCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace korvane::cli
