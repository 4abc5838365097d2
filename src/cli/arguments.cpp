/*
 * Splits one sub-command's tokens into options and positional values, and turns text into numbers,
 * zoom sets, areas, map types, setting assignments and task names. Every failure here becomes
 * UsageError, whose BadInput kind runCli maps to exit status 2. The constructor checks each option
 * against the specs while reading, so an Arguments object holds only known options, each with the
 * value its spec calls for.
 */
#include "cli/arguments.h"

#include "config/profile_text.h"

#include <cmath>

#include <QString>
#include <QStringDecoder>
#include <QStringList>

#include "config/settings.h"

namespace korvane::cli {
namespace {

// "-5" and "-.5" count as values, while "-x" or "--zoom" are options.
bool looksLikeValue(const std::string& token) {
    return token.size() >= 2 && token[0] == '-' &&
           (std::isdigit(static_cast<unsigned char>(token[1])) != 0 || token[1] == '.');
}

}  // namespace

Arguments::Arguments(const std::vector<std::string>& tokens, const std::vector<OptionSpec>& specs) {
    bool optionsEnded = false;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const std::string& token = tokens[i];
        // Once "--" is seen, every later token is positional, even "--help".
        if (optionsEnded || token.empty() || token[0] != '-' || token == "-" || looksLikeValue(token)) {
            m_positional.push_back(token);
            continue;
        }
        if (token == "--") {
            optionsEnded = true;
            continue;
        }
        // Help is recognised before the specs are searched, so it needs no spec.
        if (token == "--help" || token == "-h") {
            m_help = true;
            continue;
        }
        std::string name = token;
        std::string inlineValue;
        bool hasInlineValue = false;
        // Only long options split at '=': "--zoom=12" gives name "--zoom" and value "12", while
        // "-z=12" is looked up whole and fails as unknown.
        if (const auto eq = token.find('='); eq != std::string::npos && token.rfind("--", 0) == 0) {
            name = token.substr(0, eq);
            inlineValue = token.substr(eq + 1);
            hasInlineValue = true;
        }
        const OptionSpec* spec = nullptr;
        // With no break, the last spec of that name is used.
        for (const OptionSpec& candidate : specs) {
            if (candidate.name == name) {
                spec = &candidate;
            }
        }
        if (spec == nullptr) {
            throw UsageError("unknown option " + name);
        }
        if (!spec->takesValue) {
            if (hasInlineValue) {
                throw UsageError("option " + name + " takes no value");
            }
            // A flag is stored with an empty value so that has() finds it.
            m_values.emplace(name, std::string());
        } else if (hasInlineValue) {
            m_values.emplace(name, inlineValue);
        } else if (i + 1 < tokens.size()) {
            m_values.emplace(name, tokens[++i]);
        } else {
            throw UsageError("option " + name + " needs a value");
        }
    }
}

const std::string& Arguments::value(const std::string& option) const {
    auto range = m_values.equal_range(option);
    if (range.first == range.second) {
        throw UsageError("missing option " + option);
    }
    // Equal keys in a multimap keep their insertion order, so the last in the range is the value
    // given last; values() relies on the same order.
    return std::prev(range.second)->second;
}

std::vector<std::string> Arguments::values(const std::string& option) const {
    std::vector<std::string> out;
    auto range = m_values.equal_range(option);
    for (auto it = range.first; it != range.second; ++it) {
        out.push_back(it->second);
    }
    return out;
}

void Arguments::expectPositional(std::size_t count, const std::string& names) const {
    if (m_positional.size() != count) {
        throw UsageError("expected " + names + ", got " + std::to_string(m_positional.size()) + " value(s)");
    }
}

double parseDouble(const std::string& text, const std::string& what) {
    bool ok = false;
    const double value = QString::fromStdString(text).toDouble(&ok);
    // isfinite also refuses an infinite or NaN result that the conversion itself accepted.
    if (!ok || !std::isfinite(value)) {
        throw UsageError(what + " is not a number: '" + text + "'");
    }
    return value;
}

int parseInt(const std::string& text, const std::string& what) {
    bool ok = false;
    // Base 10 only, so "0x10" is refused; a value outside the int range also leaves ok false.
    const int value = QString::fromStdString(text).toInt(&ok, 10);
    if (!ok) {
        throw UsageError(what + " is not a whole number: '" + text + "'");
    }
    return value;
}

int parseZoom(const std::string& text) {
    const int zoom = parseInt(text, "zoom");
    if (zoom < 0 || zoom > 21) {
        throw UsageError("zoom must be from 0 to 21, not " + text);
    }
    return zoom;
}

ZoomLevelArray parseZoomList(const std::string& text) {
    ZoomLevelArray zooms{};
    const QStringList fields = QString::fromStdString(text).split(',');
    for (const QString& field : fields) {
        // Each zoom sets its own entry, so duplicates and order do not matter; an empty field, as
        // in "10,,12", fails in parseInt.
        zooms[static_cast<std::size_t>(parseZoom(field.trimmed().toStdString()))] = true;
    }
    return zooms;
}

LatLngList parseArea(const std::string& text) {
    QString area = QString::fromStdString(text);
    // ';' becomes ',' so either separator, even mixed, gives the same field list.
    area.replace(';', ',');
    for (const QString& field : area.split(',')) {
        // Every field is checked first so strToArray only ever sees numbers; the parsed values are
        // thrown away here.
        parseDouble(field.trimmed().toStdString(), "area coordinate");
    }
    LatLngList vertices = strToArray(area.toStdString());
    if (vertices.empty()) {
        throw UsageError("the area has no usable point (lng,lat pairs without 0 coordinates)");
    }
    return vertices;
}

MapType parseMapArgument(const std::string& text) {
    const std::optional<MapType> type = parseMapType(text);
    if (!type) {
        throw UsageError("unknown map source '" + text + "' (an ordinal 0..62 or an enumerator)");
    }
    return *type;
}

SettingAssignments parseSettingAssignments(const std::vector<std::string>& texts) {
    SettingAssignments assignments;
    for (const std::string& text : texts) {
        const auto eq = text.find('=');
        // eq == 0 refuses an empty key; the value may be empty or hold more '=' signs, "A=b=c"
        // giving key "A" and value "b=c".
        if (eq == std::string::npos || eq == 0) {
            throw UsageError("--set takes Key=Value, not '" + text + "'");
        }
        assignments.emplace_back(text.substr(0, eq), text.substr(eq + 1));
    }
    return assignments;
}

void applySettingAssignments(Settings& settings, const SettingAssignments& assignments) {
    for (const auto& [key, value] : assignments) {
        settings.setOverride(SettingKey::named(key), QString::fromStdString(value));
    }
}

QString checkedTaskName(const std::string& text) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString name = decoder(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
    // Bytes that are not UTF-8 become U+FFFD, which checkTaskName refuses with its message.
    try {
        checkTaskName(name);
    } catch (const TaskNameError& e) {
        // Rethrown as UsageError so a bad name reaches runCli as bad input, exit status 2.
        throw UsageError(e.what());
    }
    return name;
}

}  // namespace korvane::cli
