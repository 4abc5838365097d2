#pragma once

// Decoding of tile images straight into 8-bit pixel buffers: JPEG with TurboJPEG, PNG with
// libspng, anything else (GIF, BMP, TIFF) through GDAL. Greyscale and palette images come
// out as colour; transparency is dropped for RGB output.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace korvane {

// A window into an interleaved 8-bit pixel buffer (3 channels RGB or 4 RGBA).
struct PixelView {
    std::uint8_t* data = nullptr;
    int width = 0;
    int height = 0;
    std::ptrdiff_t pitch = 0;  // bytes from one row to the next
};

// An owned interleaved 8-bit image.
struct PixelImage {
    int width = 0;
    int height = 0;
    int channels = 0;
    std::vector<std::uint8_t> pixels;
};

// Reads a whole regular file; false when there is none at that path (nothing, a folder, a
// socket...) or it cannot be read.
bool readFileBytes(const std::string& fileName, std::vector<std::uint8_t>& bytes);

// One decoder per thread (it keeps its TurboJPEG handle and buffers between tiles).
class TileDecoder {
public:
    TileDecoder();
    ~TileDecoder();
    TileDecoder(const TileDecoder&) = delete;
    TileDecoder& operator=(const TileDecoder&) = delete;

    // Decodes an encoded image into `channels` (3 or 4) channels. False when the bytes are
    // not a decodable image or it is empty.
    bool decode(std::span<const std::uint8_t> bytes, int channels, PixelImage& image);

    // Decodes into RGB at `target`; an image of another size is scaled to the target's size
    // (nearest pixel). JPEG images of the target's size are decoded in place.
    bool decodeRgbInto(std::span<const std::uint8_t> bytes, const PixelView& target);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// Copies `source` (3 or 4 channels) into the RGB target, scaled to its size (nearest pixel).
void copyScaledRgb(const PixelImage& source, const PixelView& target);
// Draws `overlay` (RGBA, scaled to the target's size) over the RGB target with its alpha.
void blendOverRgb(const PixelImage& overlay, const PixelView& target);

// Encoders of tiles: JPEG (RGB, quality 1..100) and PNG (3 or 4 channels). Empty on failure.
std::vector<std::uint8_t> encodeJpeg(const PixelImage& image, int quality);
std::vector<std::uint8_t> encodePng(const PixelImage& image);

}  // namespace korvane
