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

#include "config/settings_table.h"

namespace korvane {

class SecretStore;

// "Boolean", "Integer", "Float" or "String": also the store section of that type.
std::string_view settingTypeName(SettingType type);

// Checks that no two settings of one type share an index. Throws ConfigError naming the
// class, the later setting and the earlier one.
void checkSettingIndexes(const std::vector<SettingInfo>& table, std::string_view className);

// Every read and write locks the object, so a background task (the tile version refresh) may
// write while the user-interface thread reads. The secret store is called without that lock
// held, because the keyring runs a local event loop. Reads and writes throw
// sqlite::DatabaseError (a korvane::Error) only when the database itself fails.
class Settings {
public:
    // Opens (creating when missing, owner-only) the store at `path` and creates the default
    // output folder (AppFolders::defaultOutputDir) with its parents. An empty path keeps the
    // store in memory (tests). Throws ConfigError when the file cannot be created, Error naming
    // the file and how to recover when it is damaged.
    Settings(const QString& path, std::shared_ptr<SecretStore> secrets);
    ~Settings();
    Settings(const Settings&) = delete;
    Settings& operator=(const Settings&) = delete;

    // settings.cfg in AppFolders::configDir() with the system keyring, the secret file of the
    // config folder when no keyring answers, and KORVANE_SECRET_<NAME> environment variables
    // over both (see withUserSecretFallbacks).
    static std::unique_ptr<Settings> openDefault();
    // The same with the given keyring store (the CLI passes one that warns on its stderr),
    // given the same fallbacks.
    static std::unique_ptr<Settings> openDefault(std::shared_ptr<SecretStore> secrets);
    // Where openDefault() keeps the store: <config>/settings.cfg.
    static QString defaultPath();

    // Every setting in table order.
    static const std::vector<SettingInfo>& all();
    // Case-insensitive lookup; nullopt for an unknown key.
    static std::optional<SettingInfo> find(std::string_view key);

    // By (type, index); an index no setting has gives false / 0 / 0.0 / "".
    bool readBool(int index) const;
    int readInteger(int index) const;
    double readFloat(int index) const;
    QString readString(int index) const;
    // A value equal to the default removes the key; an unknown index does nothing. A float
    // that is not finite also removes the key. Throw Error when the store cannot be written.
    void writeBool(int index, bool value);
    void writeInteger(int index, int value);
    void writeFloat(int index, double value);
    void writeString(int index, const QString& value);

    // By key. Throw ConfigError when the key names a setting of another type.
    bool boolValue(SettingKey key) const;
    int intValue(SettingKey key) const;
    double floatValue(SettingKey key) const;
    QString text(SettingKey key) const;  // any type, as text
    // Parses and stores a value given as text; throws ConversionError for a value of the
    // wrong type or outside the setting's range (TiandituIndex: 0..10). A stored value
    // outside the range reads as the default.
    void setText(SettingKey key, const QString& value);
    // Like setText but for this process only: the store is not written. The value takes
    // precedence over the store (and later writes) until the object is destroyed.
    void setOverride(SettingKey key, const QString& value);
    bool isDefault(SettingKey key) const;

    // Where the secrets go: whether they outlive the process, and whether the system keyring
    // keeps them (else a private file or, when not persistent, this session). Never throw.
    bool secretsPersistent() const;
    bool secretsInKeyring() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace korvane
