// PNG and JPEG files to a leptonica picture, as leptonica's own readers give
// them: grey pictures 8 bits deep (1 bit for black and white), colour ones
// 32 bits, with a fourth sample when the picture has transparency. On
// Linux leptonica's codecs read them; on Windows the platform's imaging
// component does, and leptonica is built without codecs.
#pragma once

#include <cstdint>
#include <vector>

struct Pix;

namespace ocr_service {

// The picture, owned by the caller (pixDestroy), or nullptr.
Pix *read_picture(const std::vector<std::uint8_t> &bytes);

} // namespace ocr_service
