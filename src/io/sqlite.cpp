/*
 * Wraps SQLite connections, prepared statements and transactions, turning each failing result code
 * into a DatabaseError that carries the connection's message and the code. A Database owns the
 * handle; each Statement and Transaction borrows it. Statements bind parameters, step through rows
 * and read columns of the current row until reset. A Transaction rolls back in its destructor
 * unless commit() ran.
 */
#include "io/sqlite.h"

#include <sqlite3.h>

#include <QFile>

namespace korvane::sqlite {
namespace {

// With a handle, the connection's own message is used; without one, as when opening could not
// allocate a handle, only the generic text for the code.
std::string errorText(sqlite3* db, int rc, std::string_view what) {
    std::string message(what);
    message += ": ";
    message += db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    return message;
}

int openFlags(Database::Mode mode) {
    switch (mode) {
        case Database::Mode::ReadOnly:
            return SQLITE_OPEN_READONLY;
        case Database::Mode::ReadWrite:
            return SQLITE_OPEN_READWRITE;
        // ReadWriteCreate, and any value outside the enum, falls to the return below the switch.
        case Database::Mode::ReadWriteCreate:
            break;
    }
    return SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
}

}  // namespace

void Database::Closer::operator()(sqlite3* db) const noexcept {
    // sqlite3_close_v2 defers the close while statements are still unfinalized, so a Database
    // destroyed before its Statements does not free the handle under them.
    sqlite3_close_v2(db);
}

Database::Database(const QString& path, Mode mode, int busyTimeoutMs) {
    // SQLite takes the name ":memory:" as an in-memory database; QFile::encodeName gives other
    // paths in the local file-name encoding.
    const QByteArray name = path.isEmpty() ? QByteArray(":memory:") : QFile::encodeName(path);
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(name.constData(), &db, openFlags(mode), nullptr);
    m_db.reset(db);  // sqlite3_open_v2 may hand out a handle even when it fails
    if (rc != SQLITE_OK) {
        throw DatabaseError(errorText(db, rc, "cannot open " + path.toStdString()), rc);
    }
    // Extended codes are on, so DatabaseError::code() may hold an extended code whose low byte is
    // the primary one, for example SQLITE_BUSY_SNAPSHOT for SQLITE_BUSY.
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, busyTimeoutMs);
}

Database::~Database() = default;

void Database::exec(std::string_view sql) {
    const std::string text(sql);
    char* message = nullptr;
    const int rc = sqlite3_exec(m_db.get(), text.c_str(), nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        // sqlite3_exec allocates the message, so it is copied into detail before sqlite3_free
        // releases it.
        const std::string detail = message != nullptr ? message : sqlite3_errstr(rc);
        sqlite3_free(message);
        throw DatabaseError("SQL failed: " + detail, rc);
    }
}

std::int64_t Database::lastInsertRowId() const {
    return sqlite3_last_insert_rowid(m_db.get());
}

int Database::changes() const {
    return sqlite3_changes(m_db.get());
}

Statement::Statement(Database& db, std::string_view sql) : m_db(db.handle()) {
    // The length is passed, so the view needs no terminating NUL. The tail pointer is discarded,
    // so only the first statement of `sql` is compiled.
    const int rc = sqlite3_prepare_v3(m_db, sql.data(), static_cast<int>(sql.size()),
                                      SQLITE_PREPARE_PERSISTENT, &m_stmt, nullptr);
    if (rc != SQLITE_OK) {
        throw DatabaseError(errorText(m_db, rc, "cannot prepare SQL"), rc);
    }
}

Statement::~Statement() {
    sqlite3_finalize(m_stmt);
}

void Statement::check(int rc, const char* what) const {
    if (rc != SQLITE_OK) {
        throw DatabaseError(errorText(m_db, rc, what), rc);
    }
}

Statement& Statement::bind(int index, const QString& text) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because utf8 is destroyed when
    // bind returns.
    const QByteArray utf8 = text.toUtf8();
    check(sqlite3_bind_text64(m_stmt, index, utf8.constData(), static_cast<sqlite3_uint64>(utf8.size()),
                              SQLITE_TRANSIENT, SQLITE_UTF8),
          "cannot bind text");
    return *this;
}

Statement& Statement::bind(int index, std::string_view text) {
    check(sqlite3_bind_text64(m_stmt, index, text.data(), static_cast<sqlite3_uint64>(text.size()),
                              SQLITE_TRANSIENT, SQLITE_UTF8),
          "cannot bind text");
    return *this;
}

Statement& Statement::bind(int index, std::int64_t value) {
    check(sqlite3_bind_int64(m_stmt, index, value), "cannot bind integer");
    return *this;
}

Statement& Statement::bind(int index, double value) {
    check(sqlite3_bind_double(m_stmt, index, value), "cannot bind number");
    return *this;
}

Statement& Statement::bindBlob(int index, const QByteArray& data) {
    check(sqlite3_bind_blob64(m_stmt, index, data.constData(), static_cast<sqlite3_uint64>(data.size()),
                              SQLITE_TRANSIENT),
          "cannot bind blob");
    return *this;
}

Statement& Statement::bindNull(int index) {
    check(sqlite3_bind_null(m_stmt, index), "cannot bind null");
    return *this;
}

bool Statement::step() {
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW) {
        return true;
    }
    if (rc == SQLITE_DONE) {
        return false;
    }
    // Any other code, including SQLITE_BUSY once the busy timeout has run out, is an error.
    throw DatabaseError(errorText(m_db, rc, "SQL failed"), rc);
}

void Statement::run() {
    while (step()) {
    }
}

void Statement::reset() noexcept {
    // The result of sqlite3_reset is ignored, since it only repeats the last step's failure;
    // clearing the bindings sets every parameter back to NULL.
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
}

bool Statement::isNull(int column) const {
    return sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

std::int64_t Statement::columnInt64(int column) const {
    return sqlite3_column_int64(m_stmt, column);
}

double Statement::columnDouble(int column) const {
    return sqlite3_column_double(m_stmt, column);
}

QString Statement::columnText(int column) const {
    // sqlite3_column_text is called before sqlite3_column_bytes so the byte count is that of the
    // UTF-8 form. A NULL column gives a null pointer and 0 bytes, hence an empty string.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
    return QString::fromUtf8(text, sqlite3_column_bytes(m_stmt, column));
}

QByteArray Statement::columnBlob(int column) const {
    // An empty blob or a NULL gives a null pointer and 0 bytes, hence an empty array.
    const auto* data = static_cast<const char*>(sqlite3_column_blob(m_stmt, column));
    return QByteArray(data, sqlite3_column_bytes(m_stmt, column));
}

Transaction::Transaction(Database& db, Kind kind) : m_db(db) {
    m_db.exec(kind == Kind::Immediate ? "BEGIN IMMEDIATE" : "BEGIN");
}

Transaction::~Transaction() {
    if (m_open) {
        // Nothing useful can be done about a failed rollback here; SQLite rolls back an
        // unfinished transaction when the connection closes.
        sqlite3_exec(m_db.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
    }
}

void Transaction::commit() {
    m_db.exec("COMMIT");
    m_open = false;
}

}  // namespace korvane::sqlite
