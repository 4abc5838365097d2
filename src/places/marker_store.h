#pragma once

// The user's markers: one table of nine fields in an SQLite file (Markers.FDS under
// <documents>/Vendaplex/Data). A ".marker" exchange file is a file of the same format. Every
// change is one transaction, so the file always holds a whole table: a crash or a kill in the
// middle of a change leaves the table as it was before that change.
//
// Threads: one thread at a time (the main thread in the desktop program).

#include <cstdint>
#include <optional>
#include <vector>

#include <QDateTime>
#include <QString>

#include "io/sqlite.h"
#include "places/marker.h"

namespace korvane {

// The store or an exchange file cannot be opened, read or written; the message names the file.
class MarkerStoreError : public Error {
public:
    explicit MarkerStoreError(const std::string& what) : Error(what, ErrorKind::Io) {}
};

class MarkerStore {
public:
    // <documents>/Vendaplex/Data/Markers.FDS.
    static QString defaultPath();

    // Opens the store, creating the file and its folder when missing; an empty path opens a
    // private in-memory store. Throws MarkerStoreError for a file that is not a marker store or
    // comes from a newer version of the program.
    explicit MarkerStore(const QString& path);
    MarkerStore(const MarkerStore&) = delete;
    MarkerStore& operator=(const MarkerStore&) = delete;

    const QString& path() const { return m_path; }

    // A new id from the clock; when that id is taken (or was handed out before), the next free
    // one, so markers made within one clock tick get distinct ids.
    std::int64_t newMarkerId(const QDateTime& localNow = QDateTime::currentDateTime());

    // Stores the marker over the row with its id, else over the row with its name (letter case
    // ignored), else as a new last row; the row keeps its place in table order. Throws
    // MarkerError for a marker that breaks a rule (markerProblem) or whose name another row
    // has, MarkerStoreError when the file cannot be written.
    void addMarker(const Marker& marker);
    // Stores the markers in order as addMarker does, all in one transaction: either every one is
    // stored or, when one is refused (MarkerError) or the file fails (MarkerStoreError), none.
    void addMarkers(const std::vector<Marker>& markers);

    // True when a row has this name, letter case ignored.
    bool markerExists(const QString& name) const;
    // The id of the row with this name (letter case ignored).
    std::optional<std::int64_t> markerIdByName(const QString& name) const;
    // False when no row has the marker's id; else true when the stored position differs in the
    // "%.6f%.6f" form or the name, remark, icon, visibility level or label flag differ.
    bool markerChanged(const Marker& marker) const;
    // False when no row has the marker's id; else true when the stored position differs from the
    // marker's in the "%.6f%.6f" form. The stored position goes to `stored` when the row exists.
    bool markerPositionChanged(const Marker& marker, std::optional<Marker>* stored = nullptr) const;
    // The stored image index of the marker's id, 0 when there is no such row.
    int markerImageIndex(std::int64_t id) const;

    std::optional<Marker> marker(std::int64_t id) const;
    // Every marker in table order.
    std::vector<Marker> markers() const;
    // The markers whose name or remark contains `text` literally (quotes, "%" and "_" are plain
    // characters; ASCII letter case ignored), in table order. An empty text gives all markers.
    std::vector<Marker> search(const QString& text) const;
    int count() const;

    // Removes the row with this id; false when there was none.
    bool deleteMarker(std::int64_t id);
    void deleteAll();

    // Replaces every row with the rows of a ".marker" exchange file, in one transaction.
    // Throws MarkerStoreError for a file that cannot be read or is no marker file, MarkerError
    // naming the first bad row; the store is then unchanged.
    void importFrom(const QString& fileName);
    // Replaces every row with `rows` in one transaction; a row without an id (0) gets a new one.
    // Throws MarkerError naming `source` and the first row that breaks a rule (counted from 1),
    // MarkerStoreError when the file cannot be written; the store is then unchanged.
    void replaceAll(std::vector<Marker> rows, const QString& source);
    // Writes the whole table to a ".marker" exchange file (under a temporary name in the
    // target's folder, renamed when complete). Throws MarkerStoreError naming the file.
    void exportTo(const QString& fileName) const;

private:
    void open();
    // The row work of addMarker inside the caller's transaction.
    void writeMarker(const Marker& marker);

    QString m_path;
    mutable sqlite::Database m_db;
    std::int64_t m_lastIssuedId = 0;
};

}  // namespace korvane
