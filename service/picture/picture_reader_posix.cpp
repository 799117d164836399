#include "service/picture/picture_reader.h"

#include <leptonica/allheaders.h>

namespace ocr_service {

Pix *read_picture(const std::vector<std::uint8_t> &bytes) {
  return pixReadMem(bytes.data(), bytes.size());
}

} // namespace ocr_service
