// The server's own BMP reader, on whatever a recognition request carries. A
// decoded picture has the size its header gives and a pixel for every place.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "service/picture/bmp_decoder.h"

namespace {

void check(bool condition) {
  if (!condition)
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  using namespace ocr_service;
  std::vector<std::uint8_t> bytes(data, data + size);
  auto header = read_bmp_header(bytes);
  auto image = decode_bmp(bytes);
  if (!image)
    return 0;
  check(header.has_value());
  check(image->width == header->width && image->height == header->height);
  check(image->width > 0 && image->height > 0);
  check(image->pixels.size() ==
        static_cast<std::size_t>(image->width) * static_cast<std::size_t>(image->height));
  return 0;
}
