/*
 * Declares one factory per sub-command, each returning a new, separately owned Command, plus
 * allCommands(), which gathers every sub-command in help order. Each factory is defined in its
 * command's own source file next to the command class it builds, as makeDmsCommand and
 * makeImageryVersionsCommand are.
 */
#pragma once

#include <memory>
#include <vector>

#include "cli/command.h"

namespace korvane::cli {

std::unique_ptr<Command> makeSourcesCommand();
std::unique_ptr<Command> makeTileCommand();
std::unique_ptr<Command> makeTileCornerCommand();
std::unique_ptr<Command> makeUrlCommand();
std::unique_ptr<Command> makeConvertCommand();
std::unique_ptr<Command> makeEncodeCommand();
std::unique_ptr<Command> makeCountCommand();
std::unique_ptr<Command> makeTaskCommand();
std::unique_ptr<Command> makeSettingsCommand();
std::unique_ptr<Command> makeDownloadCommand();
std::unique_ptr<Command> makeMergeCommand();
std::unique_ptr<Command> makeExportCommand();
std::unique_ptr<Command> makeClipCommand();
std::unique_ptr<Command> makeNmeaCommand();
std::unique_ptr<Command> makeGpsCommand();
std::unique_ptr<Command> makeCacheCommand();
std::unique_ptr<Command> makeRegionsCommand();
std::unique_ptr<Command> makeBoundaryCommand();
std::unique_ptr<Command> makeDmsCommand();
std::unique_ptr<Command> makeImageryVersionsCommand();
std::unique_ptr<Command> makePoiCommand();
std::unique_ptr<Command> makeGeocodeCommand();
std::unique_ptr<Command> makeReverseGeocodeCommand();
std::unique_ptr<Command> makeMarkersCommand();

// Every sub-command, in the order the help lists them.
std::vector<std::unique_ptr<Command>> allCommands();

}  // namespace korvane::cli
