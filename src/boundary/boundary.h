#pragma once

// The boundary store: region names and their outlines as encoded polylines (latitude first,
// every backslash doubled, as they stand in the page's JavaScript), one "name=outline" line
// each. The store ships with the program's data and is never extended; a replaced outline is
// written to the user's copy in the data folder, which from then on shadows the shipped file
// (the installed file may be read-only).

#include <optional>
#include <string>
#include <vector>

#include <QHash>
#include <QString>

#include "core/geo_types.h"

namespace korvane {

class Boundary {
public:
    // The shipped store, or the user's copy when there is one. Missing files are an empty
    // store. Reads the file once; a later change by another Boundary is not seen.
    Boundary();
    // Explicit files, for tests and tools: reads `userFile` when it exists, else `shippedFile`.
    Boundary(const QString& shippedFile, const QString& userFile);

    // The shipped file: "zh-CN.geo" in the program's data.
    static QString shippedFileName();
    // The user's copy: "zh-CN.geo" in the user's data folder.
    static QString userFileName();

    // The stored outline of a region, compared without regard to letter case (the first
    // matching line counts); empty when the name is not stored.
    std::string getLatLngs(const QString& name) const;

    // Replaces the outline of a stored name (the line takes the name as passed) and writes the
    // whole store to the user's copy atomically, as UTF-8 with a byte-order mark and CRLF line
    // ends. A name that is not stored changes nothing and writes nothing; returns whether the
    // store changed. Throws FileWriteError naming the file when it cannot be written.
    bool save(const QString& name, const std::string& value);

    int size() const { return static_cast<int>(m_lines.size()); }
    const QString& nameAt(int index) const { return m_lines.at(static_cast<std::size_t>(index)).name; }

private:
    struct Line {
        QString name;
        std::string value;
    };
    void read(const QString& fileName);
    std::optional<std::size_t> find(const QString& name) const;

    QString m_userFile;
    std::vector<Line> m_lines;
    QHash<QString, std::size_t> m_index;  // upper-cased name → first line
};

// The positions of a stored outline (backslashes doubled). Throws ConversionError when the
// text is not an encoded polyline.
LatLngList decodeStoredOutline(const std::string& value);

// An outline as an area coordinate string: "lng,lat,lng,lat,..." with five decimals, the form
// the map page reports for a drawn area. Empty for no points.
std::string areaTextOf(const LatLngList& points);

}  // namespace korvane
