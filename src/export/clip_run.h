#pragma once

// The clip run: cuts a merged image along a boundary line (GeoJSON or shapefile) by running
// GDAL's own programs, gdalwarp into an intermediate file in the temporary folder and then
// gdal_translate into "裁剪_<image name>" beside the image. The programs are found through
// the search path and run with argument lists, never through a shell, so file names with
// blanks or quotes reach them unchanged.

#include <atomic>
#include <cstdint>
#include <functional>

#include <QString>
#include <QStringList>

#include "core/error.h"

namespace korvane {

// The clip could not be done; the message says why (a program's exit code and last error
// line, a program that cannot be started, a missing file).
class ClipError : public Error {
public:
    using Error::Error;
};

// The clip was cancelled; nothing is left behind.
class ClipCancelled : public ClipError {
public:
    using ClipError::ClipError;
};

struct ClipOptions {
    QString imageFile;
    QString cutlineFile;
    // Outside the cut line: an alpha band (transparent) or the background colour as no-data.
    bool transparent = true;
    std::uint8_t red = 255;
    std::uint8_t green = 255;
    std::uint8_t blue = 255;
    // Where the intermediate file goes; empty for the system's temporary folder.
    QString tempFolder;
};

struct ProcessCommand {
    QString program;
    QStringList arguments;

    friend bool operator==(const ProcessCommand&, const ProcessCommand&) = default;
};

// The intermediate file reaching this size (4 GiB) needs BIGTIFF=YES for the output.
inline constexpr std::int64_t kBigTiffBytes = std::int64_t{4} << 30;

// GDAL_CACHEMAX in MiB for the programs: 40 % of the free physical memory, at most 384, and
// 64 when that gives 127 or less.
int clipCacheMiB(std::uint64_t freeBytes);
// Free physical memory in bytes (what can be used without swapping); 0 when unknown.
std::uint64_t freePhysicalMemory();

// <image folder>/裁剪_<image file name>
QString clipOutputFileName(const QString& imageFile);

ProcessCommand clipWarpCommand(const ClipOptions& options, const QString& clippedFile, int cacheMiB);
ProcessCommand clipTranslateCommand(const QString& clippedFile, const QString& outputFile, int cacheMiB,
                                    std::int64_t clippedBytes);

class ClipRun {
public:
    // Receives every output line of the programs (standard output and error, in order,
    // without the line end), on the thread that calls run().
    using LineCallback = std::function<void(const QString&)>;

    explicit ClipRun(ClipOptions options);

    // Runs gdalwarp, then gdal_translate, blocking until both have ended; meant for a worker
    // thread. Returns the output file name. The intermediate file is removed however the run
    // ends, and a failed or cancelled run leaves no output file. Throws ClipError (missing
    // image or cut line, a program that cannot start or fails), ClipCancelled.
    QString run(const LineCallback& onLine);

    // Ends the running program and makes run() throw ClipCancelled. Any thread.
    void cancel() { m_cancelled.store(true); }

private:
    void runProgram(const ProcessCommand& command, const LineCallback& onLine);

    ClipOptions m_options;
    std::atomic<bool> m_cancelled{false};
};

}  // namespace korvane
