#pragma once

// The one way the program writes a file it may be killed in the middle of: the bytes go to a
// temporary file in the target's folder, which takes the target's name in one rename, so a
// reader, a crash or a full disk never meets half a file under that name and never loses the
// previous good one.

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <QByteArray>
#include <QString>

#include "core/error.h"
#include "io/file_descriptor.h"

namespace korvane {

// A file could not be written: the message names the file and the system's reason, which
// reason() gives alone for callers that name the file in their own words.
class FileWriteError : public IoError {
public:
    FileWriteError(const std::string& message, std::string reason)
        : IoError(message), m_reason(std::move(reason)) {}
    const std::string& reason() const { return m_reason; }

private:
    std::string m_reason;
};

// Whether a write failed for want of room: a full disk or quota (ENOSPC, EDQUOT), or a file
// larger than its file system or a limit allows (EFBIG).
bool isNoRoomError(int error);
// The system's reason for a failed write, in words: "磁盘已满 / no space left on device" for a full
// disk or quota, "文件太大 / file too large" for a file beyond its file system's size, else the
// system's own text.
std::string writeFailureReason(int error);
// What a failed write of `fileName` says: "磁盘已满 / no space left on device: <file>" for a full
// disk or quota, "文件太大 / file too large: <file>" for a file beyond its file system's size,
// else "<what> <file>: <the system's reason>".
std::string writeFailureText(std::string_view what, const QString& fileName, int error);

// Whether commit() waits for the bytes to reach the disk before the rename. Durable files
// (profiles, settings, images) sync; a bulk export of many small files does not, which would
// make it crawl; the rename alone still never shows a partial file.
enum class FileSync { OnCommit, None };

// A file written through a temporary file in the same folder: commit() gives it its name
// (replacing an older file of that name, keeping that file's permissions), destruction without
// commit() removes the temporary file and leaves the older file as it was. A symbolic link as
// the target is followed, so the file it points to is replaced. Used by one thread at a time.
class AtomicFileWriter {
public:
    // Throws FileWriteError (an IoError) naming `fileName` when the temporary file cannot be
    // created (a missing or unwritable folder).
    explicit AtomicFileWriter(const QString& fileName, FileSync sync = FileSync::OnCommit);
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;
    ~AtomicFileWriter();

    // Throws FileWriteError naming the file when the data cannot be written. Small pieces are
    // gathered in a buffer and written in large blocks.
    void write(const void* data, std::size_t size);
    void write(std::string_view bytes) { write(bytes.data(), bytes.size()); }
    void write(const QByteArray& bytes) { write(bytes.constData(), static_cast<std::size_t>(bytes.size())); }
    // Throws FileWriteError naming the file when the data cannot be flushed or synced or the file
    // cannot take its name; the temporary file is then removed. Call at most once.
    void commit();

    const QString& fileName() const { return m_fileName; }

private:
    void flush();
    void writeNow(const void* data, std::size_t size);
    [[noreturn]] void fail(const char* what, int error);

    QString m_fileName;
    std::string m_target;  // the file that takes the bytes (the link's target for a link)
    std::string m_temporary;
    FileDescriptor m_file;
    FileSync m_sync;
    bool m_committed = false;
    std::vector<char> m_buffer;
};

// For a library that writes a file by its name (a zip archive, a workbook, a database): a new,
// empty, hidden temporary file in the folder of `fileName`, with the permissions the finished file gets from
// an AtomicFileWriter: those of the file it replaces, else 0666 less the umask. Returns its path; the caller
// renames it over the target when complete or removes it. Throws FileWriteError naming `fileName`.
std::string createTemporaryFileFor(const QString& fileName);

// Removes what writers of `fileName` killed before commit() left in its folder: their
// temporary files. Only for a caller that knows no other writer of the file is at work (it
// holds a lock every writer takes): a live writer's temporary file looks the same. Files that
// cannot be removed are left; never throws.
void removeStrayTemporaryFiles(const QString& fileName);

// Replaces `fileName` with `bytes` through an AtomicFileWriter. Does not create the folder.
// Throws FileWriteError naming the file.
void writeFileAtomically(const QString& fileName, std::string_view bytes, FileSync sync = FileSync::OnCommit);
inline void writeFileAtomically(const QString& fileName, const QByteArray& bytes,
                                FileSync sync = FileSync::OnCommit) {
    writeFileAtomically(fileName, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
                        sync);
}

}  // namespace korvane
