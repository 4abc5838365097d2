/*
 * Tests the ImageType lookup tables and the signature sniffing that classifies downloaded bytes.
 * The table test pins the three strings each type maps to, including the placeholder for Error.
 * The detection test feeds real file headers alongside text replies and input too short to hold a
 * signature.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/image_type.h"

namespace korvane {
namespace {

TEST(ImageType, TablesGiveDriverExtensionAndWorldFile) {
    struct Row {
        ImageType type;
        const char* driver;
        const char* extension;
        const char* worldFile;
    };
    // GeoJpg shares Jpg's driver and both extensions, and Error maps to ".err" in all three
    // columns, so no lookup returns an empty string for it.
    const Row rows[] = {
        {ImageType::Bmp, "BMP", ".bmp", ".bpw"},     {ImageType::Jpg, "JPEG", ".jpg", ".jgw"},
        {ImageType::Png, "PNG", ".png", ".pgw"},     {ImageType::Tiff, "GTiff", ".tif", ".tfw"},
        {ImageType::GeoJpg, "JPEG", ".jpg", ".jgw"}, {ImageType::Gif, "GIF", ".gif", ".gfw"},
        {ImageType::Error, ".err", ".err", ".err"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.extension);
        EXPECT_EQ(imageDriverName(row.type), row.driver);
        EXPECT_EQ(imageExtension(row.type), row.extension);
        EXPECT_EQ(worldFileExtension(row.type), row.worldFile);
    }
}

TEST(ImageType, DetectsOnlyTheTwoByteSignatures) {
    struct Row {
        std::string bytes;
        ImageType expected;
    };
    // Big-endian "MM" TIFF is rejected while little-endian "II" passes. HTML error pages, JSON
    // bodies, the empty string and a lone "G" all give Error rather than a guessed type.
    const Row rows[] = {
        {"GIF89a", ImageType::Gif},
        {std::string("\xFF\xD8\xFF\xE0", 4), ImageType::Jpg},
        {std::string("\x89PNG\r\n\x1a\n", 8), ImageType::Png},
        {"BM\x36\x00", ImageType::Bmp},
        {"II*\x00", ImageType::Tiff},
        {"MM\x00*", ImageType::Error},  // big-endian TIFF does not count
        {"<html><body>404</body></html>", ImageType::Error},
        {"{\"error\":\"no key\"}", ImageType::Error},
        {"", ImageType::Error},
        {"G", ImageType::Error},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.bytes);
        EXPECT_EQ(detectImageType(std::string_view(row.bytes)), row.expected);
    }
}

}  // namespace
}  // namespace korvane
