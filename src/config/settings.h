#pragma once

// The user's settings: typed values addressed by (type, index) and by key name, kept in
// an SQLite store laid out as an ini file (sections, keys, values). Only values that
// differ from their defaults are stored. Secrets (passwords, access keys, provider keys)
// never reach the store: they live in the SecretStore.

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include <QString>

#include "download/url_settings.h"

namespace korvane {

class SecretStore;

enum class SettingType { Boolean, Integer, Float, String };

// One row of the settings table.
struct SettingInfo {
    SettingType type;
    int index;
    std::string_view key;
    bool secret = false;  // kept in the SecretStore, never in settings.cfg or output
};

class Settings {
public:
    // Opens (creating when missing, owner-only) the store at `path`. An empty path keeps the
    // store in memory (tests). Throws ConfigError when the file cannot be opened.
    Settings(const QString& path, std::shared_ptr<SecretStore> secrets);
    ~Settings();
    Settings(const Settings&) = delete;
    Settings& operator=(const Settings&) = delete;

    // settings.cfg in AppFolders::configDir() with the system keyring (or a session store).
    static std::unique_ptr<Settings> openDefault();

    // Every setting in table order.
    static const std::vector<SettingInfo>& all();
    // Case-insensitive lookup; nullopt for an unknown key.
    static std::optional<SettingInfo> find(std::string_view key);

    // By (type, index); an index no setting has gives false / 0 / 0.0 / "".
    bool readBool(int index) const;
    int readInteger(int index) const;
    double readFloat(int index) const;
    QString readString(int index) const;
    // A value equal to the default removes the key; an unknown index does nothing.
    void writeBool(int index, bool value);
    void writeInteger(int index, int value);
    void writeFloat(int index, double value);
    void writeString(int index, const QString& value);

    // By key name (case-insensitive). Throw ConfigError for an unknown key.
    bool boolValue(std::string_view key) const;
    int intValue(std::string_view key) const;
    double floatValue(std::string_view key) const;
    QString text(std::string_view key) const;  // any type, as text
    // Parses and stores a value given as text; throws ConversionError for a value of the
    // wrong type.
    void setText(std::string_view key, const QString& value);
    // Like setText but for this process only: the store is not written.
    void setOverride(std::string_view key, const QString& value);
    bool isDefault(std::string_view key) const;

    // The URL-shaping values a download worker copies, provider keys included.
    UrlSettings urlSettings() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace korvane
