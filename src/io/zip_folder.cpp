#include "io/zip_folder.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include <minizip/zip.h>

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

namespace korvane {
namespace {

constexpr unsigned long kUtf8NamesFlag = 0x800;

struct ZipCloser {
    void operator()(void* zip) const noexcept { zipClose(static_cast<zipFile>(zip), nullptr); }
};

std::string native(const QString& path) {
    return QDir::toNativeSeparators(path).toStdString();
}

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

void addEntry(zipFile zip, const QString& folder, const QString& relative, const QString& target) {
    QFile file(QDir(folder).filePath(relative));
    if (!file.open(QIODevice::ReadOnly)) {
        throw IoError("cannot read " + native(file.fileName()) + ": " + file.errorString().toStdString());
    }
    const QByteArray bytes = file.readAll();
    const QByteArray name = relative.toUtf8();
    const zip_fileinfo info = entryInfo(QFileInfo(file).lastModified());
    int rc =
        zipOpenNewFileInZip4_64(zip, name.constData(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY,
                                nullptr, 0, 0, kUtf8NamesFlag, bytes.size() >= 0xffffffffLL ? 1 : 0);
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
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        entries.push_back(QDir(folder).relativeFilePath(it.next()));
    }
    std::sort(entries.begin(), entries.end(), [](const QString& a, const QString& b) {
        const auto depth = [](const QString& path) { return path.count('/'); };
        return depth(a) != depth(b) ? depth(a) < depth(b) : a < b;
    });

    const QFileInfo targetInfo(target);
    QTemporaryFile temporary(targetInfo.absoluteDir().filePath(targetInfo.fileName() + ".XXXXXX"));
    if (!temporary.open()) {
        throw IoError("cannot write " + native(target) + ": " + temporary.errorString().toStdString());
    }
    temporary.close();
    {
        const QByteArray temporaryName = QFile::encodeName(temporary.fileName());
        std::unique_ptr<void, ZipCloser> zip(zipOpen64(temporaryName.constData(), APPEND_STATUS_CREATE));
        if (!zip) {
            throw IoError("cannot write " + native(target));
        }
        for (const QString& entry : entries) {
            addEntry(static_cast<zipFile>(zip.get()), folder, entry, target);
        }
        if (zipClose(static_cast<zipFile>(zip.release()), nullptr) != ZIP_OK) {
            throw IoError("cannot write " + native(target));
        }
    }
    if (std::rename(QFile::encodeName(temporary.fileName()).constData(),
                    QFile::encodeName(targetInfo.absoluteFilePath()).constData()) != 0) {
        throw IoError("cannot write " + native(target));
    }
    temporary.setAutoRemove(false);
}

}  // namespace korvane
