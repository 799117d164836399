// Pictures to grey: BMP by the server's own reader, PNG and JPEG through
// picture_reader.h.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "service/picture/grey_image.h"
#include "service/picture/image_probe.h"

namespace ocr_service {

// Transparent parts of a PNG are laid on white. Nothing when the picture
// cannot be decoded, when a JPEG holds more scans than any encoder writes,
// or when the job's deadline passed while it was decoded (the caller tells
// that from a bad picture by the deadline).
std::optional<GreyImage> decode_image(const std::vector<std::uint8_t> &bytes, ImageFormat format);

// Keeps leptonica from writing its complaints about bad pictures to stderr.
void quiet_image_library();

} // namespace ocr_service
