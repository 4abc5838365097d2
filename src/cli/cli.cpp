/*
 * Dispatches a korvane-cli run to one sub-command and turns its outcome into an exit status.
 * runCli builds every command, picks the one named by the first argument, hands it a CliContext,
 * then calls setup and run in that order. Every exception is caught there and printed as one line
 * on err. The list in allCommands fixes both the order of the main help and the set of names
 * runCli accepts.
 */
#include "cli/cli.h"

#include <algorithm>
#include <exception>

#include "cli/arguments.h"
#include "cli/cli_context.h"
#include "cli/commands.h"
#include "cli/interrupt_guard.h"
#include "core/error.h"

namespace korvane::cli {

// Made anew on each runCli call; this order is the order printMainHelp lists them in.
std::vector<std::unique_ptr<Command>> allCommands() {
    std::vector<std::unique_ptr<Command>> commands;
    commands.push_back(makeSourcesCommand());
    commands.push_back(makeTileCommand());
    commands.push_back(makeTileCornerCommand());
    commands.push_back(makeUrlCommand());
    commands.push_back(makeConvertCommand());
    commands.push_back(makeEncodeCommand());
    commands.push_back(makeCountCommand());
    commands.push_back(makeTaskCommand());
    commands.push_back(makeSettingsCommand());
    commands.push_back(makeDownloadCommand());
    commands.push_back(makeMergeCommand());
    commands.push_back(makeExportCommand());
    commands.push_back(makeClipCommand());
    commands.push_back(makeNmeaCommand());
    commands.push_back(makeGpsCommand());
    commands.push_back(makeCacheCommand());
    commands.push_back(makeRegionsCommand());
    commands.push_back(makeBoundaryCommand());
    commands.push_back(makeDmsCommand());
    commands.push_back(makeImageryVersionsCommand());
    commands.push_back(makePoiCommand());
    commands.push_back(makeGeocodeCommand());
    commands.push_back(makeReverseGeocodeCommand());
    commands.push_back(makeMarkersCommand());
    return commands;
}

namespace {

void printMainHelp(std::ostream& out, const std::vector<std::unique_ptr<Command>>& commands) {
    out << "Usage: korvane-cli COMMAND [OPTIONS] [ARGS]\n"
           "Korvane map downloader, command line.\n\n"
           "Commands:\n";
    // Names padded to the longest, so a long one never runs into its summary.
    std::size_t width = 0;
    for (const auto& command : commands) {
        width = std::max(width, command->name().size());
    }
    for (const auto& command : commands) {
        std::string name(command->name());
        // Padding to the longest name plus two spaces: with a longest name of 8 characters, "url"
        // becomes 10 characters before its summary.
        name.resize(width + 2, ' ');
        out << "  " << name << command->summary() << "\n";
    }
    out << "\nRun 'korvane-cli COMMAND --help' for the options of a command.\n"
           "Exit status: 0 success, 1 the work failed, 2 bad input, 3 a merge or export written\n"
           "with tiles missing from the cache, 130 interrupted.\n";
}

// The one place where the engine's errors become exit statuses. A cancelled command has
// already reported what it did, so nothing more is printed for it.
int exitStatus(const Error& error, std::string_view command, std::ostream& err) {
    if (error.kind() == ErrorKind::Cancelled) {
        return kExitInterrupted;
    }
    err << "korvane-cli " << command << ": " << error.what() << "\n";
    // Bad input and configuration errors share the usage status 2; every other kind counts as a
    // failure.
    switch (error.kind()) {
        case ErrorKind::BadInput:
        case ErrorKind::Config:
            return kExitUsage;
        default:
            return kExitFailure;
    }
}

}  // namespace

int runCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    const auto commands = allCommands();
    if (args.empty() || args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        printMainHelp(out, commands);
        // Asking for help succeeds; no arguments at all prints the same text but counts as a usage
        // error.
        return args.empty() ? kExitUsage : kExitOk;
    }
    Command* command = nullptr;
    // With no break, the last command whose name matches is taken.
    for (const auto& candidate : commands) {
        if (candidate->name() == args[0]) {
            command = candidate.get();
        }
    }
    if (command == nullptr) {
        err << "korvane-cli: unknown command '" << args[0] << "' (see korvane-cli --help)\n";
        return kExitUsage;
    }
    // Done before setup, so a command that does not stop cleanly ends on Ctrl-C the way
    // Command::stopsOnInterrupt describes.
    if (!command->stopsOnInterrupt()) {
        releaseInterrupts();
    }
    // One engine context for the run, made when the command first asks for it.
    CliContext context(std::string(command->name()), err);
    // The context lives in this frame, so it outlives setup and run, and its engine is built only
    // if the command asks for it.
    command->useContext(context);
    try {
        if (!command->setup(std::vector<std::string>(args.begin() + 1, args.end()))) {
            out << command->usage();
            return kExitOk;
        }
        // A signal caught before run means nothing has started, so the command is skipped with the
        // interrupted status.
        if (command->stopsOnInterrupt() && InterruptGuard::interrupted()) {
            err << "korvane-cli " << command->name()
                << ": interrupted before it began; nothing was changed\n";
            return kExitInterrupted;
        }
        command->run(out, err);
        return kExitOk;
    } catch (const PartialResult& e) {
        err << "korvane-cli " << command->name() << ": " << e.what() << "\n";
        return kExitPartial;
    } catch (const Error& e) {
        return exitStatus(e, command->name(), err);
    } catch (const std::exception& e) {
        err << "korvane-cli " << command->name() << ": " << e.what() << "\n";
        return kExitFailure;
    }
}

}  // namespace korvane::cli
