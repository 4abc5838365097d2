#include "export/tile_export.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "core/error.h"
#include "export/merge_common.h"
#include "io/atomic_file_writer.h"
#include "io/file_descriptor.h"

namespace korvane {

bool isTileFile(const QString& fileName) {
    return QFileInfo(fileName).isFile();
}

std::optional<QByteArray> readTile(const QString& fileName) {
    // Non-blocking, so that a named pipe at a tile's place does not wait for a writer.
    const FileDescriptor file(
        ::open(QFile::encodeName(fileName).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!file.valid()) {
        // ENXIO: a socket, which cannot be opened at all.
        if (errno == ENOENT || errno == ENOTDIR || errno == ENXIO) {
            return std::nullopt;
        }
        throw IoError("cannot read " + fileName.toStdString() + ": " + std::strerror(errno));
    }
    const int fd = file.get();
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        throw IoError("cannot read " + fileName.toStdString() + ": " + std::strerror(errno));
    }
    if (!S_ISREG(info.st_mode)) {
        return std::nullopt;  // a folder, a pipe, a device: no tile there
    }
    QByteArray bytes(static_cast<qsizetype>(info.st_size), Qt::Uninitialized);
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + done, static_cast<std::size_t>(bytes.size() - done));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            throw IoError("cannot read " + fileName.toStdString() + ": " + std::strerror(errno));
        }
        if (n == 0) {
            bytes.truncate(done);  // the file shrank while being read
            break;
        }
        done += n;
    }
    return bytes;
}

// Copies a tile's bytes to `target`, creating its folder and replacing an existing file.
// Throws IoError with the system's message.
void copyTile(const QString& source, const QString& target) {
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        throw IoError("cannot read " + source.toStdString() + ": " + in.errorString().toStdString());
    }
    const QByteArray bytes = in.readAll();
    const QString folder = QFileInfo(target).path();
    if (!QDir().mkpath(folder)) {
        throw IoError("cannot create the folder " + folder.toStdString());
    }
    // Not synced to disk one by one, which would make a large export crawl; the rename alone
    // still keeps half a tile from ever showing under its name.
    writeFileAtomically(target, bytes, FileSync::None);
}

void saveText(const QString& fileName, const QByteArray& bytes) {
    const QString folder = QFileInfo(fileName).path();
    if (!QDir().mkpath(folder)) {
        throw IoError("cannot create the folder " + folder.toStdString());
    }
    writeFileAtomically(fileName, bytes);
}

ComposedTile::~ComposedTile() {
    if (!m_file.isEmpty()) {
        QFile::remove(m_file);
    }
}

QString ComposedTile::compose(const QString& tile, const std::string& overlay, int size) {
    if (overlay.empty() || !isTileFile(QString::fromStdString(overlay))) {
        return tile;
    }
    m_file = QString::fromStdString(temporaryTileFile());
    return composeTile(overlay, tile.toStdString(), m_file.toStdString(), size) ? m_file : tile;
}

}  // namespace korvane
