#pragma once

// One-pass writers of merged JPEG and PNG images: rows go in from top to bottom and are
// encoded as they come, so memory holds a few rows, never the image. The file is built under
// a temporary name in its own folder and takes its name only when finished; a writer
// destroyed before then leaves nothing behind.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "io/atomic_file_writer.h"

namespace korvane {

// Encodes an 8-bit RGB image fed in row order. Used by one thread at a time; it may change
// threads between calls when the caller orders them (the merge feeds it from its writer
// thread and finishes it on its own thread after joining that one).
class StreamImageWriter {
public:
    virtual ~StreamImageWriter() = default;
    // Appends `rows` rows of packed RGB, `width * 3` bytes each. Throws IoError.
    virtual void writeRows(const std::uint8_t* pixels, int rows) = 0;
    // Ends the image once all of its rows are in and gives the file its name. Throws IoError
    // (also when rows are missing).
    virtual void finish() = 0;
};

// Baseline JFIF with libjpeg's defaults (YCbCr 4:2:0, standard Huffman tables: optimised
// tables would need the whole image's coefficients in memory) at `quality` 1..100. Throws
// IoError with libjpeg's message when it refuses the image (more than 65500 pixels a side).
std::unique_ptr<StreamImageWriter> makeJpegStreamWriter(std::unique_ptr<AtomicFileWriter> file, int width,
                                                        int height, int quality);

// Truecolour 8-bit PNG, not interlaced, adaptively filtered, with zlib level
// `compressionLevel` 0..9; a `transparentColour` (red, green, blue) is stored as the image's
// tRNS colour key, which GDAL reads as each band's no-data value. The rows of each call are
// filtered and compressed on `threads` threads (0: one per core), the calling one included;
// the file is the same standard PNG whatever the count. Throws IoError when the image cannot
// be a PNG or a write fails.
std::unique_ptr<StreamImageWriter> makePngStreamWriter(
    std::unique_ptr<AtomicFileWriter> file, int width, int height, int compressionLevel,
    const std::optional<std::array<std::uint8_t, 3>>& transparentColour = std::nullopt, int threads = 0);

// zlib level of a merged PNG for an image quality 1..100: (100 - quality) / 10 within 1..9.
int pngCompressionLevel(int quality);

}  // namespace korvane
