// The picture probe reads whatever a recognition request carries, before any
// decoder sees it. It names a format only when the signature is there, and a
// size only within what the header's fields can hold.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "service/picture/image_probe.h"

namespace {

void check(bool condition) {
  if (!condition)
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  using namespace ocr_service;
  std::vector<std::uint8_t> bytes(data, data + size);
  ImageProbe probe = probe_image(bytes);
  switch (probe.format) {
  case ImageFormat::png:
    check(size >= 8 && data[0] == 0x89 && data[1] == 'P');
    break;
  case ImageFormat::jpeg:
    check(size >= 3 && data[0] == 0xFF && data[1] == 0xD8);
    check(!probe.has_size || (probe.width <= 0xFFFF && probe.height <= 0xFFFF));
    break;
  case ImageFormat::bmp:
    check(size >= 2 && data[0] == 'B' && data[1] == 'M');
    break;
  case ImageFormat::unknown:
    check(!probe.has_size);
    break;
  }
  if (probe.has_size)
    check(probe.width >= 0 && probe.height >= 0);
  return 0;
}
