/*
 * Percent-encodes text for the query strings of the place and route requests, byte by byte over
 * its UTF-8 form. Both encoders share the set of kept characters and the upper-case escape.
 * encodeQuery also keeps "~" and lets existing escapes through, while encodeSuggestionQuery
 * escapes every other byte.
 */
#include "places/query_encoding.h"

#include <QByteArray>

namespace korvane {
namespace {

bool isPlain(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_';
}

bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

void appendEscaped(std::string& out, unsigned char byte) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    out += '%';
    out += kHex[byte >> 4];
    out += kHex[byte & 0x0F];
}

}  // namespace

std::string encodeQuery(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::string out;
    out.reserve(static_cast<std::size_t>(bytes.size()) * 3);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        // UTF-8 bytes of 0x80 and above are negative as char, so they fail every test in isPlain
        // and get escaped: "é" becomes "%C3%A9".
        const char c = bytes[i];
        if (isPlain(c) || c == '~') {
            out += c;
        } else if (c == '%' && i + 2 < bytes.size() && isHexDigit(bytes[i + 1]) && isHexDigit(bytes[i + 2])) {
            out.append(bytes.constData() + i, 3);
            i += 2;
        } else {
            appendEscaped(out, static_cast<unsigned char>(c));
        }
    }
    return out;
}

std::string encodeSuggestionQuery(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::string out;
    for (const char c : bytes) {
        if (isPlain(c)) {
            out += c;
        } else {
            appendEscaped(out, static_cast<unsigned char>(c));
        }
    }
    return out;
}

}  // namespace korvane
