#pragma once

#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <QString>

#include "core/area.h"
#include "core/error.h"
#include "core/map_source.h"

namespace korvane {
class Settings;
}

namespace korvane::cli {

// Wrong use of the command line: the caller prints the text and exits with status 2.
class UsageError : public Error {
public:
    explicit UsageError(const std::string& what) : Error(what, ErrorKind::BadInput) {}
};

struct OptionSpec {
    std::string name;  // "--zoom"
    bool takesValue = false;
};

// Parsed command-line arguments of one sub-command.
// Tokens that start with "-" followed by a digit or "." (negative numbers, "-120.2,38.5")
// are positional values, never options. "--" ends the options.
class Arguments {
public:
    Arguments(const std::vector<std::string>& tokens, const std::vector<OptionSpec>& specs);

    bool help() const { return m_help; }
    bool has(const std::string& option) const { return m_values.count(option) > 0; }
    // Last value given for the option; throws UsageError when it is absent.
    const std::string& value(const std::string& option) const;
    // Every value given for a repeatable option, in order.
    std::vector<std::string> values(const std::string& option) const;
    const std::vector<std::string>& positional() const { return m_positional; }
    // Throws UsageError unless exactly `count` positional values were given.
    void expectPositional(std::size_t count, const std::string& names) const;

private:
    bool m_help = false;
    std::multimap<std::string, std::string> m_values;
    std::vector<std::string> m_positional;
};

// Strict number parsing; throws UsageError naming `what`.
double parseDouble(const std::string& text, const std::string& what);
int parseInt(const std::string& text, const std::string& what);
int parseZoom(const std::string& text);
// "10,12,14": whole numbers 0..21 separated by ",". Throws UsageError for anything else.
ZoomLevelArray parseZoomList(const std::string& text);
// An area coordinate string ("lng,lat,lng,lat,..." or with ";"): every field a number and at
// least one vertex left once pairs with a 0 coordinate are dropped. Throws UsageError.
LatLngList parseArea(const std::string& text);
// A map source given as an ordinal 0..62 or an enumerator. Throws UsageError.
MapType parseMapArgument(const std::string& text);

// A task name from the command line. Throws UsageError when it would leave the profiles or
// log folder.
QString checkedTaskName(const std::string& text);

// "--set Key=Value" pairs, split at the first "=". Throws UsageError for a missing "=".
using SettingAssignments = std::vector<std::pair<std::string, std::string>>;
SettingAssignments parseSettingAssignments(const std::vector<std::string>& texts);
// Applies them for this process only (the settings file is not written). Throws
// ConfigError for an unknown key, ConversionError for a value of the wrong type.
void applySettingAssignments(Settings& settings, const SettingAssignments& assignments);

}  // namespace korvane::cli
