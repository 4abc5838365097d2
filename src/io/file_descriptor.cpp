/*
 * Wraps the POSIX calls open, write, fsync and close for FileDescriptor. open, write and fsync are
 * retried when a signal interrupts them, while close never is. Every open adds O_CLOEXEC, so the
 * descriptor is not inherited across exec.
 */
#include "io/file_descriptor.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace korvane {
namespace {

int openRetrying(const std::string& path, int flags, mode_t mode = 0) {
    int fd = -1;
    do {
        fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

}  // namespace

FileDescriptor::~FileDescriptor() {
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
    if (this != &other) {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
        // release() leaves -1 in `other`, so its destructor closes nothing.
        m_fd = other.release();
    }
    return *this;
}

FileDescriptor FileDescriptor::createNew(const std::string& path, unsigned mode) {
    // O_EXCL makes the call fail with EEXIST when the name exists, which is what createTemporary
    // retries on.
    return FileDescriptor(openRetrying(path, O_WRONLY | O_CREAT | O_EXCL, static_cast<mode_t>(mode)));
}

FileDescriptor FileDescriptor::openForReading(const std::string& path) {
    return FileDescriptor(openRetrying(path, O_RDONLY));
}

bool FileDescriptor::writeAll(std::string_view bytes) const noexcept {
    while (!bytes.empty()) {
        const ssize_t written = ::write(m_fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        // A short write drops the bytes already written and loops to write the rest.
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

bool FileDescriptor::sync() const noexcept {
    int rc = 0;
    do {
        rc = ::fsync(m_fd);
    } while (rc != 0 && errno == EINTR);
    return rc == 0;
}

bool FileDescriptor::close() noexcept {
    // A close interrupted by a signal has still released the descriptor on Linux: never retry.
    return ::close(std::exchange(m_fd, -1)) == 0;
}

}  // namespace korvane
