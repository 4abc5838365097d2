#pragma once

#include <string_view>

#include "core/image_type.h"

namespace korvane {

// Image type of a downloaded tile body: detectImageType(), except that a body whose
// signature says JPEG or PNG but that was cut short is ImageType::Error, so that it is
// fetched again instead of being stored. A JPEG must end with the end-of-image marker
// FF D9 (zero bytes after it are accepted: some servers pad their answers); a PNG must end
// with its IEND chunk. The other formats are taken by their signature alone.
ImageType detectCompleteImageType(std::string_view bytes);

// The two completeness tests on their own; both assume the signature was already checked.
bool hasJpegEnd(std::string_view bytes);
bool hasPngEnd(std::string_view bytes);

}  // namespace korvane
