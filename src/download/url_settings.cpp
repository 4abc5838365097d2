/*
 * Maps each setting name to a member of UrlSettings through one fixed table, which set, get, keys
 * and isProviderKey all share. Each entry holds a pointer to a string, int or bool member, and the
 * active alternative decides how text is parsed and printed. urlSettingsFrom walks the table's
 * names and copies each stored value into a fresh record, keeping the default wherever a stored
 * value does not convert.
 */
#include "download/url_settings.h"

#include <array>
#include <variant>

#include <QString>

#include "config/settings.h"
#include "core/error.h"

namespace korvane {
namespace {

using StringMember = std::string UrlSettings::*;
using IntMember = int UrlSettings::*;
using BoolMember = bool UrlSettings::*;

// providerKey marks user-supplied keys and tokens. maxValue is read only for integer members.
struct Field {
    std::string_view key;
    std::variant<StringMember, IntMember, BoolMember> member;
    bool providerKey = false;
    int maxValue = 0;  // for integers: the largest accepted value
};

// The order here is the order that keys() reports.
const std::array<Field, 22> kFields{{
    {"MapLanguageCode", &UrlSettings::mapLanguageCode},
    {"MapSeverIndex", &UrlSettings::mapSeverIndex, false, 255},
    {"GRoadMapTileVer", &UrlSettings::gRoadMapTileVer},
    {"GSatMapTileVer", &UrlSettings::gSatMapTileVer},
    {"BNormalUDT", &UrlSettings::bNormalUDT},
    {"BNormalVer", &UrlSettings::bNormalVer},
    {"BSatelliteUDT", &UrlSettings::bSatelliteUDT},
    {"BSatelliteVer", &UrlSettings::bSatelliteVer},
    {"BSatelliteStreetUDT", &UrlSettings::bSatelliteStreetUDT},
    {"BSatelliteStreetVer", &UrlSettings::bSatelliteStreetVer},
    {"BingMapsTilegeneration", &UrlSettings::bingMapsTilegeneration},
    {"StyleParamsURL", &UrlSettings::styleParamsURL},
    {"DownloadNoLabel", &UrlSettings::downloadNoLabel},
    {"BigFontMode", &UrlSettings::bigFontMode},
    {"TiandituIndex", &UrlSettings::tiandituIndex, false, 2147483647},
    {"AppleVendorKey", &UrlSettings::appleVendorKey, true},
    {"NokiaAppId", &UrlSettings::nokiaAppId, true},
    {"NokiaToken", &UrlSettings::nokiaToken, true},
    {"EarthNightAssetPath", &UrlSettings::earthNightAssetPath, true},
    {"EarthNightToken", &UrlSettings::earthNightToken, true},
    {"ShipXYServiceCode", &UrlSettings::shipXYServiceCode, true},
    {"TiandituKey", &UrlSettings::tiandituKey, true},
}};

QString toQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The search is linear and case-insensitive, so "maplanguagecode" finds the MapLanguageCode entry.
const Field& findField(std::string_view key) {
    const QString name = toQString(key);
    for (const Field& field : kFields) {
        if (name.compare(toQString(field.key), Qt::CaseInsensitive) == 0) {
            return field;
        }
    }
    throw ConfigError("unknown setting: " + std::string(key));
}

}  // namespace

void UrlSettings::set(std::string_view key, std::string_view value) {
    const Field& field = findField(key);
    // The trimmed text is what numbers and flags are parsed from. A string member takes the value
    // exactly as passed, spaces included.
    const QString text = toQString(value).trimmed();
    if (auto* member = std::get_if<StringMember>(&field.member)) {
        this->** member = std::string(value);
    } else if (auto* member = std::get_if<IntMember>(&field.member)) {
        bool ok = false;
        // Only base 10 is accepted, so "0x10" fails. For MapSeverIndex, "255" is stored, while
        // "256" or "-1" throws and leaves the member unchanged.
        const qlonglong number = text.toLongLong(&ok, 10);
        if (!ok || number < 0 || number > field.maxValue) {
            throw ConversionError(std::string(field.key) + " takes a whole number from 0 to " +
                                  std::to_string(field.maxValue) + ", not '" + std::string(value) + "'");
        }
        this->** member = static_cast<int>(number);
    } else if (auto* member = std::get_if<BoolMember>(&field.member)) {
        const QString lower = text.toLower();
        // The match happens after trimming and lowering, so " Yes " sets true.
        if (lower == "true" || lower == "1" || lower == "yes") {
            this->** member = true;
        } else if (lower == "false" || lower == "0" || lower == "no") {
            this->** member = false;
        } else {
            throw ConversionError(std::string(field.key) + " takes true or false, not '" +
                                  std::string(value) + "'");
        }
    }
}

std::string UrlSettings::get(std::string_view key) const {
    const Field& field = findField(key);
    if (auto* member = std::get_if<StringMember>(&field.member)) {
        return this->**member;
    }
    if (auto* member = std::get_if<IntMember>(&field.member)) {
        return std::to_string(this->**member);
    }
    // Only bool members reach this line. They print as "true" or "false", which set reads back.
    return this->*std::get<BoolMember>(field.member) ? "true" : "false";
}

std::vector<std::string_view> UrlSettings::keys() {
    std::vector<std::string_view> names;
    for (const Field& field : kFields) {
        names.push_back(field.key);
    }
    return names;
}

// An unknown name gives false here instead of passing on findField's ConfigError.
bool UrlSettings::isProviderKey(std::string_view key) {
    try {
        return findField(key).providerKey;
    } catch (const ConfigError&) {
        return false;
    }
}

UrlSettings urlSettingsFrom(const Settings& settings) {
    UrlSettings result;
    for (const std::string_view key : UrlSettings::keys()) {
        try {
            // findField cannot throw ConfigError here, because every key comes from the table.
            // Errors from reading the store pass through to the caller.
            result.set(key, settings.text(SettingKey::named(key)).toStdString());
        } catch (const ConversionError&) {
            // A stored number outside the range a URL accepts keeps the built-in value.
        }
    }
    return result;
}

}  // namespace korvane
