#include "download/image_check.h"

namespace korvane {
namespace {

// Length 0, "IEND", CRC of "IEND".
constexpr std::string_view kPngEnd{"\0\0\0\0IEND\xAE\x42\x60\x82", 12};
constexpr std::string_view kJpegEnd{"\xFF\xD9", 2};
constexpr std::size_t kSmallestJpeg = 4;  // FF D8 FF D9

}  // namespace

bool hasJpegEnd(std::string_view bytes) {
    const std::size_t lastData = bytes.find_last_not_of('\0');
    if (lastData == std::string_view::npos) {
        return false;
    }
    const std::string_view data = bytes.substr(0, lastData + 1);
    return data.size() >= kSmallestJpeg && data.ends_with(kJpegEnd);
}

bool hasPngEnd(std::string_view bytes) {
    // The signature (8 bytes) and IHDR come first, so the end chunk cannot overlap them.
    return bytes.size() >= 8 + kPngEnd.size() && bytes.ends_with(kPngEnd);
}

ImageType detectCompleteImageType(std::string_view bytes) {
    const ImageType type = detectImageType(bytes);
    switch (type) {
        case ImageType::Jpg:
            return hasJpegEnd(bytes) ? type : ImageType::Error;
        case ImageType::Png:
            return hasPngEnd(bytes) ? type : ImageType::Error;
        default:
            return type;
    }
}

}  // namespace korvane
