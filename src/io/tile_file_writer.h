#pragma once

// The downloader's store of tile files, built for many small files a second.

#include <cstdint>
#include <string>
#include <string_view>

namespace korvane {

// Stores tile files so that a reader (or the next run's existence test) never sees a part of
// one: the bytes go to a hidden temporary file in the tile's folder, which then replaces the
// tile in one rename. Unlike AtomicFileWriter it never syncs to the disk (a tile lost to a
// power cut is downloaded again), creates the tile's folders when they are missing, and works
// on native path bytes with plain system calls: the tile is written in one piece. One writer
// per worker.
class TileFileWriter {
public:
    // `tag` tells the temporary names of different workers apart.
    explicit TileFileWriter(int tag);

    // False when the folder or the file could not be written; nothing partial is left.
    bool write(const std::string& path, std::string_view bytes);
    // The errno value of the last failed write (what the system said about the folder or file).
    int lastError() const { return m_lastError; }

private:
    bool createFolder(std::string_view folder);
    void buildTempPath(const std::string& path, std::size_t slash);

    std::uint64_t m_salt;
    std::uint64_t m_counter = 0;
    int m_lastError = 0;
    std::string m_tempPath;
};

}  // namespace korvane
