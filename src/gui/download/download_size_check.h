#pragma once
// The question before a download that is large, or larger than the room left on the disk.
#include <QString>
#include <QtGlobal>

#include "core/map_source.h"

namespace korvane {

// Downloads of more tiles than this are confirmed first.
inline constexpr qint64 kConfirmAboveTiles = 100000;

struct DownloadEstimate {
    qint64 tiles = 0;
    qint64 bytesPerTile = 0;
    qint64 freeBytes = -1;  // -1: unknown
};

// The size of a typical tile of `type`'s image format, in bytes.
qint64 typicalTileBytes(MapType type);
// The mean size of the tile files already in `folder` (a sample of at most a few hundred of
// them), or `fallback` when it holds none.
qint64 averageTileBytes(const QString& folder, qint64 fallback);
// The bytes free for a normal user on the disk of `folder`, or of its nearest existing parent;
// -1 when unknown.
qint64 freeBytesAt(const QString& folder);
// "37.7 TB", "1.5 GB", "320.0 MB", "12.0 KB".
QString dataSizeText(qint64 bytes);
// The one question to ask before the download: the tile count, the estimated size and the free
// space, when the tiles are more than kConfirmAboveTiles or the estimate exceeds the free space.
// Empty when no question is needed.
QString largeDownloadQuestion(const DownloadEstimate& estimate);

}  // namespace korvane
