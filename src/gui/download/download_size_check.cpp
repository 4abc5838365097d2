#include "gui/download/download_size_check.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QStorageInfo>

namespace korvane {
namespace {

// Enough files for a fair mean without walking a cache of millions.
constexpr int kSampleFiles = 500;

}  // namespace

qint64 typicalTileBytes(MapType type) {
    // Photographic tiles are JPEG and larger; drawn maps compress well as PNG.
    switch (mapSource(type).defaultTileType) {
        case ImageType::Jpg:
        case ImageType::GeoJpg:
            return 25 * 1024;
        default:
            return 15 * 1024;
    }
}

qint64 averageTileBytes(const QString& folder, qint64 fallback) {
    qint64 total = 0;
    int files = 0;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (files < kSampleFiles && it.hasNext()) {
        it.next();
        total += it.fileInfo().size();
        ++files;
    }
    return files == 0 ? fallback : total / files;
}

qint64 freeBytesAt(const QString& folder) {
    // The folder is made by the download; until then its nearest existing parent tells the disk.
    QString path = QDir::cleanPath(QDir(folder).absolutePath());
    while (!QFileInfo::exists(path) && QFileInfo(path).path() != path)
        path = QFileInfo(path).path();
    const QStorageInfo storage(path);
    return storage.isValid() ? storage.bytesAvailable() : -1;
}

QString dataSizeText(qint64 bytes) {
    const double value = static_cast<double>(bytes);
    if (value >= 1024.0 * 1024 * 1024 * 1024)
        return QStringLiteral("%1 TB").arg(value / (1024.0 * 1024 * 1024 * 1024), 0, 'f', 1);
    if (value >= 1024.0 * 1024 * 1024)
        return QStringLiteral("%1 GB").arg(value / (1024.0 * 1024 * 1024), 0, 'f', 1);
    if (value >= 1024.0 * 1024)
        return QStringLiteral("%1 MB").arg(value / (1024.0 * 1024), 0, 'f', 1);
    return QStringLiteral("%1 KB").arg(value / 1024.0, 0, 'f', 1);
}

QString largeDownloadQuestion(const DownloadEstimate& estimate) {
    // The count may be in the billions: the size is computed in floating point.
    const double size = static_cast<double>(estimate.tiles) * static_cast<double>(estimate.bytesPerTile);
    const bool tooLittleRoom = estimate.freeBytes >= 0 && size > static_cast<double>(estimate.freeBytes);
    if (estimate.tiles <= kConfirmAboveTiles && !tooLittleRoom)
        return QString();
    const QString sizeText =
        size >= 9e18 ? QStringLiteral("超过 8 EB") : dataSizeText(static_cast<qint64>(size));
    const QString freeText =
        estimate.freeBytes >= 0 ? dataSizeText(estimate.freeBytes) : QStringLiteral("未知");
    QString question = QStringLiteral("本次下载共 %1 张瓦片，估计约 %2，地图路径所在磁盘剩余空间 %3。")
                           .arg(estimate.tiles)
                           .arg(sizeText, freeText);
    if (tooLittleRoom)
        question += QStringLiteral("\r\n磁盘剩余空间不足以存放这些瓦片。");
    return question + QStringLiteral("\r\n您确定要开始下载吗？");
}

}  // namespace korvane
