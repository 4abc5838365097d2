#pragma once
// A region of the boundary store as a download area, for the commands that take --region.
#include <string>

#include "cli/arguments.h"

namespace korvane::cli {

// The stored outline of the region NAME (letter case ignored) as an area coordinate string
// "lng,lat,...". NAME is a stored name, or a name or path of the region tree
// ("中国>北京市>海淀区", see RegionTree::findByNameOrPath). Throws Error naming the region when
// the store has no outline for it.
std::string regionAreaText(const std::string& name);

// The area of a command: the value of --area, or the outline of the region of --region.
// Throws UsageError when both or neither are given, Error when the region has no stored outline.
std::string areaArgument(const Arguments& arguments);

}  // namespace korvane::cli
