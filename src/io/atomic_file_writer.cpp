/*
 * Writes a file by sending its bytes to a hidden, randomly named temporary file beside the target
 * and renaming that file over the target on commit. AtomicFileWriter gathers small pieces in a
 * buffer of up to 1 MiB and writes large pieces straight away. On any failure fail() closes and
 * unlinks the temporary file, then throws FileWriteError, whose message and reason come from the
 * errno helpers. createTemporaryFileFor reuses the same naming and permission rules, and
 * removeStrayTemporaryFiles matches the same name pattern to clear leftovers.
 */
#include "io/atomic_file_writer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace korvane {
namespace {

// A piece of half this size or more skips the buffer and is written directly.
constexpr std::size_t kBufferBytes = std::size_t{1} << 20;
// Another random name is tried only after an EEXIST collision; any other error stops the loop at
// once.
constexpr int kNameAttempts = 16;

// <folder>/.<name>.<random>.part: hidden, and in the target's folder so the rename stays on
// one file system.
std::string temporaryNameFor(const std::string& target) {
    // Each thread has its own generator, seeded once, so threads never share its state.
    thread_local std::mt19937_64 random{std::random_device{}()};
    const std::size_t slash = target.rfind('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    char suffix[24];
    // The suffix is the low 48 bits as 12 lowercase hex digits, the form removeStrayTemporaryFiles
    // looks for. Example: "/a/b.png" becomes "/a/.b.png.00000000002a.part". The suffix takes 18
    // characters plus the terminator, which fits in 24.
    std::snprintf(suffix, sizeof suffix, ".%012llx.part",
                  static_cast<unsigned long long>(random() & 0xffffffffffffULL));
    std::string name = target.substr(0, nameStart);
    name += '.';
    name.append(target, nameStart);
    name += suffix;
    return name;
}

QString resolveLink(const QString& fileName) {
    const QFileInfo info(fileName);
    // For a link the rename replaces the file it points to, and the link itself stays in place.
    return info.isSymLink() ? info.symLinkTarget() : fileName;
}

// A new temporary file for `target` (its name goes to `temporary`), created 0666 less the umask
// as any new file, or with the permissions of the file it replaces (a private file stays
// private). Throws FileWriteError naming `fileName`.
FileDescriptor createTemporary(const QString& fileName, const std::string& target, std::string& temporary) {
    FileDescriptor file;
    for (int attempt = 0; attempt < kNameAttempts && !file.valid(); ++attempt) {
        temporary = temporaryNameFor(target);
        file = FileDescriptor::createNew(temporary);
        if (!file.valid() && errno != EEXIST) {
            break;
        }
    }
    if (!file.valid()) {
        // errno is saved first because clearing the name and building the message may change it.
        const int error = errno;
        temporary.clear();
        throw FileWriteError(writeFailureText("cannot create", fileName, error), writeFailureReason(error));
    }
    struct stat existing {};
    // Only a regular file's permission bits are copied. With no earlier file, the 0666-less-umask
    // mode from createNew stays.
    if (::stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) {
        ::fchmod(file.get(), existing.st_mode & 07777);
    }
    return file;
}

}  // namespace

bool isNoRoomError(int error) {
    return error == ENOSPC || error == EDQUOT || error == EFBIG;
}

std::string writeFailureReason(int error) {
    if (error == ENOSPC || error == EDQUOT) {
        return "磁盘已满 / no space left on device";
    }
    if (error == EFBIG) {
        return "文件太大 / file too large";
    }
    return std::strerror(error);
}

std::string writeFailureText(std::string_view what, const QString& fileName, int error) {
    if (isNoRoomError(error)) {
        return writeFailureReason(error) + ": " + fileName.toStdString();
    }
    return std::string(what) + " " + fileName.toStdString() + ": " + std::strerror(error);
}

AtomicFileWriter::AtomicFileWriter(const QString& fileName, FileSync sync)
    : m_fileName(fileName), m_target(QFile::encodeName(resolveLink(fileName)).toStdString()), m_sync(sync) {
    m_file = createTemporary(m_fileName, m_target, m_temporary);
}

AtomicFileWriter::~AtomicFileWriter() {
    // fail() clears m_temporary, and after a commit the name belongs to the target, so in both
    // cases nothing is unlinked here.
    if (!m_committed && !m_temporary.empty()) {
        m_file.close();
        ::unlink(m_temporary.c_str());
    }
}

void AtomicFileWriter::write(const void* data, std::size_t size) {
    // Example: with 900 KiB buffered, a 200 KiB piece would make 1100 KiB, so the buffer is
    // written first and the piece is buffered. A piece of 512 KiB or more also flushes the buffer
    // first, so the bytes keep their order.
    if (m_buffer.size() + size > kBufferBytes || size >= kBufferBytes / 2) {
        flush();
    }
    if (size >= kBufferBytes / 2) {
        writeNow(data, size);
        return;
    }
    // The full capacity is reserved at the first buffered piece, so later inserts never
    // reallocate.
    if (m_buffer.capacity() == 0) {
        m_buffer.reserve(kBufferBytes);
    }
    const auto* bytes = static_cast<const char*>(data);
    m_buffer.insert(m_buffer.end(), bytes, bytes + size);
}

void AtomicFileWriter::commit() {
    // The order is flush, optional sync, close, then rename. The rename comes only after close has
    // succeeded, because a late write error can surface at close and the name must never pass to a
    // partial file.
    flush();
    if (m_sync == FileSync::OnCommit && !m_file.sync()) {
        fail("cannot write", errno);
    }
    if (!m_file.close()) {
        fail("cannot write", errno);
    }
    if (::rename(m_temporary.c_str(), m_target.c_str()) != 0) {
        fail("cannot write", errno);
    }
    m_committed = true;
}

void AtomicFileWriter::flush() {
    if (!m_buffer.empty()) {
        writeNow(m_buffer.data(), m_buffer.size());
        m_buffer.clear();
    }
}

void AtomicFileWriter::writeNow(const void* data, std::size_t size) {
    // With an invalid descriptor no call has set errno, so EBADF is reported instead.
    if (!m_file.valid() || !m_file.writeAll(std::string_view(static_cast<const char*>(data), size))) {
        fail("cannot write", m_file.valid() ? errno : EBADF);
    }
}

void AtomicFileWriter::fail(const char* what, int error) {
    // Clearing the name afterwards keeps the destructor from unlinking a second time.
    m_file.close();
    ::unlink(m_temporary.c_str());
    m_temporary.clear();
    throw FileWriteError(writeFailureText(what, m_fileName, error), writeFailureReason(error));
}

std::string createTemporaryFileFor(const QString& fileName) {
    std::string temporary;
    // The returned descriptor is discarded at once, which closes it. The empty file stays on disk
    // with its permissions already set.
    createTemporary(fileName, QFile::encodeName(fileName).toStdString(), temporary);
    return temporary;
}

void writeFileAtomically(const QString& fileName, std::string_view bytes, FileSync sync) {
    // If write or commit throws, the destructor removes the temporary file and leaves any earlier
    // file untouched.
    AtomicFileWriter file(fileName, sync);
    file.write(bytes);
    file.commit();
}

void removeStrayTemporaryFiles(const QString& fileName) {
    const QFileInfo target(resolveLink(fileName));
    const QDir folder = target.absoluteDir();
    // The pattern mirrors temporaryNameFor: a dot, the escaped file name, a dot, 12 hex digits and
    // ".part".
    const QRegularExpression pattern("^\\." + QRegularExpression::escape(target.fileName()) +
                                     R"(\.[0-9a-f]{12}\.part$)");
    // QDir::Hidden is needed because every temporary name starts with a dot.
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (pattern.match(name).hasMatch()) {
            QFile::remove(folder.filePath(name));
        }
    }
}

}  // namespace korvane
