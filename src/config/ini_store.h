#pragma once

#include <memory>
#include <optional>

#include <QString>

#include "io/sqlite.h"

namespace korvane {

// An ini file kept in SQLite: sections of keys with text values. Section and key names are
// compared without regard to ASCII letter case. Deleting the last key of a section deletes
// the section. Not thread-safe: the owner guards it.
class IniStore {
public:
    // Opens the store at `path`, creating a missing file owner-only (0600) and its folder;
    // an empty path keeps the store in memory. Throws ConfigError when the file or folder
    // cannot be created, Error (a failure, not bad input) naming the file and how to recover
    // when the file cannot be opened or is not such a store.
    explicit IniStore(const QString& path);
    ~IniStore();
    IniStore(const IniStore&) = delete;
    IniStore& operator=(const IniStore&) = delete;

    // The value of a key; nullopt when the section or key is missing.
    // Throws sqlite::DatabaseError when the database fails.
    std::optional<QString> read(const QString& section, const QString& key);
    // Stores the value as text, adding the section when missing.
    // Throws sqlite::DatabaseError when the database fails.
    void write(const QString& section, const QString& key, const QString& value);
    // Removes the key (and its section when that was the last key); a missing key is fine.
    // Throws sqlite::DatabaseError when the database fails.
    void remove(const QString& section, const QString& key);

private:
    struct Statements;

    sqlite::Database m_db;
    std::unique_ptr<Statements> m_statements;  // prepared once the tables exist
};

}  // namespace korvane
