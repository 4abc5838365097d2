/*
 * Reads a store of "name=outline" lines into memory once, keeping every line in file order plus an
 * index from each upper-cased name to its first line, and answers lookups from that copy. Saving
 * replaces one line in a copy of the vector and writes all lines back out, so the written file
 * keeps the order and repeated names of the loaded one. Two free helpers turn a stored outline
 * into points and points into area text.
 */
#include "boundary/boundary.h"

#include <cstdio>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "config/app_folders.h"
#include "core/polyline.h"
#include "io/atomic_file_writer.h"

namespace korvane {

namespace {

const QString kStoreName = QStringLiteral("zh-CN.geo");

// Collapses each pair of backslashes into one, scanning left to right: four backslashes become
// two, and three become two, because the first pair collapses and the third has no partner.
std::string undoubleBackslashes(const std::string& value) {
    std::string out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        out.push_back(value[i]);
        if (value[i] == '\\' && i + 1 < value.size() && value[i + 1] == '\\') {
            ++i;
        }
    }
    return out;
}

}  // namespace

Boundary::Boundary() : Boundary(shippedFileName(), userFileName()) {}

// The choice rests on existence alone: a user copy that exists but cannot be opened gives an empty
// store, without falling back to the shipped file.
Boundary::Boundary(const QString& shippedFile, const QString& userFile) : m_userFile(userFile) {
    read(QFileInfo::exists(userFile) ? userFile : shippedFile);
}

QString Boundary::shippedFileName() {
    return AppFolders::programDataFile(kStoreName);
}

QString Boundary::userFileName() {
    return QDir(AppFolders::dataDir()).filePath(kStoreName);
}

void Boundary::read(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        return;  // a missing store is an empty store
    }
    QByteArray bytes = file.readAll();
    // The byte-order mark is stripped so that the first name does not begin with it, which would
    // keep that name from ever matching a lookup.
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        bytes.remove(0, 3);
    }
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        if (end < 0) {
            end = bytes.size();
        }
        qsizetype stop = end;
        // A CRLF line end loses its carriage return here, so the outline of such a line does not
        // end in '\r'.
        if (stop > start && bytes.at(stop - 1) == '\r') {
            --stop;
        }
        // The search may find an '=' on a later line; the check against `stop` rejects it, so
        // lines without '=' (blank ones included) are skipped. The name ends at the first '=', and
        // the outline may itself contain '='.
        const qsizetype equals = bytes.indexOf('=', start);
        if (equals >= start && equals < stop) {
            Line line{
                QString::fromUtf8(bytes.constData() + start, equals - start),
                std::string(bytes.constData() + equals + 1, static_cast<std::size_t>(stop - equals - 1))};
            const QString key = line.name.toUpper();
            // A repeated name is kept in `m_lines`, and written back on save, but the index keeps
            // pointing at its first line.
            if (!m_index.contains(key)) {
                m_index.insert(key, m_lines.size());
            }
            m_lines.push_back(std::move(line));
        }
        start = end + 1;
    }
}

std::optional<std::size_t> Boundary::find(const QString& name) const {
    const auto it = m_index.constFind(name.toUpper());
    if (it == m_index.constEnd()) {
        return std::nullopt;
    }
    return it.value();
}

std::string Boundary::getLatLngs(const QString& name) const {
    const auto line = find(name);
    return line ? m_lines[*line].value : std::string();
}

bool Boundary::save(const QString& name, const std::string& value) {
    const auto line = find(name);
    if (!line) {
        return false;
    }
    // The change is made on a copy and stored only after the write returns, so a write that throws
    // leaves the loaded lines as they were.
    std::vector<Line> lines = m_lines;
    lines[*line] = Line{name, value};
    QByteArray bytes("\xEF\xBB\xBF");
    for (const Line& l : lines) {
        bytes += l.name.toUtf8();
        bytes += '=';
        bytes.append(l.value.data(), static_cast<qsizetype>(l.value.size()));
        bytes += "\r\n";
    }
    // The data folder may not exist yet on a first save.
    QDir().mkpath(QFileInfo(m_userFile).absolutePath());
    writeFileAtomically(m_userFile, bytes);
    m_lines = std::move(lines);
    return true;
}

LatLngList decodeStoredOutline(const std::string& value) {
    return decodePolyline(undoubleBackslashes(value));
}

std::string areaTextOf(const LatLngList& points) {
    std::string out;
    char buffer[64];
    for (const LatLng& p : points) {
        // Longitude comes before latitude, and a comma goes before every point but the first.
        std::snprintf(buffer, sizeof buffer, "%s%.5f,%.5f", out.empty() ? "" : ",", p.lng, p.lat);
        out += buffer;
    }
    return out;
}

}  // namespace korvane
