/*
 * Maps each ImageType to its GDAL driver name, file extension and world-file extension through one
 * table indexed by the enum's ordinal, and recognises a type from an image's first two bytes. The
 * three name lookups share info(), which sends any ordinal past the table to the Error row.
 */
#include "core/image_type.h"

#include <array>

namespace korvane {
namespace {

struct ImageTypeInfo {
    std::string_view driver;
    std::string_view extension;
    std::string_view worldFile;
};

// Rows follow ImageType's ordinal order. GeoJpg repeats the JPEG row, so its driver is JPEG and
// its extensions are .jpg and .jgw.
constexpr std::array<ImageTypeInfo, kImageTypeCount> kImageTypes{{
    {"BMP", ".bmp", ".bpw"},
    {"JPEG", ".jpg", ".jgw"},
    {"PNG", ".png", ".pgw"},
    {"GTiff", ".tif", ".tfw"},
    {"JPEG", ".jpg", ".jgw"},
    {"GIF", ".gif", ".gfw"},
    {".err", ".err", ".err"},
}};

// Clamps rather than throws: an ordinal of 7 or more is a value cast from outside the enum, and it
// reads the last row, giving ".err" for all three names.
const ImageTypeInfo& info(ImageType type) {
    auto index = static_cast<std::size_t>(type);
    return kImageTypes[index < kImageTypes.size() ? index : kImageTypes.size() - 1];
}

}  // namespace

std::string_view imageDriverName(ImageType type) {
    return info(type).driver;
}
std::string_view imageExtension(ImageType type) {
    return info(type).extension;
}
std::string_view worldFileExtension(ImageType type) {
    return info(type).worldFile;
}

ImageType detectImageType(std::span<const std::uint8_t> bytes) {
    // Checked before indexing, so an empty or one-byte buffer is never read past its end.
    if (bytes.size() < 2) {
        return ImageType::Error;
    }
    const std::uint8_t b0 = bytes[0];
    const std::uint8_t b1 = bytes[1];
    if (b0 == 0x47 && b1 == 0x49)
        return ImageType::Gif;
    if (b0 == 0x49 && b1 == 0x49)
        return ImageType::Tiff;
    if (b0 == 0x42 && b1 == 0x4D)
        return ImageType::Bmp;
    if (b0 == 0x89 && b1 == 0x50)
        return ImageType::Png;
    if (b0 == 0xFF && b1 == 0xD8)
        return ImageType::Jpg;
    return ImageType::Error;
}

// Reinterprets the chars as unsigned bytes, so 0x89 and 0xFF compare as those values rather than
// as negative char values.
ImageType detectImageType(std::string_view bytes) {
    return detectImageType(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

}  // namespace korvane
