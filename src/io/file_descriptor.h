#pragma once

// Owner of a POSIX file descriptor, and the few calls the writers of this folder build on.
// Failures are reported through the return value with errno set, because the tile writer
// meets them per tile and turns them into a log line, not an exception.

#include <string>
#include <string_view>
#include <utility>

namespace korvane {

// Closes its descriptor on destruction (errors there are lost: call close() to see them).
class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) noexcept : m_fd(fd) {}
    ~FileDescriptor();
    FileDescriptor(FileDescriptor&& other) noexcept : m_fd(other.release()) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    // Creates `path` only when nothing has that name, for writing, with `mode` less the umask
    // (0666 is what fopen uses). Invalid, with errno set, when that fails.
    static FileDescriptor createNew(const std::string& path, unsigned mode = 0666);
    // Opens an existing file for reading. Invalid, with errno set, when that fails.
    static FileDescriptor openForReading(const std::string& path);

    bool valid() const noexcept { return m_fd >= 0; }
    int get() const noexcept { return m_fd; }
    int release() noexcept { return std::exchange(m_fd, -1); }

    // Writes every byte, retrying short and interrupted writes. False with errno set on failure.
    bool writeAll(std::string_view bytes) const noexcept;
    // Flushes the file's data to the disk. False with errno set on failure.
    bool sync() const noexcept;
    // Closes the descriptor; false with errno set when the last writes could not be flushed.
    bool close() noexcept;

private:
    int m_fd = -1;
};

}  // namespace korvane
