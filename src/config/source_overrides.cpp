/*
 * Applies the user's sources.json to the built-in tile source templates. applySourceOverrides
 * parses the whole text with QJsonDocument and, separately, scans the raw bytes with entryLines to
 * find the line of each root entry for messages. It checks each object with checkEntry, which uses
 * checkHost and placeholders, then copies the accepted fields into the result's templates.
 * loadSourceOverrides reads the file and passes its text on. Problems become messages instead of
 * exceptions, and a rejected entry leaves its source unchanged.
 */
#include "config/source_overrides.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

namespace korvane {
namespace {

// Line numbers (1-based) of the values directly inside the root array, in order.
// QJsonDocument keeps no positions, so the text is scanned once for them.
std::vector<int> entryLines(const QByteArray& json) {
    std::vector<int> lines;
    int line = 1;
    int depth = 0;
    bool inString = false;
    // Set just after the root '[' or a ',' at depth 1, and cleared by the next non-blank
    // character, so only the first character of each root value records a line.
    bool expectEntry = false;
    for (qsizetype i = 0; i < json.size(); ++i) {
        const char c = json[i];
        if (c == '\n') {
            ++line;
        }
        if (inString) {
            if (c == '\\') {
                // Skips the escaped character, so an escaped quote does not end the string.
                ++i;
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            continue;
        }
        if (expectEntry && depth == 1 && c != ']') {
            lines.push_back(line);
        }
        expectEntry = false;
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            expectEntry = depth == 0 && c == '[';
            ++depth;
        } else if (c == ']' || c == '}') {
            --depth;
        } else if (c == ',' && depth == 1) {
            expectEntry = true;
        }
    }
    return lines;
}

int lineOfOffset(const QByteArray& json, int offset) {
    // Counts the newlines before the byte offset: an offset on the third line passes two newlines
    // and gives 3.
    return 1 + static_cast<int>(json.left(offset).count('\n'));
}

// Every "%" and the character after it: a conversion the URL builder does not fill (%n, %x,
// a width, a trailing "%") must not pass as an ordinary character of the path.
QString placeholders(const QString& path) {
    // Matches '%' with at most one following character, so "/%d/%s.png" gives "%d%s", and a
    // trailing '%' gives "%" alone.
    static const QRegularExpression kPlaceholder("%.?");
    QString signature;
    for (const auto& match : kPlaceholder.globalMatch(path)) {
        signature += match.captured();
    }
    return signature;
}

// Checks a host field; returns an empty text when it is good.
QString checkHost(const QJsonValue& value, const char* field, bool hasServerNumber, int ordinal) {
    // Host characters, at most one "{s}" followed by more host characters, and an optional port of
    // one to five digits: "{s}.tile.example.org:8080" matches, "a/b" and "{s}{s}" do not.
    static const QRegularExpression kHost("^[A-Za-z0-9.\\-]*(\\{s\\}[A-Za-z0-9.\\-]*)?(:[0-9]{1,5})?$");
    const QString host = value.toString();
    if (!value.isString() || host.isEmpty() || !kHost.match(host).hasMatch()) {
        return QString(
                   "\"%1\" must be a host name (letters, digits, \".\", \"-\", an optional port), "
                   "with \"{s}\" where the server number goes")
            .arg(field);
    }
    // A "{s}" is accepted only when the source has a server number to put in it.
    if (host.contains("{s}") && !hasServerNumber) {
        return QString("source %1 has no server number; remove \"{s}\" from the %2").arg(ordinal).arg(field);
    }
    return {};
}

// Checks one entry; returns an empty text when it is good.
QString checkEntry(const QJsonObject& entry, const SourceTemplates& base, const QSet<int>& seen,
                   int& ordinal) {
    static const QSet<QString> kFields{"ordinal", "host", "template", "https", "overlayHost"};
    // Unknown fields are rejected first, so a misspelt key is reported even when the rest of the
    // entry is good.
    for (const QString& key : entry.keys()) {
        if (!kFields.contains(key)) {
            return QString("unknown field \"%1\" (expected ordinal, host, template, https, overlayHost)")
                .arg(key);
        }
    }
    const QJsonValue ordinalValue = entry.value("ordinal");
    const double number = ordinalValue.toDouble(-1);
    if (!ordinalValue.isDouble() || number != static_cast<int>(number) || number < 0 ||
        number >= kMapTypeCount) {
        return "\"ordinal\" must be a whole number from 0 to 62";
    }
    // Written back to the caller before the remaining checks; the caller reads it only when no
    // problem is returned.
    ordinal = static_cast<int>(number);
    if (seen.contains(ordinal)) {
        return QString("ordinal %1 is overridden a second time").arg(ordinal);
    }
    // "https" alone does not count: an entry must change at least one host or the template.
    if (!entry.contains("host") && !entry.contains("template") && !entry.contains("overlayHost")) {
        return "an entry needs \"host\", \"template\" or \"overlayHost\"";
    }
    const MapSource& source = mapSource(static_cast<MapType>(ordinal));
    if (entry.contains("host")) {
        const QString problem =
            checkHost(entry.value("host"), "host", source.serverRule != ServerRule::None, ordinal);
        if (!problem.isEmpty()) {
            return problem;
        }
    }
    if (entry.contains("overlayHost")) {
        // Only sources with a built-in overlay host accept one, and only annotation overlays may
        // use "{s}" in it.
        if (source.overlayHost.empty()) {
            return QString("source %1 has no overlay host of its own").arg(ordinal);
        }
        const QString problem = checkHost(entry.value("overlayHost"), "overlayHost",
                                          source.overlay == OverlayRule::Annotation, ordinal);
        if (!problem.isEmpty()) {
            return problem;
        }
    }
    if (entry.contains("template")) {
        const QString path = entry.value("template").toString();
        if (!entry.value("template").isString() || !path.startsWith('/') ||
            path.contains(QRegularExpression("\\s"))) {
            return "\"template\" must be a path and query starting with \"/\", without blanks";
        }
        // Compared with the base template of the same ordinal: if that template holds "%d%d%d",
        // the override must hold exactly three "%d" in that order.
        const QString expected = placeholders(QString::fromStdString(base[ordinal].path));
        if (placeholders(path) != expected) {
            return QString("the template of source %1 must contain the placeholders \"%2\" in this order")
                .arg(ordinal)
                .arg(expected);
        }
    }
    if (entry.contains("https") && !entry.value("https").isBool()) {
        return "\"https\" must be true or false";
    }
    return {};
}

}  // namespace

SourceOverrideResult applySourceOverrides(const SourceTemplates& base, const QByteArray& json,
                                          const QString& fileName) {
    // Starts from the base templates, so every source without an accepted entry keeps its values.
    SourceOverrideResult result{base, 0, {}, {}};
    auto report = [&](int line, const QString& text) {
        result.problems.push_back(QString("%1:%2: %3").arg(fileName).arg(line).arg(text).toStdString());
    };

    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    // A parse error discards the whole file: no entry is applied, and one message gives the line
    // of the error offset.
    if (error.error != QJsonParseError::NoError) {
        report(lineOfOffset(json, error.offset), "not valid JSON: " + error.errorString() + "; file ignored");
        return result;
    }
    if (!document.isArray()) {
        report(1, "expected a JSON array of source entries; file ignored");
        return result;
    }

    const std::vector<int> lines = entryLines(json);
    const QJsonArray entries = document.array();
    QSet<int> seen;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const int line = static_cast<std::size_t>(i) < lines.size() ? lines[static_cast<std::size_t>(i)] : 1;
        if (!entries[i].isObject()) {
            report(line, "an entry must be an object; entry ignored");
            continue;
        }
        const QJsonObject entry = entries[i].toObject();
        // Skipped without checks and not counted in applied.
        if (entry.contains("services")) {
            continue;  // the hosts of the place web services, read by the places
        }
        int ordinal = -1;
        const QString problem = checkEntry(entry, base, seen, ordinal);
        if (!problem.isEmpty()) {
            report(line, problem + "; entry ignored");
            continue;
        }
        // Only accepted entries are marked, so a rejected first entry for an ordinal does not
        // block a later good one.
        seen.insert(ordinal);
        SourceTemplate& target = result.templates[static_cast<std::size_t>(ordinal)];
        // Fields the entry leaves out keep their base value.
        if (entry.contains("host")) {
            target.host = entry.value("host").toString().toStdString();
        }
        if (entry.contains("template")) {
            target.path = entry.value("template").toString().toStdString();
        }
        if (entry.contains("https")) {
            target.https = entry.value("https").toBool();
        }
        if (entry.contains("overlayHost")) {
            target.overlayHost = entry.value("overlayHost").toString().toStdString();
        }
        ++result.applied;
    }
    return result;
}

SourceOverrideResult loadSourceOverrides(const SourceTemplates& base, const QString& path) {
    QFile file(path);
    // No file is the ordinary case: base templates, no problems, empty text.
    if (!file.exists()) {
        return {base, 0, {}, {}};
    }
    if (!file.open(QIODevice::ReadOnly)) {
        // An unreadable file gives one problem and no text, so the service hosts find no entries
        // either.
        return {base, 0, {QString("%1: cannot be read: %2").arg(path, file.errorString()).toStdString()}, {}};
    }
    const QByteArray text = file.readAll();
    // Messages carry only the file name, not its folder.
    SourceOverrideResult result = applySourceOverrides(base, text, QFileInfo(path).fileName());
    result.text = text;
    return result;
}

}  // namespace korvane
