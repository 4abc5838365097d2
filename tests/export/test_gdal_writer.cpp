/*
 * Tests the GDAL writing helpers and the tile decoder. The pure functions map a compression name
 * and a quality to creation options and size the block cache from free memory. The file tests
 * write RGB rows, NoData and a mask to a GeoTIFF, then read them back through the GDAL C API on
 * one thread and on several. The decoder tests use a predictable gradient image to check decoding
 * of PNG, JPEG and palette GIF tiles into buffers, strips at an offset and scaled targets, and
 * alpha blending.
 */
#include <gtest/gtest.h>

#include <cpl_conv.h>

#include <array>
#include <string>
#include <vector>

#include <QTemporaryDir>

#include "export/gdal_writer.h"
#include "export/tile_decoder.h"

namespace korvane {
namespace {

// Any spelling of NONE gives no options. LZW and DEFLATE add PREDICTOR 2, and DEFLATE maps quality
// to ZLEVEL, with 90 and 100 both giving 9 and 45 giving 4. PACKBITS adds band interleave, JPEG
// passes quality on, and every compressed case ends with BIGTIFF=IF_SAFER.
TEST(GdalWriter, GeoTiffCreationOptions) {
    struct Case {
        const char* compress;
        int quality;
        CreationOptions expected;
    };
    const Case cases[] = {
        {"NONE", 90, {}},
        {"none", 90, {}},
        {"LZW", 90, {{"COMPRESS", "LZW"}, {"PREDICTOR", "2"}, {"BIGTIFF", "IF_SAFER"}}},
        {"DEFLATE",
         90,
         {{"COMPRESS", "DEFLATE"}, {"PREDICTOR", "2"}, {"ZLEVEL", "9"}, {"BIGTIFF", "IF_SAFER"}}},
        {"DEFLATE",
         100,
         {{"COMPRESS", "DEFLATE"}, {"PREDICTOR", "2"}, {"ZLEVEL", "9"}, {"BIGTIFF", "IF_SAFER"}}},
        {"DEFLATE",
         45,
         {{"COMPRESS", "DEFLATE"}, {"PREDICTOR", "2"}, {"ZLEVEL", "4"}, {"BIGTIFF", "IF_SAFER"}}},
        {"PACKBITS", 90, {{"COMPRESS", "PACKBITS"}, {"INTERLEAVE", "BAND"}, {"BIGTIFF", "IF_SAFER"}}},
        {"JPEG", 75, {{"COMPRESS", "JPEG"}, {"JPEG_QUALITY", "75"}, {"BIGTIFF", "IF_SAFER"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.compress) + " " + std::to_string(c.quality));
        EXPECT_EQ(geoTiffCreationOptions(c.compress, c.quality), c.expected);
    }
}

// For PNG, higher quality means less compression: 100 and 95 give ZLEVEL 1, 30 gives 7 and 1 gives
// 9. For JPEG the quality passes through unchanged.
TEST(GdalWriter, CopyOptionsMapQualityToTheFormat) {
    struct Case {
        ImageType type;
        int quality;
        CreationOptions expected;
    };
    const Case cases[] = {
        {ImageType::Png, 100, {{"ZLEVEL", "1"}}},  {ImageType::Png, 30, {{"ZLEVEL", "7"}}},
        {ImageType::Png, 1, {{"ZLEVEL", "9"}}},    {ImageType::Png, 95, {{"ZLEVEL", "1"}}},
        {ImageType::Jpg, 85, {{"QUALITY", "85"}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(copyCreationOptions(c.type, c.quality), c.expected) << c.quality;
    }
}

// The cache is 40% of free memory held between 64 and 256 MiB. 100 MiB gives 40, which is raised
// to 64; 500 gives 200; and 16384 gives 6553.6, which is capped at 256.
TEST(GdalWriter, BlockCacheIsFortyPercentWithinBounds) {
    constexpr std::int64_t MiB = 1024 * 1024;
    EXPECT_EQ(blockCacheSize(0), 64 * MiB);
    EXPECT_EQ(blockCacheSize(100 * MiB), 64 * MiB);
    EXPECT_EQ(blockCacheSize(500 * MiB), 200 * MiB);
    EXPECT_EQ(blockCacheSize(16384 * MiB), 256 * MiB);
}

TEST(GdalWriter, WritesRowsAndNoDataThatReadBack) {
    QTemporaryDir dir;
    const QString name = dir.path() + "/rows.tif";
    // The image is 4 wide, 3 high, with 3 bands.
    GdalDataset dataset = createImage(ImageType::Tiff, name, 4, 3, 3, geoTiffCreationOptions("LZW", 90));
    ASSERT_TRUE(dataset);
    // 0x00FFFFFF sets white as NoData, and it reads back as 255 on each band.
    setNoDataColour(dataset.get(), 0x00FFFFFF);
    // The data is two rows of 4 pixels, interleaved as 10, 20, 30 per pixel.
    std::vector<std::uint8_t> rows(4 * 2 * 3);
    for (std::size_t i = 0; i < rows.size(); i += 3) {
        rows[i] = 10;
        rows[i + 1] = 20;
        rows[i + 2] = 30;
    }
    // The rows start at row 1, so rows 1 and 2 are written and row 0 is left untouched.
    ASSERT_TRUE(writeRgbRows(dataset.get(), 1, 4, 2, rows.data()));
    // A successful close also empties the handle, as 366 checks.
    ASSERT_TRUE(closeImage(dataset));
    EXPECT_FALSE(dataset);

    GdalDataset back = openImage(name);
    ASSERT_TRUE(back);
    for (int band = 1; band <= 3; ++band) {
        GDALRasterBandH b = GDALGetRasterBand(back.get(), band);
        int has = 0;
        EXPECT_EQ(GDALGetRasterNoDataValue(b, &has), 255.0);
        EXPECT_TRUE(has);
        std::array<std::uint8_t, 12> values{};
        ASSERT_EQ(GDALRasterIO(b, GF_Read, 0, 0, 4, 3, values.data(), 4, 3, GDT_Byte, 0, 0), CE_None);
        // Band b holds 10·b. Index 5 is row 1, column 1 (4·1+1), and index 11 is row 2, column 3.
        EXPECT_EQ(values[5], 10 * band);  // row 1, column 1
        EXPECT_EQ(values[11], 10 * band);
    }
}

TEST(GdalWriter, GeoTiffCompressedOnEveryCoreReadsBackAsWritten) {
    // Strips of noise and of flat colour, written in 64-row batches as a merge does, with a
    // mask beside them; compressed on one thread and on every core.
    constexpr int kWidth = 700;
    constexpr int kHeight = 256;
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(kWidth) * kHeight * 3);
    std::uint32_t noise = 7;
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        // A linear congruential step whose top byte serves as noise, so the run is repeatable from
        // the seed 7.
        noise = noise * 1103515245u + 12345u;
        // The data alternates in 32-row strips: i/(700·3·32) is the strip index, and even strips
        // are noise while odd strips are flat 90.
        pixels[i] = (i / (kWidth * 3 * 32)) % 2 == 0 ? static_cast<std::uint8_t>(noise >> 24) : 90;
    }
    // One 64-row mask is reused for every batch: the first 256 columns are 0 and the rest 255.
    std::vector<std::uint8_t> mask(static_cast<std::size_t>(kWidth) * 64);
    for (std::size_t i = 0; i < mask.size(); ++i) {
        mask[i] = i % kWidth < 256 ? 0 : 255;
    }
    QTemporaryDir dir;
    // The thread counts tested for compression are one thread, every core and four threads.
    for (const char* threads : {"1", "ALL_CPUS", "4"}) {
        SCOPED_TRACE(threads);
        const QString name = dir.path() + "/threads" + threads + ".tif";
        CreationOptions options = geoTiffCreationOptions("LZW", 90);
        options.emplace_back("NUM_THREADS", threads);
        GdalDataset dataset = createImage(ImageType::Tiff, name, kWidth, kHeight, 3, options);
        ASSERT_TRUE(dataset);
        // The mask band is created before any rows are written, so each batch writes pixels and
        // mask together.
        GDALRasterBandH maskBand = createDatasetMask(dataset.get());
        ASSERT_NE(maskBand, nullptr);
        for (int y = 0; y < kHeight; y += 64) {
            ASSERT_TRUE(writeRgbRows(dataset.get(), y, kWidth, 64,
                                     pixels.data() + static_cast<std::size_t>(y) * kWidth * 3));
            ASSERT_TRUE(writeMaskRows(maskBand, y, kWidth, 64, mask.data()));
        }
        ASSERT_TRUE(closeImage(dataset));

        GdalDataset back = openImage(name);
        ASSERT_TRUE(back);
        std::vector<std::uint8_t> read(pixels.size());
        int bands[3] = {1, 2, 3};
        // The arguments give a pixel spacing of 3, a line spacing of 700·3 and a band spacing of
        // 1, which matches the interleaved layout of pixels, so the buffers compare byte for byte.
        ASSERT_EQ(GDALDatasetRasterIO(back.get(), GF_Read, 0, 0, kWidth, kHeight, read.data(), kWidth,
                                      kHeight, GDT_Byte, 3, bands, 3, kWidth * 3, 1),
                  CE_None);
        EXPECT_TRUE(read == pixels) << "pixels differ from those written";
        std::vector<std::uint8_t> readMask(static_cast<std::size_t>(kWidth) * kHeight);
        GDALRasterBandH backMask = GDALGetMaskBand(GDALGetRasterBand(back.get(), 1));
        ASSERT_EQ(GDALRasterIO(backMask, GF_Read, 0, 0, kWidth, kHeight, readMask.data(), kWidth, kHeight,
                               GDT_Byte, 0, 0),
                  CE_None);
        // Row 200, column 10 lies in the masked-off first 256 columns, while column 300 does not.
        EXPECT_EQ(readMask[static_cast<std::size_t>(kWidth) * 200 + 10], 0);
        EXPECT_EQ(readMask[static_cast<std::size_t>(kWidth) * 200 + 300], 255);
    }
}

TEST(GdalWriter, FailuresAreNullHandlesNotExceptions) {
    // Within the quiet scope, both failures come back as empty handles, and the error text stays
    // readable from lastGdalError.
    const GdalQuietScope quiet;
    EXPECT_FALSE(openImage("/nonexistent/folder/none.tif"));
    EXPECT_FALSE(createImage(ImageType::Tiff, "/nonexistent/folder/new.tif", 8, 8, 3, {}));
    EXPECT_FALSE(lastGdalError().empty());
}

// Red is x·8, green is y·8 and blue is 77. With 4 channels, the left half gets alpha 0 and the
// right half 255.
PixelImage gradient(int width, int height, int channels) {
    PixelImage image{width, height, channels, {}};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            image.pixels.insert(image.pixels.end(),
                                {static_cast<std::uint8_t>(x * 8), static_cast<std::uint8_t>(y * 8), 77});
            if (channels == 4) {
                image.pixels.push_back(static_cast<std::uint8_t>(x < width / 2 ? 0 : 255));
            }
        }
    }
    return image;
}

TEST(TileDecoder, DecodesPngAndJpegIntoRgb) {
    TileDecoder decoder;
    const PixelImage rgba = gradient(16, 16, 4);
    PixelImage out;
    ASSERT_TRUE(decoder.decode(encodePng(rgba), 3, out));
    ASSERT_EQ(out.pixels.size(), 16u * 16u * 3u);
    // Transparency is dropped, the colour under it kept.
    EXPECT_EQ(out.pixels[3 * 17 + 0], 8);
    EXPECT_EQ(out.pixels[3 * 17 + 1], 8);
    EXPECT_EQ(out.pixels[3 * 17 + 2], 77);
    // Decoding the same PNG to 4 channels keeps the alpha: pixel 1 is in the left half and pixel
    // 15 in the right half.
    ASSERT_TRUE(decoder.decode(encodePng(rgba), 4, out));
    EXPECT_EQ(out.pixels[4 * 1 + 3], 0);
    EXPECT_EQ(out.pixels[4 * 15 + 3], 255);

    // Into a strip: the JPEG lands at its column with the strip's pitch.
    std::vector<std::uint8_t> strip(48 * 16 * 3, 1);
    // The view starts at column 16 of a 48-wide strip filled with 1, using the strip's row pitch.
    const PixelView view{strip.data() + 16 * 3, 16, 16, 48 * 3};
    ASSERT_TRUE(decoder.decodeRgbInto(encodeJpeg(gradient(16, 16, 3), 100), view));
    // Bytes before the view and the pixel at column 32, just past it, keep their fill value.
    EXPECT_EQ(strip[0], 1);
    // Tile pixel (4, 5) lands at strip (20, 5) with red 4·8 and green 5·8, give or take 4 for JPEG
    // loss.
    EXPECT_NEAR(strip[(5 * 48 + 16 + 4) * 3 + 0], 32, 4);
    EXPECT_NEAR(strip[(5 * 48 + 16 + 4) * 3 + 1], 40, 4);
    EXPECT_EQ(strip[(5 * 48 + 32) * 3], 1);

    // A buffer that starts with the JPEG start marker but then ends, and two arbitrary bytes, both
    // fail to decode.
    EXPECT_FALSE(decoder.decode(std::vector<std::uint8_t>{0xFF, 0xD8, 1, 2, 3}, 3, out));
    EXPECT_FALSE(decoder.decode(std::vector<std::uint8_t>{'x', 'y'}, 3, out));
}

TEST(TileDecoder, ScalesImagesOfAnotherSize) {
    TileDecoder decoder;
    const PixelImage small = gradient(8, 8, 3);
    std::vector<std::uint8_t> target(16 * 16 * 3);
    // An 8×8 source into a 16×16 view is scaled up to fill it.
    ASSERT_TRUE(decoder.decodeRgbInto(encodePng(small), {target.data(), 16, 16, 16 * 3}));
    EXPECT_EQ(target[(15 * 16 + 15) * 3], 7 * 8);  // bottom-right comes from source (7, 7)
    EXPECT_EQ(target[(15 * 16 + 15) * 3 + 1], 7 * 8);
}

TEST(TileDecoder, PaletteImagesThroughGdalComeOutInColour) {
    QTemporaryDir dir;
    const QString gif = dir.path() + "/palette.gif";
    {
        gdalAllRegister();
        // A one-band MEM dataset holds palette indices in memory; its colour table maps index 0 to
        // red and 1 to blue.
        GDALDriverH mem = GDALGetDriverByName("MEM");
        ASSERT_NE(mem, nullptr);
        GdalDataset source(GDALCreate(mem, "", 4, 4, 1, GDT_Byte, nullptr));
        GDALColorTableH table = GDALCreateColorTable(GPI_RGB);
        const GDALColorEntry red{200, 10, 20, 255};
        const GDALColorEntry blue{5, 6, 250, 255};
        GDALSetColorEntry(table, 0, &red);
        GDALSetColorEntry(table, 1, &blue);
        GDALRasterBandH band = GDALGetRasterBand(source.get(), 1);
        GDALSetRasterColorTable(band, table);
        GDALDestroyColorTable(table);
        std::array<std::uint8_t, 16> index{};
        // Index 5 is row 1, column 1; every other pixel uses index 0.
        index[5] = 1;
        ASSERT_EQ(GDALRasterIO(band, GF_Write, 0, 0, 4, 4, index.data(), 4, 4, GDT_Byte, 0, 0), CE_None);
        // The inner block ends both handles before the GIF is read back from disk.
        GdalDataset copy = createCopy(ImageType::Gif, gif, source.get(), {}, {});
        ASSERT_TRUE(copy);
    }
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(readFileBytes(gif.toStdString(), bytes));
    TileDecoder decoder;
    PixelImage out;
    ASSERT_TRUE(decoder.decode(bytes, 3, out));
    // Pixel 0 shows the colour of index 0, and bytes 15 to 17 are pixel 5 showing the colour of
    // index 1.
    EXPECT_EQ(std::vector<std::uint8_t>(out.pixels.begin(), out.pixels.begin() + 3),
              (std::vector<std::uint8_t>{200, 10, 20}));
    EXPECT_EQ(std::vector<std::uint8_t>(out.pixels.begin() + 15, out.pixels.begin() + 18),
              (std::vector<std::uint8_t>{5, 6, 250}));
}

TEST(TileDecoder, OverlayBlendsWithItsAlpha) {
    std::vector<std::uint8_t> target(2 * 1 * 3, 0);
    target[2] = 255;  // blue
    target[5] = 255;
    // The first overlay pixel is opaque red and the second is red with alpha 0, so only the first
    // target pixel changes from blue.
    PixelImage overlay{2, 1, 4, {255, 0, 0, 255, 255, 0, 0, 0}};
    blendOverRgb(overlay, {target.data(), 2, 1, 6});
    EXPECT_EQ(target, (std::vector<std::uint8_t>{255, 0, 0, 0, 0, 255}));
}

}  // namespace
}  // namespace korvane
