#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace korvane {

// Image type of a tile or an exported image. Stored by ordinal: keep the order.
enum class ImageType : std::uint8_t { Bmp, Jpg, Png, Tiff, GeoJpg, Gif, Error };

constexpr int kImageTypeCount = 7;

// GDAL short driver name ("BMP", "JPEG", "PNG", "GTiff", "JPEG", "GIF", ".err").
std::string_view imageDriverName(ImageType type);
// File extension with its dot (".jpg").
std::string_view imageExtension(ImageType type);
// World-file extension with its dot (".jgw").
std::string_view worldFileExtension(ImageType type);

// Image type from the first two bytes: "GI" GIF, "II" TIFF, "BM" BMP, 0x89 0x50 PNG,
// 0xFF 0xD8 JPEG; anything else, and an empty buffer, is ImageType::Error.
// GeoJpg is never detected; it exists only as an export choice.
ImageType detectImageType(std::span<const std::uint8_t> bytes);
ImageType detectImageType(std::string_view bytes);

}  // namespace korvane
