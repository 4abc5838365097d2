#pragma once

#include <string>

#include <QString>

namespace korvane {

// The query encoding of the place services: the text's UTF-8 bytes with letters, digits and
// "-", ".", "_", "~" kept, a "%" followed by two hexadecimal digits copied unchanged, and every
// other byte (space included) as "%" and two upper-case hexadecimal digits. So the "$" between
// keywords is sent as %24 and the commas of a box as %2C.
std::string encodeQuery(const QString& text);

// The encoding of the place suggestion service: letters, digits, "-", "." and "_" kept, every
// other byte (a "%" and "~" too) as "%" and two upper-case hexadecimal digits.
std::string encodeSuggestionQuery(const QString& text);

}  // namespace korvane
