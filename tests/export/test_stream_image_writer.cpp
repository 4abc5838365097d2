/*
 * Checks the streaming JPEG and PNG image writers, each built on an AtomicFileWriter for its
 * target file. Rows go in through writeRows in batches of any size, and only finish puts the image
 * under its name. Images are read back through GDAL's openImage and compared pixel by pixel
 * against the striped picture from colourAt and rowsOf, with a per-channel tolerance for JPEG.
 * Further tests check that an unfinished or short image leaves no file, and that the PNG
 * transparent colour reads back as the no-data value. They also check that PNG deflated on several
 * threads decodes to exactly the written pixels, and that refusals come out as IoError.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include "core/error.h"
#include "export/gdal_writer.h"
#include "export/stream_image_writer.h"

namespace korvane {
namespace {

// Halves split at x = 20, and the 32 rows make four 8-row bands, so every sample point below has a
// known colour.
constexpr int kWidth = 40;
constexpr int kHeight = 32;

// Four horizontal bands of 8 rows, each with a left and a right half of its own colour.
std::array<int, 3> colourAt(int x, int y) {
    const int band = y / 8;
    // For example, (8, 19) is in band 2 and the left half, so it gives {140, 30, 120}, while (30,
    // 28) is in band 3 and the right half, so it gives {190, 220, 80}.
    return {40 + band * 50, x < kWidth / 2 ? 30 : 220, 200 - band * 40};
}

// Interleaved RGB, row by row, 3 bytes a pixel, so rowsOf(0, 10) is 1200 bytes. Absolute row
// numbers keep each batch in the colours of its own band.
std::vector<std::uint8_t> rowsOf(int firstRow, int rows) {
    std::vector<std::uint8_t> pixels;
    for (int y = firstRow; y < firstRow + rows; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            for (const int c : colourAt(x, y)) {
                pixels.push_back(static_cast<std::uint8_t>(c));
            }
        }
    }
    return pixels;
}

std::string readText(const QString& path) {
    std::ifstream file(path.toStdString(), std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The stream is a temporary, closed at the end of the statement, so the old content is on disk
// before any writer opens the name.
void writeText(const QString& path, const std::string& text) {
    std::ofstream(path.toStdString(), std::ios::binary) << text;
}

struct Format {
    const char* name;
    int tolerance;  // JPEG is lossy
    // Factory for a writer of width x height aimed at `file`. Both factories below go through
    // AtomicFileWriter.
    std::unique_ptr<StreamImageWriter> (*make)(const QString& file, int width, int height);
};

std::unique_ptr<StreamImageWriter> makeJpeg(const QString& file, int width, int height) {
    return makeJpegStreamWriter(std::make_unique<AtomicFileWriter>(file), width, height, 95);
}
std::unique_ptr<StreamImageWriter> makePng(const QString& file, int width, int height) {
    return makePngStreamWriter(std::make_unique<AtomicFileWriter>(file), width, height, 6);
}

// The name serves as the trace label and as the file name. JPEG may be off by 6 per channel, but
// PNG must match exactly.
const Format kFormats[] = {{"out.jpg", 6, makeJpeg}, {"out.png", 0, makePng}};

TEST(StreamImageWriter, RowsFedInBatchesReadBackAndReplaceTheOldFileOnlyWhenFinished) {
    for (const Format& format : kFormats) {
        SCOPED_TRACE(format.name);
        QTemporaryDir dir;
        const QString file = dir.path() + "/" + format.name;
        writeText(file, "older image");
        auto writer = format.make(file, kWidth, kHeight);
        // Batches of different sizes, across the colour bands.
        int row = 0;
        // 5 + 1 + 10 + 16 = 32 = kHeight, so the image is exactly complete. The cuts at rows 5, 6
        // and 16 fall inside bands.
        for (const int rows : {5, 1, 10, 16}) {
            const std::vector<std::uint8_t> pixels = rowsOf(row, rows);
            writer->writeRows(pixels.data(), rows);
            row += rows;
        }
        EXPECT_EQ(readText(file), "older image") << "replaced before it was finished";
        writer->finish();
        // Destroying the writer first means the listing shows any temporary file it left. Only the
        // final name may remain.
        writer.reset();
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{format.name});

        GdalDataset dataset = openImage(file);
        ASSERT_TRUE(dataset);
        EXPECT_EQ(GDALGetRasterXSize(dataset.get()), kWidth);
        EXPECT_EQ(GDALGetRasterYSize(dataset.get()), kHeight);
        EXPECT_EQ(GDALGetRasterCount(dataset.get()), 3);
        // The centre of each half of each band, away from the edges JPEG blurs.
        for (const auto& [x, y] : std::vector<std::pair<int, int>>{{8, 3}, {30, 3}, {8, 19}, {30, 28}}) {
            for (int band = 1; band <= 3; ++band) {
                std::uint8_t value = 0;
                ASSERT_EQ(GDALRasterIO(GDALGetRasterBand(dataset.get(), band), GF_Read, x, y, 1, 1, &value, 1,
                                       1, GDT_Byte, 0, 0),
                          CE_None);
                // GDAL bands count from 1, and the colourAt channels from 0.
                EXPECT_NEAR(value, colourAt(x, y)[static_cast<std::size_t>(band - 1)], format.tolerance)
                    << "pixel " << x << "," << y << " band " << band;
            }
        }
    }
}

TEST(StreamImageWriter, UnfinishedImagesLeaveNothingBehind) {
    for (const Format& format : kFormats) {
        SCOPED_TRACE(format.name);
        QTemporaryDir dir;
        const QString file = dir.path() + "/" + format.name;
        const std::vector<std::uint8_t> pixels = rowsOf(0, 10);
        {
            auto writer = format.make(file, kWidth, kHeight);
            writer->writeRows(pixels.data(), 10);
        }
        EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
        // Finishing with rows missing fails the same way.
        auto writer = format.make(file, kWidth, kHeight);
        writer->writeRows(pixels.data(), 10);
        // finish with 22 rows missing must throw, and must still leave no file once the writer is
        // gone.
        EXPECT_THROW(writer->finish(), IoError);
        writer.reset();
        EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
    }
}

TEST(StreamImageWriter, PngStoresTheTransparentColourAsNoData) {
    QTemporaryDir dir;
    const QString file = dir.path() + "/key.png";
    // The extra argument is the transparent colour. Each of its channels must come back as the
    // no-data value of the matching band: band 1 gives 255, band 2 gives 128 and band 3 gives 0.
    auto writer = makePngStreamWriter(std::make_unique<AtomicFileWriter>(file), kWidth, kHeight, 9,
                                      std::array<std::uint8_t, 3>{255, 128, 0});
    const std::vector<std::uint8_t> pixels = rowsOf(0, kHeight);
    writer->writeRows(pixels.data(), kHeight);
    writer->finish();
    GdalDataset dataset = openImage(file);
    ASSERT_TRUE(dataset);
    const std::array<double, 3> expected{255, 128, 0};
    for (int band = 1; band <= 3; ++band) {
        int has = 0;
        const double value = GDALGetRasterNoDataValue(GDALGetRasterBand(dataset.get(), band), &has);
        EXPECT_TRUE(has);
        EXPECT_EQ(value, expected[static_cast<std::size_t>(band - 1)]);
    }
}

// A picture with what each PNG filter is best at: flat runs, vertical and horizontal
// gradients, and noise that compresses badly.
std::vector<std::uint8_t> testPicture(int width, int height) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
    std::uint32_t noise = 12345;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            for (int c = 0; c < 3; ++c) {
                // A linear congruential step per byte. Its top 8 bits give the noise values.
                noise = noise * 1103515245u + 12345u;
                // Regions change every 97 columns and 61 rows, diagonally. For example, x = 200, y
                // = 70 gives (2 + 1) % 4 = 3, which is noise.
                const int region = (x / 97 + y / 61) % 4;
                // Region 0 is flat, region 1 a vertical gradient, and region 2 a horizontal
                // gradient. The uint8 cast wraps values past 255.
                const int value = region == 0   ? 200
                                  : region == 1 ? y + c * 40
                                  : region == 2 ? x * 3 + c
                                                : static_cast<int>(noise >> 24);
                pixels[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                        static_cast<std::size_t>(x)) *
                           3 +
                       static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(value);
            }
        }
    }
    return pixels;
}

// An empty vector on a failed open or a wrong size makes the comparison fail instead of reading
// out of range.
std::vector<std::uint8_t> readRgb(const QString& file, int width, int height) {
    GdalDataset dataset = openImage(file);
    if (!dataset || GDALGetRasterXSize(dataset.get()) != width ||
        GDALGetRasterYSize(dataset.get()) != height) {
        return {};
    }
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
    int bands[3] = {1, 2, 3};
    // Pixel spacing 3, line spacing width * 3 and band spacing 1 read the three bands back into
    // the same interleaved layout as testPicture.
    if (GDALDatasetRasterIO(dataset.get(), GF_Read, 0, 0, width, height, pixels.data(), width, height,
                            GDT_Byte, 3, bands, 3, static_cast<int>(width) * 3, 1) != CE_None) {
        return {};
    }
    return pixels;
}

TEST(StreamImageWriter, PngCompressedOnSeveralThreadsReadsBackAsTheOneThreadImage) {
    // Rows of 6 KB: a piece of about 1 MiB is some 170 rows, so the 256-row batches below are
    // cut into several pieces, each deflated on its own and joined with full flushes.
    constexpr int kBigWidth = 2000;
    constexpr int kBigHeight = 700;
    const std::vector<std::uint8_t> picture = testPicture(kBigWidth, kBigHeight);
    // 6000 bytes a row. The whole picture is 2000 * 700 * 3 = 4,200,000 bytes.
    const auto stride = static_cast<std::size_t>(kBigWidth) * 3;
    QTemporaryDir dir;
    struct Case {
        const char* name;
        int threads;
        int level;
        int batch;
    };
    // Cases vary the threads, the level and the rows per writeRows call. Level 0 stores without
    // compressing, and a batch of 1 sends single rows.
    const Case cases[] = {
        {"one.png", 1, 6, 256},    {"two.png", 2, 6, 256}, {"four.png", 4, 1, 256},
        {"stored.png", 3, 0, 100}, {"rows.png", 2, 9, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = dir.path() + "/" + c.name;
        auto writer = makePngStreamWriter(std::make_unique<AtomicFileWriter>(file), kBigWidth, kBigHeight,
                                          c.level, std::nullopt, c.threads);
        for (int row = 0; row < kBigHeight; row += c.batch) {
            // The last batch is clamped. With batches of 256 they come out as 256, 256 and 188.
            const int rows = std::min(c.batch, kBigHeight - row);
            writer->writeRows(picture.data() + static_cast<std::size_t>(row) * stride, rows);
        }
        writer->finish();
        writer.reset();
        EXPECT_TRUE(readRgb(file, kBigWidth, kBigHeight) == picture) << "pixels differ from those written";
        // Level 0 is skipped. Every other level must come in under 3,150,000 bytes, three quarters
        // of the raw pixels.
        if (c.level > 0) {
            EXPECT_LT(QFileInfo(file).size(), static_cast<qint64>(picture.size() * 3 / 4))
                << "not compressed";
        }
    }
}

TEST(StreamImageWriter, RefusalsAreIoErrors) {
    QTemporaryDir dir;
    // The constructor itself throws when the target's folder does not exist.
    EXPECT_THROW(AtomicFileWriter(dir.path() + "/missing/out.png"), IoError);
    // libjpeg ends at 65500 pixels a side; the refusal comes before any row and leaves no file.
    try {
        // 65520 is over the 65500 limit, so the factory must throw, and its message must name the
        // limit.
        makeJpeg(dir.path() + "/wide.jpg", 65520, 16);
        ADD_FAILURE() << "a 65520-pixel JPEG was accepted";
    } catch (const IoError& e) {
        EXPECT_NE(std::string(e.what()).find("65500"), std::string::npos) << e.what();
    }
    // Neither refusal above left a file in the folder.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
    // Rows beyond the image's height.
    auto writer = makePng(dir.path() + "/short.png", kWidth, 2);
    const std::vector<std::uint8_t> pixels = rowsOf(0, 3);
    // The image has 2 rows, so a batch of 3 must be refused.
    EXPECT_THROW(writer->writeRows(pixels.data(), 3), IoError);
}

}  // namespace
}  // namespace korvane
