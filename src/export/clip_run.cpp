/*
 * Clips a raster image to a cutline with two external GDAL programs and leaves the result beside
 * the image. ClipRun::run checks both input files, sizes the GDAL cache from free memory, and runs
 * gdalwarp into an intermediate file in the temporary folder. It then runs gdal_translate from
 * that file into the final LZW-compressed file. runProgram starts each program, forwards its
 * merged output line by line, and turns cancellation or a failed exit into an exception, while
 * FileRemover cleans up the intermediate file and any unfinished output.
 */
#include "export/clip_run.h"

#include <unistd.h>

#include <algorithm>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QUuid>

namespace korvane {
namespace {

constexpr int kPollMs = 100;
constexpr int kStartTimeoutMs = 30000;

// Removes a file when the scope ends, whatever happened in between.
class FileRemover {
public:
    explicit FileRemover(QString fileName) : m_fileName(std::move(fileName)) {}
    // This also removes the ".aux.xml" file that GDAL may write beside a raster, and removing a
    // file that is absent does no harm.
    ~FileRemover() {
        if (m_armed) {
            QFile::remove(m_fileName);
            QFile::remove(m_fileName + ".aux.xml");
        }
    }
    FileRemover(const FileRemover&) = delete;
    FileRemover& operator=(const FileRemover&) = delete;
    void release() { m_armed = false; }

private:
    QString m_fileName;
    bool m_armed = true;
};

QString intermediateFileName(const ClipOptions& options) {
    const QString folder = options.tempFolder.isEmpty() ? QDir::tempPath() : options.tempFolder;
    const QString suffix = QFileInfo(options.imageFile).suffix();
    // Each name is an upper-case 128-bit UUID followed by the image's suffix. An image with no
    // suffix gives an intermediate file with none.
    return folder + '/' + QUuid::createUuid().toString(QUuid::Id128).toUpper() +
           (suffix.isEmpty() ? QString() : '.' + suffix);
}

QString cacheArgument(int cacheMiB) {
    return QString::number(cacheMiB);
}

}  // namespace

int clipCacheMiB(std::uint64_t freeBytes) {
    // The cache is 40% of free memory in MiB, truncated. For example, 1 GiB free gives 409, which
    // is capped to 384. 256 MiB gives 102, so the floor of 64 applies. 500 MiB gives 200, which
    // passes unchanged. 128 MiB is the smallest value that passes through.
    const auto cache = static_cast<std::uint64_t>(static_cast<double>(freeBytes) / 1048576.0 * 0.4);
    if (cache <= 127) {
        return 64;
    }
    return static_cast<int>(std::min<std::uint64_t>(cache, 384));
}

std::uint64_t freePhysicalMemory() {
    QFile meminfo(QStringLiteral("/proc/meminfo"));
    if (meminfo.open(QIODevice::ReadOnly)) {
        // MemAvailable counts the page cache that can be dropped, like the free memory the
        // cache size is meant to take a share of.
        while (!meminfo.atEnd()) {
            const QByteArray line = meminfo.readLine();
            if (line.startsWith("MemAvailable:")) {
                const QList<QByteArray> fields = line.simplified().split(' ');
                bool ok = false;
                // The line reads "MemAvailable: <n> kB", so after simplifying, the second field is
                // the count in KiB.
                const std::uint64_t kib = fields.value(1).toULongLong(&ok);
                if (ok) {
                    return kib * 1024;
                }
            }
        }
    }
    const long pages = sysconf(_SC_AVPHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    return pages > 0 && pageSize > 0
               ? static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize)
               : 0;
}

QString clipOutputFileName(const QString& imageFile) {
    const QFileInfo info(imageFile);
    return info.absolutePath() + QStringLiteral("/裁剪_") + info.fileName();
}

ProcessCommand clipWarpCommand(const ClipOptions& options, const QString& clippedFile, int cacheMiB) {
    ProcessCommand command{
        QStringLiteral("gdalwarp"),
        {"--config", "GDAL_CACHEMAX", cacheArgument(cacheMiB), "-wm", "200", "-overwrite"}};
    if (options.transparent) {
        command.arguments << "-dstalpha";
    } else {
        // Example: red 255, green 255 and blue 255 give the single argument "255 255 255", one
        // no-data value per band.
        command.arguments << "-dstnodata"
                          << QString::asprintf("%d %d %d", options.red, options.green, options.blue);
    }
    // Absolute names start with "/", so no file name can be taken for an option.
    command.arguments << "-crop_to_cutline"
                      << "-cutline" << QFileInfo(options.cutlineFile).absoluteFilePath()
                      << QFileInfo(options.imageFile).absoluteFilePath()
                      << QFileInfo(clippedFile).absoluteFilePath();
    return command;
}

ProcessCommand clipTranslateCommand(const QString& clippedFile, const QString& outputFile, int cacheMiB,
                                    std::int64_t clippedBytes) {
    ProcessCommand command{QStringLiteral("gdal_translate"),
                           {QFileInfo(clippedFile).absoluteFilePath(),
                            QFileInfo(outputFile).absoluteFilePath(), "-co", "compress=lzw"}};
    // The BIGTIFF creation option lifts the 4 GiB limit of classic TIFF for large intermediates.
    if (clippedBytes >= kBigTiffBytes) {
        command.arguments << "-co"
                          << "BIGTIFF=YES";
    }
    command.arguments << "--config"
                      << "GDAL_CACHEMAX" << cacheArgument(cacheMiB);
    return command;
}

ClipRun::ClipRun(ClipOptions options) : m_options(std::move(options)) {}

QString ClipRun::run(const LineCallback& onLine) {
    if (!QFileInfo(m_options.imageFile).isFile()) {
        throw ClipError("image file " + m_options.imageFile.toStdString() + " does not exist");
    }
    if (!QFileInfo(m_options.cutlineFile).isFile()) {
        throw ClipError("cut line file " + m_options.cutlineFile.toStdString() + " does not exist");
    }
    const int cacheMiB = clipCacheMiB(freePhysicalMemory());
    const QString clipped = intermediateFileName(m_options);
    // This remover is never released, so the intermediate file goes away on success, failure and
    // cancellation alike.
    const FileRemover removeClipped(clipped);
    runProgram(clipWarpCommand(m_options, clipped, cacheMiB), onLine);

    const QString output = clipOutputFileName(m_options.imageFile);
    FileRemover removeOutput(output);
    // The intermediate's size on disk decides the BIGTIFF option. The size is 0 if gdalwarp left
    // no file.
    runProgram(clipTranslateCommand(clipped, output, cacheMiB, QFileInfo(clipped).size()), onLine);
    if (!QFileInfo::exists(output)) {
        throw ClipError("gdal_translate wrote no " + output.toStdString());
    }
    // The remover is released only after the output is seen on disk, so any earlier throw removes
    // a partial output.
    removeOutput.release();
    return output;
}

void ClipRun::runProgram(const ProcessCommand& command, const LineCallback& onLine) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(command.program, command.arguments, QIODevice::ReadOnly);
    // This waits up to 30 s, so a missing program fails here rather than at the exit-status check.
    if (!process.waitForStarted(kStartTimeoutMs)) {
        throw ClipError("cannot start " + command.program.toStdString() + ": " +
                        process.errorString().toStdString());
    }
    QString lastLine;
    QString errorLine;
    // Trailing CR and LF are cut so that "\r\n" endings match. Blank lines still reach onLine but
    // never replace lastLine. errorLine keeps the last line that begins with ERROR, and the
    // failure message prefers it.
    auto deliver = [&](const QByteArray& raw) {
        QString line = QString::fromLocal8Bit(raw);
        while (line.endsWith('\n') || line.endsWith('\r')) {
            line.chop(1);
        }
        if (!line.trimmed().isEmpty()) {
            lastLine = line;
            if (line.startsWith(QStringLiteral("ERROR"))) {
                errorLine = line;
            }
        }
        if (onLine) {
            onLine(line);
        }
    };
    // The loop polls every 100 ms so that a cancellation is seen even while the program prints
    // nothing. Only complete lines are delivered here.
    while (process.state() != QProcess::NotRunning) {
        if (m_cancelled.load()) {
            process.kill();
            process.waitForFinished(-1);
            throw ClipCancelled(command.program.toStdString() + " cancelled");
        }
        process.waitForReadyRead(kPollMs);
        while (process.canReadLine()) {
            deliver(process.readLine());
        }
    }
    // Output left after exit, including a last line without a newline, is split and delivered
    // here.
    const QByteArray rest = process.readAll();
    for (const QByteArray& line : rest.split('\n')) {
        if (!line.isEmpty()) {
            deliver(line);
        }
    }
    if (m_cancelled.load()) {
        // Ctrl-C on a terminal reaches the program too, which may have ended first.
        throw ClipCancelled(command.program.toStdString() + " cancelled");
    }
    // A crash counts as a failure even if its exit code reads 0.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        const QString why = !errorLine.isEmpty() ? errorLine : lastLine;
        throw ClipError(command.program.toStdString() + " failed (exit code " +
                        std::to_string(process.exitCode()) + ")" +
                        (why.isEmpty() ? "" : ": " + why.toStdString()));
    }
}

}  // namespace korvane
