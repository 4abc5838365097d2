/*
 * Keeps ini-style settings in an SQLite file. prepareFile makes the folder and an owner-only file
 * before the database opens it. The constructor then applies the schema in one transaction and
 * prepares the statements. read and remove each run one prepared statement, and write runs two,
 * all with bound section and key names. Triggers in the schema tie keys to their sections and drop
 * a section once it has no keys left.
 */
#include "config/ini_store.h"

#include <cerrno>
#include <cstring>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "io/file_descriptor.h"

namespace korvane {
namespace {

// The layout of the ini file in SQLite. NOCASE makes section and key names case-insensitive
// for ASCII letters, which is all the names in use.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS sections(
    section_id INTEGER PRIMARY KEY,
    section_name TEXT COLLATE NOCASE);
CREATE UNIQUE INDEX IF NOT EXISTS sections_section_name ON sections(section_name);
CREATE TABLE IF NOT EXISTS keys(
    key_id INTEGER PRIMARY KEY,
    section_id INTEGER,
    key_name TEXT COLLATE NOCASE,
    key_value BLOB);
CREATE UNIQUE INDEX IF NOT EXISTS keys_section_key ON keys(section_id, key_name);
CREATE TRIGGER IF NOT EXISTS sections_delete_keys AFTER DELETE ON sections
BEGIN
    DELETE FROM keys WHERE section_id = old.section_id;
END;
CREATE TRIGGER IF NOT EXISTS sections_move_keys AFTER UPDATE OF section_id ON sections
BEGIN
    UPDATE keys SET section_id = new.section_id WHERE section_id = old.section_id;
END;
CREATE TRIGGER IF NOT EXISTS keys_delete_empty_section AFTER DELETE ON keys
WHEN NOT EXISTS (SELECT 1 FROM keys WHERE section_id = old.section_id)
BEGIN
    DELETE FROM sections WHERE section_id = old.section_id;
END;
)sql";

// Creates a missing store file readable by its owner only, and its folder. The file holds no
// secrets, but it is the user's own configuration.
QString prepareFile(const QString& path) {
    // The empty path is returned untouched; no folder or file is made for it.
    if (path.isEmpty()) {
        return path;
    }
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath())) {
        throw ConfigError("cannot create the folder " + info.absolutePath().toStdString());
    }
    // EEXIST means the file was already there; it is then kept as it is, permissions included.
    const FileDescriptor created = FileDescriptor::createNew(QFile::encodeName(path).toStdString(), 0600);
    if (!created.valid() && errno != EEXIST) {
        throw ConfigError("cannot create " + path.toStdString() + ": " + std::strerror(errno));
    }
    return path;
}

}  // namespace

// upsertKey inserts only through an existing sections row: its SELECT yields no row when the
// section is missing, so nothing would be stored, which is why write runs insertSection first. Its
// ON CONFLICT target relies on the unique index keys_section_key, and NOCASE makes "Main" and
// "main" the same section.
struct IniStore::Statements {
    explicit Statements(sqlite::Database& db)
        : selectValue(db,
                      "SELECT k.key_value FROM keys k JOIN sections s ON s.section_id = k.section_id"
                      " WHERE s.section_name = ?1 AND k.key_name = ?2"),
          insertSection(db, "INSERT OR IGNORE INTO sections(section_name) VALUES(?1)"),
          upsertKey(db,
                    "INSERT INTO keys(section_id, key_name, key_value)"
                    " SELECT section_id, ?2, ?3 FROM sections WHERE section_name = ?1"
                    " ON CONFLICT(section_id, key_name) DO UPDATE SET key_value = excluded.key_value"),
          deleteKey(db,
                    "DELETE FROM keys WHERE key_name = ?2"
                    " AND section_id = (SELECT section_id FROM sections WHERE section_name = ?1)") {}

    sqlite::Statement selectValue;
    sqlite::Statement insertSection;
    sqlite::Statement upsertKey;
    sqlite::Statement deleteKey;
};

// The function-try-block also covers the member initialiser, so a DatabaseError from opening the
// file in m_db's constructor reaches the handler too.
IniStore::IniStore(const QString& path) try : m_db(prepareFile(path)) {
    m_db.exec("PRAGMA locking_mode = NORMAL; PRAGMA temp_store = MEMORY;");
    // The schema is applied all or nothing, so a failure part-way leaves no half-made tables.
    sqlite::Transaction transaction(m_db);
    m_db.exec(kSchema);
    transaction.commit();
    // The statements are prepared only after the schema exists, since they name its tables.
    m_statements = std::make_unique<Statements>(m_db);
} catch (const sqlite::DatabaseError& e) {
    // Nothing the caller typed is wrong: the file itself is damaged, and the way out is to move
    // it aside so that the next start begins with the defaults.
    const std::string shown = QDir::toNativeSeparators(path).toStdString();
    throw Error("the settings file " + shown + " is damaged (" + e.what() + "); move it aside (e.g. mv " +
                shown + " " + shown + ".broken) and run again to start from the default settings");
}

IniStore::~IniStore() = default;

std::optional<QString> IniStore::read(const QString& section, const QString& key) {
    sqlite::Statement& select = m_statements->selectValue;
    const sqlite::Statement::Scope scope(select);
    select.bind(1, section).bind(2, key);
    // No row from the join means either the section or the key is missing.
    if (!select.step()) {
        return std::nullopt;
    }
    return select.columnText(0);
}

void IniStore::write(const QString& section, const QString& key, const QString& value) {
    // Both steps share one transaction, so a failed upsert does not leave an empty section row
    // behind.
    sqlite::Transaction transaction(m_db);
    {
        const sqlite::Statement::Scope scope(m_statements->insertSection);
        m_statements->insertSection.bind(1, section).run();
    }
    {
        const sqlite::Statement::Scope scope(m_statements->upsertKey);
        m_statements->upsertKey.bind(1, section).bind(2, key).bind(3, value).run();
    }
    transaction.commit();
}

void IniStore::remove(const QString& section, const QString& key) {
    const sqlite::Statement::Scope scope(m_statements->deleteKey);
    // When this deletes the section's last key, the keys_delete_empty_section trigger removes the
    // section within the same statement.
    m_statements->deleteKey.bind(1, section).bind(2, key).run();
}

}  // namespace korvane
