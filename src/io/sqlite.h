#pragma once

// Small RAII wrappers over the SQLite C API: a connection, prepared statements with bound
// parameters, and a transaction that rolls back unless committed. Values from outside only
// ever reach SQL as bound parameters.
//
// Threads: a Database and its Statements belong to one thread at a time; callers that share
// them guard them with their own mutex.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include <QByteArray>
#include <QString>

#include "core/error.h"

struct sqlite3;
struct sqlite3_stmt;

namespace korvane::sqlite {

// An SQLite call failed. code() is SQLite's result code (SQLITE_BUSY, SQLITE_NOTADB, ...).
class DatabaseError : public Error {
public:
    DatabaseError(const std::string& message, int code) : Error(message), m_code(code) {}
    int code() const { return m_code; }

private:
    int m_code;
};

class Statement;

class Database {
public:
    enum class Mode { ReadWriteCreate, ReadWrite, ReadOnly };

    // Opens the database file; an empty path opens a private in-memory database.
    // Waits up to `busyTimeoutMs` for another connection's lock before a call fails with
    // SQLITE_BUSY. Throws DatabaseError when the file cannot be opened.
    explicit Database(const QString& path, Mode mode = Mode::ReadWriteCreate, int busyTimeoutMs = 5000);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Runs SQL text without parameters (schema, pragmas); several statements are allowed.
    // Throws DatabaseError.
    void exec(std::string_view sql);

    std::int64_t lastInsertRowId() const;
    // Rows changed by the last INSERT, UPDATE or DELETE.
    int changes() const;

    sqlite3* handle() const { return m_db.get(); }

private:
    struct Closer {
        void operator()(sqlite3* db) const noexcept;
    };
    std::unique_ptr<sqlite3, Closer> m_db;
};

// A prepared statement, meant to be prepared once and reused. Parameters are numbered from 1,
// columns from 0.
class Statement {
public:
    // Throws DatabaseError for SQL that does not compile.
    Statement(Database& db, std::string_view sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Throw DatabaseError for a parameter index out of range.
    Statement& bind(int index, const QString& text);
    Statement& bind(int index, std::string_view text);
    Statement& bind(int index, std::int64_t value);
    Statement& bind(int index, double value);
    Statement& bindBlob(int index, const QByteArray& data);
    Statement& bindNull(int index);

    // Advances to the next row: true when a row is ready, false when done. Throws DatabaseError.
    bool step();
    // Steps until done, for statements that return no rows. Throws DatabaseError.
    void run();
    // Makes the statement ready to run again and clears its parameters. Never throws.
    void reset() noexcept;

    bool isNull(int column) const;
    std::int64_t columnInt64(int column) const;
    double columnDouble(int column) const;
    // The column as UTF-8 text (blobs are taken byte for byte).
    QString columnText(int column) const;
    QByteArray columnBlob(int column) const;

    // Resets the statement when the scope ends, so an unfinished SELECT does not keep its
    // read lock on the database.
    class Scope {
    public:
        explicit Scope(Statement& statement) : m_statement(statement) {}
        ~Scope() { m_statement.reset(); }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        Statement& m_statement;
    };

private:
    void check(int rc, const char* what) const;

    sqlite3* m_db;
    sqlite3_stmt* m_stmt = nullptr;
};

// BEGIN on construction; ROLLBACK on destruction unless commit() succeeded.
class Transaction {
public:
    // Immediate takes the write lock at once, so two writers cannot deadlock on an upgrade.
    enum class Kind { Deferred, Immediate };

    // Throws DatabaseError when the transaction cannot begin.
    explicit Transaction(Database& db, Kind kind = Kind::Immediate);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // Throws DatabaseError; the destructor then rolls back.
    void commit();

private:
    Database& m_db;
    bool m_open = true;
};

}  // namespace korvane::sqlite
