/*
 * Packs a folder into a zip archive and reads one entry from an archive, both through minizip.
 * zipFolder gathers the relative paths of all files below the folder and orders them by depth,
 * then by name. It writes them one by one with addEntry into a temporary file beside the target,
 * and it renames the finished archive to the target. Any failure removes the temporary.
 * readFirstZipEntry walks the entries in stored order and unpacks the first name with the
 * requested suffix. It enforces the byte limit both against the declared size and while reading.
 */
#include "io/zip_folder.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include <minizip/unzip.h>
#include <minizip/zip.h>

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include "io/atomic_file_writer.h"

namespace korvane {
namespace {

// General-purpose flag bit 11 of the zip format, which marks entry names as UTF-8.
constexpr unsigned long kUtf8NamesFlag = 0x800;

// The handle's deleter, so an exception thrown while entries are being added still closes the
// archive file before the temporary is removed.
struct ZipCloser {
    void operator()(void* zip) const noexcept { zipClose(static_cast<zipFile>(zip), nullptr); }
};

std::string native(const QString& path) {
    return QDir::toNativeSeparators(path).toStdString();
}

// The tm_zip month counts from 0 and the year is stored whole, so March is stored as tm_mon 2.
zip_fileinfo entryInfo(const QDateTime& modified) {
    zip_fileinfo info{};
    const QDate date = modified.date();
    const QTime time = modified.time();
    info.tmz_date.tm_year = static_cast<uInt>(date.year());
    info.tmz_date.tm_mon = static_cast<uInt>(date.month() - 1);
    info.tmz_date.tm_mday = static_cast<uInt>(date.day());
    info.tmz_date.tm_hour = static_cast<uInt>(time.hour());
    info.tmz_date.tm_min = static_cast<uInt>(time.minute());
    info.tmz_date.tm_sec = static_cast<uInt>(time.second());
    return info;
}

// Reads the whole file into memory and stores it as one entry named by `relative` in UTF-8. A read
// failure names the source file, and a zip failure names the target archive with minizip's return
// code.
void addEntry(zipFile zip, const QString& folder, const QString& relative, const QString& target) {
    QFile file(QDir(folder).filePath(relative));
    if (!file.open(QIODevice::ReadOnly)) {
        throw IoError("cannot read " + native(file.fileName()) + ": " + file.errorString().toStdString());
    }
    const QByteArray bytes = file.readAll();
    const QByteArray name = relative.toUtf8();
    const zip_fileinfo info = entryInfo(QFileInfo(file).lastModified());
    // Negative window bits give raw Deflate data, as the zip format stores it; the last argument
    // asks for Zip64 headers only for files of 0xffffffff bytes or more.
    int rc =
        zipOpenNewFileInZip4_64(zip, name.constData(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY,
                                nullptr, 0, 0, kUtf8NamesFlag, bytes.size() >= 0xffffffffLL ? 1 : 0);
    // An empty file skips the write call but is still opened and closed as an entry.
    if (rc == ZIP_OK && !bytes.isEmpty()) {
        rc = zipWriteInFileInZip(zip, bytes.constData(), static_cast<unsigned>(bytes.size()));
    }
    if (rc == ZIP_OK) {
        rc = zipCloseFileInZip(zip);
    }
    if (rc != ZIP_OK) {
        throw IoError("cannot write " + native(target) + " (zip error " + std::to_string(rc) + ")");
    }
}

}  // namespace

void zipFolder(const QString& folder, const QString& target) {
    std::vector<QString> entries;
    // Hidden files are included. Folders are never entries of their own, so an empty subfolder is
    // not stored.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        entries.push_back(QDir(folder).relativeFilePath(it.next()));
    }
    // Depth is the number of slashes in the relative path, so "doc.kml" (depth 0) comes before
    // "files/a.png" (depth 1); equal depths fall back to QString ordering, which is
    // case-sensitive.
    std::sort(entries.begin(), entries.end(), [](const QString& a, const QString& b) {
        const auto depth = [](const QString& path) { return path.count('/'); };
        return depth(a) != depth(b) ? depth(a) < depth(b) : a < b;
    });

    const QFileInfo targetInfo(target);
    // Created with the mode of an ordinary new file (or of the file it replaces).
    std::string temporary;
    try {
        // The temporary file is created in the target's folder, so the final rename stays within
        // one file system.
        temporary = createTemporaryFileFor(targetInfo.absoluteFilePath());
    } catch (const FileWriteError& error) {
        throw IoError("cannot write " + native(target) + ": " + error.reason());
    }
    const auto removeTemporary = [&temporary] { std::remove(temporary.c_str()); };
    try {
        std::unique_ptr<void, ZipCloser> zip(zipOpen64(temporary.c_str(), APPEND_STATUS_CREATE));
        if (!zip) {
            throw IoError("cannot write " + native(target));
        }
        for (const QString& entry : entries) {
            addEntry(static_cast<zipFile>(zip.get()), folder, entry, target);
        }
        // release hands the handle over before the explicit close, so ZipCloser does not close it
        // a second time, and the close result, which finishes the archive, can be checked.
        if (zipClose(static_cast<zipFile>(zip.release()), nullptr) != ZIP_OK) {
            throw IoError("cannot write " + native(target));
        }
    } catch (...) {
        removeTemporary();
        throw;
    }
    // When the rename fails, the temporary file is removed before IoError is thrown.
    if (std::rename(temporary.c_str(), QFile::encodeName(targetInfo.absoluteFilePath()).constData()) != 0) {
        removeTemporary();
        throw IoError("cannot write " + native(target));
    }
}

QByteArray readFirstZipEntry(const QString& archive, const QString& suffix, qint64 maxBytes) {
    const QByteArray path = QFile::encodeName(archive);
    const auto unreadable = [&](const std::string& why) {
        return IoError("cannot read " + native(archive) + ": " + why);
    };
    // unzClose is the deleter, so every throw below closes the archive.
    std::unique_ptr<void, int (*)(unzFile)> zip(unzOpen64(path.constData()), &unzClose);
    if (!zip) {
        throw unreadable("not a zip archive");
    }
    // Entries are visited in the order they are stored, so "first" means first in the archive, not
    // first by name. The loop also ends when stepping to the next entry fails.
    for (int rc = unzGoToFirstFile(zip.get()); rc == UNZ_OK; rc = unzGoToNextFile(zip.get())) {
        unz_file_info64 info{};
        char name[1024];
        if (unzGetCurrentFileInfo64(zip.get(), &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK) {
            throw unreadable("a damaged entry");
        }
        // The suffix test ignores case, so "DOC.KML" matches ".kml".
        if (!QString::fromUtf8(name).endsWith(suffix, Qt::CaseInsensitive)) {
            continue;
        }
        // Refuses on the declared size before any data is unpacked.
        if (info.uncompressed_size > static_cast<ZPOS64_T>(maxBytes)) {
            throw unreadable(std::string(name) + " is larger than " + std::to_string(maxBytes) + " bytes");
        }
        if (unzOpenCurrentFile(zip.get()) != UNZ_OK) {
            throw unreadable(std::string("cannot open ") + name);
        }
        QByteArray bytes;
        char buffer[65536];
        int read = 0;
        // The size in the directory is not trusted: reading stops at the limit whatever it says.
        while ((read = unzReadCurrentFile(zip.get(), buffer, sizeof buffer)) > 0) {
            // Checked before appending, so bytes never grows past maxBytes. With maxBytes 100000,
            // two full reads reach 131072, and the second read throws.
            if (bytes.size() + read > maxBytes) {
                unzCloseCurrentFile(zip.get());
                throw unreadable(std::string(name) + " is larger than " + std::to_string(maxBytes) +
                                 " bytes");
            }
            bytes.append(buffer, read);
        }
        const int closed = unzCloseCurrentFile(zip.get());
        // A negative read is a minizip error code. Closing after the whole entry has been read
        // also reports a CRC mismatch.
        if (read < 0 || closed != UNZ_OK) {
            throw unreadable(std::string("a damaged entry ") + name);
        }
        return bytes;
    }
    // Reached for an archive with no matching entry, with no entries at all, or when stepping
    // between entries failed.
    throw unreadable("no " + suffix.toStdString() + " file in the archive");
}

}  // namespace korvane
