#pragma once

#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"

namespace korvane::cli {

// Wrong use of the command line: the caller prints the text and exits with status 2.
class UsageError : public Error {
public:
    using Error::Error;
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

}  // namespace korvane::cli
