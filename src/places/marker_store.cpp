/*
 * Keeps markers in a SQLite file and moves whole marker lists between such files. The constructor
 * creates the parent folders and opens the file. It then either lays down the schema in an empty
 * database or checks that the file is a marker file of a readable version. Every database access
 * goes through guarded, which rethrows sqlite::DatabaseError as MarkerStoreError naming the file.
 * Writes run in a transaction, so a failure leaves the table as it was. Table order is rowid
 * order, which readAll, search and exportTo keep. Ids come from newMarkerId, which combines the
 * clock with m_lastIssuedId.
 */
#include "places/marker_store.h"

#include <cstdio>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "config/app_folders.h"
#include "io/atomic_file_writer.h"

namespace korvane {
namespace {

// "KMRK": tells a marker file from any other SQLite file.
constexpr std::int64_t kApplicationId = 0x4B4D524B;
// checkMarkerFile refuses a file whose user_version is above this. Lower or equal versions are
// read.
constexpr std::int64_t kSchemaVersion = 1;

// The widths and required fields are enforced here as well as before writing, so a file edited
// by another program cannot hold a row this program would refuse.
constexpr const char* kSchema = R"sql(
CREATE TABLE markers(
    markerId INTEGER NOT NULL UNIQUE,
    name TEXT NOT NULL CHECK (length(name) BETWEEN 1 AND 50),
    lat REAL NOT NULL,
    lng REAL NOT NULL,
    content TEXT CHECK (content IS NULL OR length(content) <= 500),
    iconName TEXT CHECK (iconName IS NULL OR length(iconName) <= 50),
    minZoom INTEGER,
    imageIndex INTEGER,
    labelVisible INTEGER
);
PRAGMA application_id = 1263358539;
PRAGMA user_version = 1;
)sql";

// The column order matches readRow's indices 0 to 8 and bindRow's parameters 1 to 9.
constexpr const char* kColumns =
    "markerId, name, lat, lng, content, iconName, minZoom, imageIndex, labelVisible";

std::string describe(const QString& path) {
    return path.isEmpty() ? std::string("标记库") : QDir::toNativeSeparators(path).toStdString();
}

std::int64_t pragma(sqlite::Database& db, const char* name) {
    sqlite::Statement statement(db, std::string("PRAGMA ") + name);
    return statement.step() ? statement.columnInt64(0) : 0;
}

bool hasMarkerTable(sqlite::Database& db) {
    sqlite::Statement statement(db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'markers'");
    return statement.step();
}

// Throws MarkerStoreError unless `db` holds a marker table this program can read.
void checkMarkerFile(sqlite::Database& db, const QString& path) {
    const std::int64_t applicationId = pragma(db, "application_id");
    const std::int64_t version = pragma(db, "user_version");
    // Both the id and the table are required, so any other SQLite file is refused even when it
    // happens to have a markers table.
    if (applicationId != kApplicationId || !hasMarkerTable(db)) {
        throw MarkerStoreError(describe(path) + " 不是标记文件。");
    }
    if (version > kSchemaVersion) {
        throw MarkerStoreError(describe(path) + " 由更新版本的程序写成（格式版本 " + std::to_string(version) +
                               "），无法读取。");
    }
}

void createSchema(sqlite::Database& db) {
    // The schema is made inside a transaction, so a failure leaves no half-made table behind.
    sqlite::Transaction transaction(db);
    db.exec(kSchema);
    transaction.commit();
}

Marker readRow(const sqlite::Statement& row) {
    Marker marker;
    marker.id = row.columnInt64(0);
    marker.name = row.columnText(1);
    marker.lat = row.columnDouble(2);
    marker.lng = row.columnDouble(3);
    marker.content = row.columnText(4);
    marker.iconName = row.columnText(5);
    marker.minZoom = static_cast<int>(row.columnInt64(6));
    marker.imageIndex = static_cast<int>(row.columnInt64(7));
    // A NULL labelVisible reads as visible, matching the Marker default.
    marker.labelVisible = row.isNull(8) || row.columnInt64(8) != 0;
    return marker;
}

void bindRow(sqlite::Statement& statement, const Marker& marker) {
    statement.bind(1, static_cast<std::int64_t>(marker.id))
        .bind(2, marker.name)
        .bind(3, marker.lat)
        .bind(4, marker.lng)
        .bind(5, marker.content)
        .bind(6, marker.iconName)
        .bind(7, static_cast<std::int64_t>(marker.minZoom))
        .bind(8, static_cast<std::int64_t>(marker.imageIndex))
        .bind(9, static_cast<std::int64_t>(marker.labelVisible ? 1 : 0));
}

void insertInto(sqlite::Database& db, const Marker& marker) {
    sqlite::Statement insert(
        db, std::string("INSERT INTO markers(") + kColumns + ") VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)");
    bindRow(insert, marker);
    insert.run();
}

std::vector<Marker> readAll(sqlite::Database& db) {
    std::vector<Marker> result;
    sqlite::Statement statement(db, std::string("SELECT ") + kColumns + " FROM markers ORDER BY rowid");
    while (statement.step()) {
        result.push_back(readRow(statement));
    }
    return result;
}

// Escapes LIKE's wildcards and the escape character itself, then wraps the text in % so it matches
// anywhere. Example: "50%_off" becomes "%50\%\_off%".
QString likePattern(const QString& text) {
    QString escaped;
    for (const QChar c : text) {
        if (c == '\\' || c == '%' || c == '_') {
            escaped += '\\';
        }
        escaped += c;
    }
    return '%' + escaped + '%';
}

// Runs `work`, turning SQLite's failures into MarkerStoreError naming the file.
template <typename Work>
auto guarded(const QString& path, Work&& work) {
    // Only DatabaseError is converted. MarkerError and other exceptions pass through unchanged.
    try {
        return work();
    } catch (const sqlite::DatabaseError& e) {
        throw MarkerStoreError(describe(path) + ": " + e.what());
    }
}

QString preparedPath(const QString& path) {
    if (!path.isEmpty()) {
        // Creating the parent folders lets a store be opened in a location that does not exist
        // yet. An empty path is passed on unchanged.
        QDir().mkpath(QFileInfo(path).absolutePath());
    }
    return path;
}

}  // namespace

QString MarkerStore::defaultPath() {
    return QDir(AppFolders::documentsDir()).filePath("Vendaplex/Data/Markers.FDS");
}

// The function-try-block also catches failures while m_db is initialized, which the guarded call
// in the body cannot reach.
MarkerStore::MarkerStore(const QString& path) try : m_path(path), m_db(preparedPath(path)) {
    guarded(m_path, [this] { open(); });
} catch (const sqlite::DatabaseError& e) {
    throw MarkerStoreError(describe(path) + ": " + e.what());
}

void MarkerStore::open() {
    // A database is treated as new only when it has no application id, no markers table and no
    // tables at all. Anything else must pass checkMarkerFile.
    if (pragma(m_db, "application_id") == 0 && !hasMarkerTable(m_db)) {
        sqlite::Statement tables(m_db, "SELECT count(*) FROM sqlite_master");
        if (tables.step() && tables.columnInt64(0) == 0) {
            createSchema(m_db);
            return;
        }
    }
    checkMarkerFile(m_db, m_path);
}

std::int64_t MarkerStore::newMarkerId(const QDateTime& localNow) {
    // Example: if the clock gives 1000 but 1005 was issued last, the id starts at 1006 and then
    // steps past any id already stored. Ids stay increasing within a session even when the clock
    // repeats or goes back.
    std::int64_t id = std::max(markerClockId(localNow), m_lastIssuedId + 1);
    while (marker(id)) {
        ++id;
    }
    m_lastIssuedId = id;
    return id;
}

void MarkerStore::addMarker(const Marker& marker) {
    addMarkers({marker});
}

void MarkerStore::addMarkers(const std::vector<Marker>& markers) {
    for (const Marker& marker : markers) {
        // Every marker is checked before the transaction starts, so one bad marker means none are
        // added.
        if (const auto problem = markerProblem(marker)) {
            throw MarkerError(problem->text.toStdString());
        }
    }
    guarded(m_path, [&] {
        sqlite::Transaction transaction(m_db);
        for (const Marker& marker : markers) {
            writeMarker(marker);
        }
        transaction.commit();
    });
}

void MarkerStore::writeMarker(const Marker& marker) {
    // An id already stored updates that row. A new id whose name (case ignored) is already stored
    // updates that row and gives it the new id. A stored id whose name belongs to another marker
    // is refused.
    const bool idStored = this->marker(marker.id).has_value();
    const std::optional<std::int64_t> byName = markerIdByName(marker.name);
    if (byName && idStored && *byName != marker.id) {
        throw MarkerError(QStringLiteral("标记名称\"%1\"已经存在。").arg(marker.name).toStdString());
    }
    // Example: "Home" is stored under id 7 and arrives with the unknown id 9, so rowId is 7 and
    // the UPDATE sets its markerId to 9.
    const std::int64_t rowId = idStored ? marker.id : byName.value_or(marker.id);
    if (idStored || byName) {
        sqlite::Statement update(
            m_db,
            "UPDATE markers SET markerId = ?1, name = ?2, lat = ?3, lng = ?4, content = ?5, "
            "iconName = ?6, minZoom = ?7, imageIndex = ?8, labelVisible = ?9 "
            "WHERE markerId = ?10");
        bindRow(update, marker);
        update.bind(10, static_cast<std::int64_t>(rowId));
        update.run();
    } else {
        insertInto(m_db, marker);
    }
}

bool MarkerStore::markerExists(const QString& name) const {
    return markerIdByName(name).has_value();
}

std::optional<std::int64_t> MarkerStore::markerIdByName(const QString& name) const {
    // SQLite folds only ASCII letters; Qt folds every script's letters.
    return guarded(m_path, [&]() -> std::optional<std::int64_t> {
        // Every row is scanned in rowid order, so the first match in table order wins.
        sqlite::Statement statement(m_db, "SELECT markerId, name FROM markers ORDER BY rowid");
        while (statement.step()) {
            if (statement.columnText(1).compare(name, Qt::CaseInsensitive) == 0) {
                return statement.columnInt64(0);
            }
        }
        return std::nullopt;
    });
}

bool MarkerStore::markerChanged(const Marker& changed) const {
    const std::optional<Marker> stored = marker(changed.id);
    if (!stored) {
        return false;
    }
    // Positions are compared through markerPositionKey, so differences beyond six decimals do not
    // count. The id and imageIndex are not compared.
    return markerPositionKey(stored->lat, stored->lng) != markerPositionKey(changed.lat, changed.lng) ||
           stored->name != changed.name || stored->content != changed.content ||
           stored->iconName != changed.iconName || stored->minZoom != changed.minZoom ||
           stored->labelVisible != changed.labelVisible;
}

bool MarkerStore::markerPositionChanged(const Marker& changed, std::optional<Marker>* storedOut) const {
    const std::optional<Marker> stored = marker(changed.id);
    // storedOut receives the stored marker, or nothing, whether or not the position changed.
    if (storedOut != nullptr) {
        *storedOut = stored;
    }
    return stored &&
           markerPositionKey(stored->lat, stored->lng) != markerPositionKey(changed.lat, changed.lng);
}

int MarkerStore::markerImageIndex(std::int64_t id) const {
    const std::optional<Marker> stored = marker(id);
    // An unknown id gives index 0.
    return stored ? stored->imageIndex : 0;
}

std::optional<Marker> MarkerStore::marker(std::int64_t id) const {
    return guarded(m_path, [&]() -> std::optional<Marker> {
        sqlite::Statement statement(m_db,
                                    std::string("SELECT ") + kColumns + " FROM markers WHERE markerId = ?1");
        statement.bind(1, static_cast<std::int64_t>(id));
        if (statement.step()) {
            return readRow(statement);
        }
        return std::nullopt;
    });
}

std::vector<Marker> MarkerStore::markers() const {
    return guarded(m_path, [&] { return readAll(m_db); });
}

std::vector<Marker> MarkerStore::search(const QString& text) const {
    if (text.isEmpty()) {
        return markers();
    }
    return guarded(m_path, [&] {
        std::vector<Marker> result;
        // SQLite's LIKE ignores case only for ASCII letters, unlike the comparison markerIdByName
        // makes.
        sqlite::Statement statement(m_db, std::string("SELECT ") + kColumns +
                                              " FROM markers WHERE name LIKE ?1 ESCAPE '\\' OR "
                                              "content LIKE ?1 ESCAPE '\\' ORDER BY rowid");
        statement.bind(1, likePattern(text));
        while (statement.step()) {
            result.push_back(readRow(statement));
        }
        return result;
    });
}

int MarkerStore::count() const {
    return guarded(m_path, [&] {
        sqlite::Statement statement(m_db, "SELECT count(*) FROM markers");
        return statement.step() ? static_cast<int>(statement.columnInt64(0)) : 0;
    });
}

bool MarkerStore::deleteMarker(std::int64_t id) {
    return guarded(m_path, [&] {
        sqlite::Transaction transaction(m_db);
        sqlite::Statement statement(m_db, "DELETE FROM markers WHERE markerId = ?1");
        statement.bind(1, static_cast<std::int64_t>(id));
        statement.run();
        // changes() counts the rows this DELETE removed, so an unknown id returns false.
        const bool deleted = m_db.changes() > 0;
        transaction.commit();
        return deleted;
    });
}

void MarkerStore::deleteAll() {
    guarded(m_path, [&] {
        sqlite::Transaction transaction(m_db);
        m_db.exec("DELETE FROM markers");
        transaction.commit();
    });
}

void MarkerStore::importFrom(const QString& fileName) {
    // Checked first so that a missing file is reported as missing rather than as a failure to open
    // the database.
    if (!QFileInfo(fileName).isFile()) {
        throw MarkerStoreError(describe(fileName) + " 不存在。");
    }
    std::vector<Marker> rows = guarded(fileName, [&] {
        // The source is opened read-only and closed when the lambda ends, before the store is
        // changed.
        sqlite::Database source(fileName, sqlite::Database::Mode::ReadOnly);
        checkMarkerFile(source, fileName);
        return readAll(source);
    });
    replaceAll(std::move(rows), fileName);
}

void MarkerStore::replaceAll(std::vector<Marker> rows, const QString& source) {
    // Every row is checked before any id is assigned or any row deleted. The message numbers rows
    // from 1.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (const auto problem = markerProblem(rows[i])) {
            throw MarkerError(describe(source) + " 第 " + std::to_string(i + 1) + " 个标记：" +
                              problem->text.toStdString());
        }
    }
    for (Marker& row : rows) {
        // Rows with id 0, such as those read from KML, get fresh ids before the transaction
        // starts.
        if (row.id == 0) {
            row.id = newMarkerId();
        }
    }
    guarded(m_path, [&] {
        sqlite::Transaction transaction(m_db);
        // The delete and the inserts share one transaction, so a failed insert, such as a repeated
        // markerId, undoes the delete as well.
        m_db.exec("DELETE FROM markers");
        for (const Marker& row : rows) {
            insertInto(m_db, row);
        }
        transaction.commit();
    });
}

void MarkerStore::exportTo(const QString& fileName) const {
    const std::vector<Marker> rows = markers();
    const QFileInfo target(fileName);
    // An exchange file is an ordinary file of the user's: the usual permissions, not private.
    std::string temporaryName;
    try {
        // The temporary file is made next to the target so that the final rename stays within one
        // folder.
        temporaryName = createTemporaryFileFor(target.absoluteFilePath());
    } catch (const FileWriteError& error) {
        throw MarkerStoreError(describe(fileName) + ": " + error.reason());
    }
    const QString temporary = QFile::decodeName(QByteArray::fromStdString(temporaryName));
    try {
        guarded(fileName, [&] {
            // Rows are copied one by one rather than with VACUUM INTO, which may renumber them and
            // so lose the table order.
            sqlite::Database copy(temporary, sqlite::Database::Mode::ReadWrite);
            // With FULL sync, the copy's commit reaches the disk before the rename puts the file
            // in place.
            copy.exec("PRAGMA synchronous = FULL");
            createSchema(copy);
            sqlite::Transaction transaction(copy);
            for (const Marker& row : rows) {
                insertInto(copy, row);
            }
            transaction.commit();
        });
        // Renaming over the target puts the finished file in place in one step. Any failure here
        // or while copying lands in the catch below, which deletes the temporary file and
        // rethrows.
        if (std::rename(temporaryName.c_str(), QFile::encodeName(target.absoluteFilePath()).constData()) !=
            0) {
            throw MarkerStoreError(describe(fileName) + ": 无法写入。");
        }
    } catch (...) {
        std::remove(temporaryName.c_str());
        throw;
    }
}

}  // namespace korvane
