/*
 * Fetches tile version values from the address in the TileVersionUrl setting and stores the
 * accepted ones in the settings. parseTileVersionReply turns the reply body into name/value pairs.
 * refreshTileVersions then keeps the pairs whose name is listed and whose value is non-empty, and
 * checks every kept value before it writes any, so one bad value leaves every setting unchanged.
 * startTileVersionRefresh runs the same work on its own thread, which shares the Settings object
 * by reference.
 */
#include "download/tile_version_refresh.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include "config/settings.h"
#include "core/error.h"
#include "io/http_client.h"

namespace korvane {
namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Both reply shapes go through here. In the object form, a missing "name" or "value" arrives as an
// undefined value and fails just as a number would.
void addPair(Pairs& pairs, const QJsonValue& name, const QJsonValue& value) {
    if (!name.isString() || !value.isString()) {
        throw ConfigError("tile version reply: names and values must be strings");
    }
    pairs.emplace_back(name.toString().toStdString(), value.toString().toStdString());
}

// The comparison is exact and case-sensitive, so "gsatmaptilever" is ignored even though
// UrlSettings looks names up without regard to case.
bool isKnownName(const std::string& name) {
    for (const std::string& known : tileVersionSettingNames()) {
        if (known == name) {
            return true;
        }
    }
    return false;
}

bool isSafeValue(const std::string& value) {
    // The pattern is anchored and allows 1 to 64 characters, so "1001" passes while "10 01" or a
    // 65-character value does not.
    static const QRegularExpression kSafe(QStringLiteral("^[A-Za-z0-9._-]{1,64}$"));
    return kSafe.match(QString::fromStdString(value)).hasMatch();
}

}  // namespace

const std::vector<std::string>& tileVersionSettingNames() {
    static const std::vector<std::string> kNames = {
        "GSatMapTileVer",      "GRoadMapTileVer",     "BNormalUDT",
        "BNormalVer",          "BSatelliteUDT",       "BSatelliteVer",
        "BSatelliteStreetUDT", "BSatelliteStreetVer", "BingMapsTilegeneration",
    };
    return kNames;
}

Pairs parseTileVersionReply(const QByteArray& json) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError) {
        throw ConfigError("tile version reply is not JSON: " + error.errorString().toStdString());
    }
    Pairs pairs;
    if (document.isObject()) {
        const QJsonObject object = document.object();
        // Pairs come out in the order QJsonObject iterates, which is sorted by key rather than the
        // order written in the reply.
        for (auto it = object.begin(); it != object.end(); ++it) {
            addPair(pairs, QJsonValue(it.key()), it.value());
        }
        return pairs;
    }
    if (!document.isArray()) {
        throw ConfigError("tile version reply must be a JSON object or array");
    }
    for (const QJsonValue& item : document.array()) {
        if (item.isArray() && item.toArray().size() == 2) {
            addPair(pairs, item.toArray().at(0), item.toArray().at(1));
        } else if (item.isObject()) {
            addPair(pairs, item.toObject().value("name"), item.toObject().value("value"));
        } else {
            throw ConfigError("tile version reply: every entry must be a [name, value] pair");
        }
    }
    return pairs;
}

int refreshTileVersions(Settings& settings, const LogLine& log) {
    int written = 0;
    try {
        const std::string url = settings.text("TileVersionUrl").trimmed().toStdString();
        if (url.empty()) {
            return 0;
        }
        const HttpReply reply = httpGet(url);
        if (reply.status < 200 || reply.status > 299) {
            throw HttpError("HTTP status " + std::to_string(reply.status));
        }
        const Pairs pairs = parseTileVersionReply(QByteArray::fromStdString(reply.body));
        Pairs accepted;
        // A duplicate name is kept twice and written twice, so the later value wins.
        for (const auto& [name, value] : pairs) {
            if (value.empty() || !isKnownName(name)) {
                continue;
            }
            if (!isSafeValue(value)) {
                throw ConfigError("tile version reply: unusable value for " + name);
            }
            accepted.emplace_back(name, value);
        }
        // Writing starts only after every value has passed. A store error here still leaves the
        // earlier writes in place, and `written` counts them.
        for (const auto& [name, value] : accepted) {
            settings.setText(SettingKey::named(name), QString::fromStdString(value));
            ++written;
        }
    } catch (const std::exception& e) {
        if (log) {
            log(std::string("tile version refresh failed: ") + e.what());
        }
    }
    return written;
}

std::future<int> startTileVersionRefresh(Settings& settings, LogLine log) {
    return std::async(std::launch::async,
                      [&settings, log = std::move(log)] { return refreshTileVersions(settings, log); });
}

}  // namespace korvane
