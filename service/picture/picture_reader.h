// PNG and JPEG files to a leptonica picture, as leptonica's own readers give
// them: grey pictures 8 bits deep (1 bit for black and white), colour ones
// 32 bits, with a fourth sample when the picture has transparency. On
// Linux leptonica's codecs read PNG and libjpeg, called by the server so that
// a decode stops when the job's time is up, reads JPEG; on Windows the
// platform's imaging component reads both, and leptonica is built without
// codecs.
#pragma once

#include <cstdint>
#include <vector>

struct Pix;

namespace ocr_service {

// The picture, owned by the caller (pixDestroy), or nullptr.
Pix *read_picture(const std::vector<std::uint8_t> &bytes);

} // namespace ocr_service
