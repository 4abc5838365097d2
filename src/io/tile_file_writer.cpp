/*
 * Writes one tile file through a hidden temporary file in the tile's folder. write builds the
 * temporary name and creates the file as new. It writes all bytes, closes the file and renames it
 * over the target, and it unlinks the temporary on any failure. The folder is created only after a
 * first create fails with ENOENT. m_tempPath is reused across calls, m_counter makes each name
 * distinct within a writer, and m_salt separates writers; m_lastError keeps the errno of the
 * latest failure.
 */
#include "io/tile_file_writer.h"

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <random>
#include <system_error>

#include "io/file_descriptor.h"

namespace korvane {

// The tag is shifted into the upper 32 bits, so writers with different tags start from salts that
// differ there.
TileFileWriter::TileFileWriter(int tag)
    : m_salt(std::random_device{}() ^ (static_cast<std::uint64_t>(tag) << 32)) {}

bool TileFileWriter::write(const std::string& path, std::string_view bytes) {
    const std::size_t slash = path.rfind('/');
    // A path with no folder part, or one directly in the root folder, is refused with EINVAL
    // before anything is created.
    if (slash == std::string::npos || slash == 0) {
        m_lastError = EINVAL;
        return false;
    }
    const std::string_view folder(path.data(), slash);
    buildTempPath(path, slash);
    // The folder usually exists (the tiles of a column share it): it is created only when
    // the file cannot be, which costs nothing on the way of every other tile.
    FileDescriptor file = FileDescriptor::createNew(m_tempPath);
    if (!file.valid() && errno == ENOENT) {
        if (!createFolder(folder)) {
            return false;
        }
        file = FileDescriptor::createNew(m_tempPath);
    }
    if (!file.valid()) {
        m_lastError = errno;
        return false;
    }
    const bool written = file.writeAll(bytes);
    // The first error is kept: a later close or rename failure does not overwrite the errno of a
    // failed write.
    m_lastError = written ? 0 : errno;
    const bool closed = file.close();
    if (!closed && m_lastError == 0) {
        m_lastError = errno;
    }
    if (written && closed && std::rename(m_tempPath.c_str(), path.c_str()) == 0) {
        return true;
    }
    // After a failed write or close, m_lastError is already set; it is still 0 only when the
    // rename failed, so the errno here comes from rename.
    if (m_lastError == 0) {
        m_lastError = errno;
    }
    ::unlink(m_tempPath.c_str());
    return false;
}

bool TileFileWriter::createFolder(std::string_view folder) {
    std::error_code error;
    const std::filesystem::path target(folder);
    std::filesystem::create_directories(target, error);
    // An error counts only when the folder is not there afterwards, so a folder created at the
    // same moment by another worker is accepted.
    if (error && !std::filesystem::is_directory(target)) {
        m_lastError = error.value();
        return false;
    }
    return true;
}

// <folder>/.<name>.<random>.part
void TileFileWriter::buildTempPath(const std::string& path, std::size_t slash) {
    m_tempPath.assign(path, 0, slash + 1);
    m_tempPath += '.';
    m_tempPath.append(path, slash + 1);
    m_tempPath += '.';
    char digits[20];
    // Base 36 keeps the suffix short; any 64-bit value fits in 13 base-36 digits. For
    // "/t/5/3/7.png", slash is 6, and the name becomes "/t/5/3/.7.png.<digits>.part".
    const auto end = std::to_chars(std::begin(digits), std::end(digits), m_salt + m_counter++, 36).ptr;
    m_tempPath.append(digits, end);
    m_tempPath += ".part";
}

}  // namespace korvane
