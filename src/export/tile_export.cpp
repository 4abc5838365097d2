#include "export/tile_export.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <optional>
#include <stdexcept>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "config/profile_text.h"
#include "core/error.h"
#include "core/tile_math.h"
#include "export/georeference.h"
#include "export/orux_writer.h"
#include "export/tile_database.h"
#include "io/atomic_file_writer.h"
#include "io/file_descriptor.h"

namespace korvane {
namespace {

struct DatabaseOutput {
    ImageCombineType type;
    TileDatabaseKind kind;
    const char* folderSuffix;  // after the prefix
    const char* fileName;      // "%1" is the prefix
};

constexpr std::array<DatabaseOutput, 4> kDatabaseOutputs = {{
    {ImageCombineType::MBTiles, TileDatabaseKind::MbTiles, "_MBTiles", "%1.mbtiles"},
    {ImageCombineType::MBTilesEx, TileDatabaseKind::MbTilesEx, "_MBTilesEx", "%1.mbtiles"},
    {ImageCombineType::OruxMaps, TileDatabaseKind::OruxMaps, "_OruxMaps", "OruxMapsImages.db"},
    {ImageCombineType::RMaps, TileDatabaseKind::RMaps, "_RMaps", "%1.sqlitedb"},
}};

// Hybrid maps whose labels the database export composes over the tiles, whatever NoLabel
// says, into tiles of kDatabaseComposedSize pixels.
constexpr std::array<MapType, 10> kDatabaseOverlayMaps = {
    MapType::MapAbcHybrid, MapType::GoogleSatellite_EN, MapType::GoogleHybrid_NoLabel,
    MapType::SosoHybrid,   MapType::BingHybrid,         MapType::TDTRoadMap,
    MapType::TDTHybrid,    MapType::TDTTerrain,         MapType::NavInfoHybrid,
    MapType::BaiduHybrid,
};
constexpr int kDatabaseComposedSize = 256;

// Hybrid maps whose labels the ArcGIS export composes over the tiles unless NoLabel is set.
constexpr std::array<MapType, 11> kArcGisOverlayMaps = {
    MapType::MapAbcHybrid, MapType::GoogleSatellite_EN, MapType::GoogleHybrid_NoLabel, MapType::SosoHybrid,
    MapType::SosoTerrain,  MapType::BingHybrid,         MapType::TDTRoadMap,           MapType::TDTHybrid,
    MapType::TDTTerrain,   MapType::NavInfoHybrid,      MapType::BaiduHybrid,
};

template <std::size_t N>
bool listed(const std::array<MapType, N>& types, MapType type) {
    return std::find(types.begin(), types.end(), type) != types.end();
}

// The database export stores little per tile: a report every 300 positions, at the last
// one and at least twice a second is enough. The first position always reports.
class DatabaseProgressThrottle {
public:
    using Clock = std::chrono::steady_clock;
    bool shouldReport(std::int64_t counter, std::int64_t total, Clock::time_point now = Clock::now()) {
        const bool due = !m_last || counter % 300 == 0 || counter == total ||
                         now - *m_last >= std::chrono::milliseconds(500);
        if (due) {
            m_last = now;
        }
        return due;
    }

private:
    std::optional<Clock::time_point> m_last;
};

// The Google Earth and ArcGIS exports report every tenth position, the first nine and the last.
bool copyProgressDue(std::int64_t counter, std::int64_t total) {
    return counter % 10 == 0 || counter == total || counter < 10;
}

// A composed tile in the temporary folder, removed when done with.
class ComposedTile {
public:
    ComposedTile() = default;
    ~ComposedTile() {
        if (!m_file.isEmpty()) {
            QFile::remove(m_file);
        }
    }
    ComposedTile(const ComposedTile&) = delete;
    ComposedTile& operator=(const ComposedTile&) = delete;

    // The file to store for `tile`: the overlay composed over it when the overlay exists and
    // can be composed, else the tile itself.
    QString compose(const QString& tile, const std::string& overlay, int size) {
        if (overlay.empty() || !QFileInfo::exists(QString::fromStdString(overlay))) {
            return tile;
        }
        m_file = QString::fromStdString(temporaryTileFile());
        return composeTile(overlay, tile.toStdString(), m_file.toStdString(), size) ? m_file : tile;
    }

private:
    QString m_file;
};

// Reads a whole tile file with as few system calls as the database export can afford per
// tile. Returns nothing when there is no such file; throws IoError with the system's
// message when it exists but cannot be read.
std::optional<QByteArray> readTile(const QString& fileName) {
    const FileDescriptor file = FileDescriptor::openForReading(QFile::encodeName(fileName).toStdString());
    if (!file.valid()) {
        if (errno == ENOENT || errno == ENOTDIR) {
            return std::nullopt;
        }
        throw IoError("cannot read " + fileName.toStdString() + ": " + std::strerror(errno));
    }
    const int fd = file.get();
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        throw IoError("cannot read " + fileName.toStdString() + ": not a regular file");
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

// North-west corner of tile (x, y) in the tiling its number belongs to.
LatLng tileCorner(Tiling tiling, int x, int y, int z) {
    if (tiling == Tiling::Geographic) {
        const double size = 360.0 / std::ldexp(1.0, z);
        return {90.0 - y * size, x * size - 180.0};
    }
    return tileToLatLng(x, y, z);
}

QString number(double value) {
    return QString::fromStdString(formatGeneral(value));
}

QString folderOf(const QString& outputFolder) {
    return outputFolder.endsWith('/') ? outputFolder : outputFolder + '/';
}

void sendCompleted(const MergeCallbacks& callbacks, const MergeResult& result) {
    if (callbacks.convertCompleted) {
        callbacks.convertCompleted(result.logFile, result.outputFile);
    }
}

void noteFailure(MergeResult& result, const std::exception& e) {
    if (result.error.isEmpty()) {
        result.error = QString::fromUtf8(e.what());
    }
}

// Runs the tile positions of one level, rows then columns: cancel test and progress before
// each position, then `handle(x, y, last)`. Returns false when cancelled.
template <typename Due, typename Handle>
bool forEachPosition(const TileRange& range, const TileExportJob& job, const std::atomic<bool>& cancel,
                     Due due, Handle handle) {
    const std::int64_t positions = range.positions();
    std::int64_t counter = 1;
    for (int y = range.minRow; y <= range.maxRow; ++y) {
        for (int x = range.minCol; x <= range.maxCol; ++x, ++counter) {
            if (cancel.load()) {
                if (job.callbacks.process) {
                    job.callbacks.process(counter, true);
                }
                return false;
            }
            if (job.callbacks.process && due(counter, positions)) {
                job.callbacks.process(counter, false);
            }
            handle(x, y, y == range.maxRow && x == range.maxCol);
        }
    }
    return true;
}

MergeResult exportDatabase(const TileExportJob& job, const DatabaseOutput& output,
                           const std::atomic<bool>& cancel) {
    const QString folder = folderOf(job.outputFolder) + job.prefix + output.folderSuffix + '/';
    QString name = QString::fromLatin1(output.fileName);
    const QString fileName = folder + name.replace(QStringLiteral("%1"), job.prefix);
    MergeResult result;
    result.outputFile = fileName;
    int failedTiles = 0;
    try {
        checkTaskName(job.prefix);
        // Database rows carry Web-Mercator numbers, also for Tianditu's geographic tiling.
        MergeTask task = job.task;
        task.tiandituIndex = 0;
        const MergeSource source(task, job.options.byRectangle);
        const bool composes = listed(kDatabaseOverlayMaps, task.mapType);
        std::unique_ptr<TileDatabase> writer = createTileDatabase(output.kind, fileName, job.prefix);
        int loggedDrops = 0;
        LatLngBound bounds{};
        for (int z = 0; z < kZoomLevelCount; ++z) {
            if (!job.levels[static_cast<std::size_t>(z)]) {
                continue;
            }
            if (cancel.load()) {
                result.cancelled = true;
                break;
            }
            const TileRange range = source.range(z);
            if (job.callbacks.begin) {
                job.callbacks.begin(range.positions(), QString());
            }
            bounds = {tileToLatLng(range.maxCol + 1, range.minRow, z),
                      tileToLatLng(range.minCol, range.maxRow + 1, z)};
            writer->beginLevel(bounds, z, task.tileSize);
            const TilePointList vertexTiles = source.vertexTiles(z);
            if (vertexTiles.empty()) {
                continue;
            }
            // OruxMaps numbers each level's tiles from its top-left tile.
            const bool fromOrigin = output.kind == TileDatabaseKind::OruxMaps;
            DatabaseProgressThrottle throttle;
            const auto due = [&throttle](std::int64_t counter, std::int64_t total) {
                return throttle.shouldReport(counter, total);
            };
            const auto store = [&](int x, int y, bool last) {
                try {
                    if (!source.isMerged(TilePoint{x, y}, vertexTiles)) {
                        return;
                    }
                    const QString tile = QString::fromStdString(source.tileFile(x, y, z));
                    const std::optional<QByteArray> bytes = readTile(tile);
                    if (!bytes) {
                        return;
                    }
                    const int column = fromOrigin ? x - range.minCol : x;
                    const int row = fromOrigin ? y - range.minRow : y;
                    ComposedTile composed;
                    const QString file =
                        composes ? composed.compose(tile, source.overlayFile(x, y, z), kDatabaseComposedSize)
                                 : tile;
                    if (file == tile) {
                        writer->writeData(column, row, z, *bytes, last);
                    } else {
                        writer->write(column, row, z, file, last);
                    }
                } catch (const std::exception& e) {
                    ++failedTiles;
                    logQuietly(QString("loop col:") + QString::fromUtf8(e.what()));
                }
                if (writer->droppedTiles() > loggedDrops) {
                    loggedDrops = writer->droppedTiles();
                    logQuietly(QString("loop col:") + writer->lastError());
                }
            };
            bool finished = true;
            try {
                finished = forEachPosition(range, job, cancel, due, store);
            } catch (const std::exception& e) {
                logQuietly(QString("loop row:") + QString::fromUtf8(e.what()));
            }
            if (!finished) {
                result.cancelled = true;
                break;
            }
        }
        // A cancelled export keeps and describes the tiles stored so far.
        writer->finish(bounds);
        failedTiles += writer->droppedTiles();
        if (writer->droppedTiles() > loggedDrops) {
            logQuietly(QString("loop col:") + writer->lastError());
        }
        QString calibration;
        if (const auto* orux = dynamic_cast<const OruxMapsWriter*>(writer.get())) {
            calibration = orux->calibrationFileName();
        }
        writer.reset();
        result.images.push_back(fileName);
        if (!calibration.isEmpty()) {
            result.images.push_back(calibration);
        }
        if (failedTiles > 0) {
            result.error = QString("%1 of the tiles could not be stored; the main log names the reasons")
                               .arg(failedTiles);
        }
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& e) {
        noteFailure(result, e);
    }
    sendCompleted(job.callbacks, result);
    return result;
}

MergeResult exportGoogleEarth(const TileExportJob& job, const std::atomic<bool>& cancel) {
    const QString out = folderOf(job.outputFolder);
    MergeResult result;
    // The folder path with ".log" appended: a file ".log" inside the task's folder.
    result.logFile = out + job.prefix + "/.log";
    try {
        checkTaskName(job.prefix);
        if (!QDir().mkpath(out + job.prefix)) {
            throw IoError("cannot create the folder " + (out + job.prefix).toStdString());
        }
        const MergeSource source(job.task, true);
        const QString extension = QString::fromStdString(source.tileExtension());
        for (int z = 0; z < kZoomLevelCount; ++z) {
            if (!job.levels[static_cast<std::size_t>(z)]) {
                continue;
            }
            if (cancel.load()) {
                result.cancelled = true;
                break;
            }
            const QString levelFolder = out + job.prefix + "_L" + QString::number(z) + '/';
            const QString kmlFile = levelFolder + job.prefix + QString::number(z) + ".kml";
            result.outputFile = kmlFile;
            const TileRange range = source.range(z);
            if (job.callbacks.begin) {
                job.callbacks.begin(range.positions(), result.logFile);
            }
            QString overlays;
            const auto copy = [&](int x, int y, bool) {
                const QString tile = QString::fromStdString(source.tileFile(x, y, z));
                if (!QFileInfo::exists(tile)) {
                    return;
                }
                copyTile(tile, levelFolder + QString("%1/%2/%3%4").arg(z).arg(x).arg(y).arg(extension));
                overlays += groundOverlayText(x, y, z, extension, source.tiling());
            };
            if (!forEachPosition(range, job, cancel, copyProgressDue, copy)) {
                result.cancelled = true;
                break;
            }
            saveText(kmlFile, "\xEF\xBB\xBF" + levelKmlText(job.prefix, z, overlays).toUtf8());
            result.images.push_back(kmlFile);
        }
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& e) {
        noteFailure(result, e);
    }
    sendCompleted(job.callbacks, result);
    return result;
}

MergeResult exportArcGis(const TileExportJob& job, const std::atomic<bool>& cancel) {
    const QString root = folderOf(job.outputFolder) + job.prefix + "_ArcGIS瓦片/";
    MergeResult result;
    result.outputFile = root + "conf.xml";
    try {
        checkTaskName(job.prefix);
        if (!QDir().mkpath(root)) {
            throw IoError("cannot create the folder " + root.toStdString());
        }
        const MergeSource source(job.task, true);
        const QString extension = QString::fromStdString(source.tileExtension());
        const bool composes = !job.task.noLabel && listed(kArcGisOverlayMaps, job.task.mapType);
        for (int z = 0; z < kZoomLevelCount; ++z) {
            if (!job.levels[static_cast<std::size_t>(z)]) {
                continue;
            }
            if (cancel.load()) {
                result.cancelled = true;
                break;
            }
            writeArcGISCacheInfo(root, source.bound(), job.levels, job.task.tileSize, source.tileImageType());
            const TileRange range = source.range(z);
            if (job.callbacks.begin) {
                job.callbacks.begin(range.positions(), QString());
            }
            const auto copy = [&](int x, int y, bool) {
                const QString tile = QString::fromStdString(source.tileFile(x, y, z));
                if (!QFileInfo::exists(tile)) {
                    return;
                }
                ComposedTile composed;
                const QString file =
                    composes ? composed.compose(tile, source.overlayFile(x, y, z), job.task.tileSize) : tile;
                copyTile(file, arcGisTilePath(root, x, y, z, extension));
            };
            if (!forEachPosition(range, job, cancel, copyProgressDue, copy)) {
                result.cancelled = true;
                break;
            }
        }
        if (QFile::exists(result.outputFile)) {
            result.images.push_back(root);
        }
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& e) {
        noteFailure(result, e);
    }
    sendCompleted(job.callbacks, result);
    return result;
}

}  // namespace

QString groundOverlayText(int x, int y, int z, const QString& extension, Tiling tiling) {
    const LatLng northEast = tileCorner(tiling, x + 1, y, z);
    const LatLng southWest = tileCorner(tiling, x, y + 1, z);
    const QString blanks8(8, ' ');
    const QString blanks12(12, ' ');
    const QString blanks16(16, ' ');
    const QStringList lines = {
        blanks8 + "<GroundOverlay>",
        blanks12 + QString("<name>Tile z=%1 x=%2 y=%3</name>").arg(z).arg(x).arg(y),
        blanks12 + "<Icon>",
        blanks16 + QString("<href>%1/%2/%3%4</href>").arg(z).arg(x).arg(y).arg(extension),
        blanks12 + "</Icon>",
        blanks12 + "<LatLonBox>",
        blanks16 + "<north>" + number(northEast.lat) + "</north>",
        blanks16 + "<south>" + number(southWest.lat) + "</south>",
        blanks16 + "<east>" + number(northEast.lng) + "</east>",
        blanks16 + "<west>" + number(southWest.lng) + "</west>",
        blanks16 + "<rotation>0</rotation>",
        blanks12 + "</LatLonBox>",
        blanks8 + "</GroundOverlay>",
    };
    return lines.join("\r\n") + "\r\n";
}

QString levelKmlText(const QString& prefix, int z, const QString& groundOverlays) {
    // The task name is text inside an element: markup characters in it must not end it.
    const QString name = (prefix + "_L" + QString::number(z)).toHtmlEscaped();
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
               "<kml xmlns=\"http://earth.google.com/kml/2.0\">\r\n"
               "    <Folder>\r\n") +
           "        <name>" + name + "</name>\r\n" + groundOverlays + "    </Folder>\r\n</kml>\r\n";
}

QString arcGisTilePath(const QString& root, int x, int y, int z, const QString& extension) {
    return root +
           QString::asprintf("/_alllayers/L%.2d/R%08X/C%08X", z, static_cast<unsigned>(y),
                             static_cast<unsigned>(x)) +
           extension;
}

MergeResult runTileExport(const TileExportJob& job, const std::atomic<bool>& cancel) {
    if (job.type == ImageCombineType::GoogleEarth) {
        return exportGoogleEarth(job, cancel);
    }
    if (job.type == ImageCombineType::ArcGIS) {
        return exportArcGis(job, cancel);
    }
    for (const DatabaseOutput& output : kDatabaseOutputs) {
        if (output.type == job.type) {
            return exportDatabase(job, output, cancel);
        }
    }
    throw std::invalid_argument("the tile exports do not write big images");
}

}  // namespace korvane
