// An 8-bit grey picture as BMP file bytes, for tests that send a picture
// they made (turned, cut) rather than a fixture.
#pragma once

#include <cstdint>
#include <vector>

#include "service/picture/grey_image.h"

namespace ocr_service::testing {

inline std::vector<std::uint8_t> grey_bmp(const GreyImage &image) {
  const std::uint32_t row = (static_cast<std::uint32_t>(image.width) + 3) & ~3u;
  const std::uint32_t offset = 14 + 40 + 256 * 4;
  const std::uint32_t size = offset + row * image.height;
  std::vector<std::uint8_t> bytes;
  auto put = [&bytes](std::uint32_t value, int count) {
    for (int i = 0; i < count; ++i)
      bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
  };
  bytes = {'B', 'M'};
  put(size, 4), put(0, 4), put(offset, 4);
  put(40, 4), put(image.width, 4), put(image.height, 4), put(1, 2), put(8, 2);
  put(0, 4), put(row * image.height, 4), put(2835, 4), put(2835, 4), put(256, 4), put(0, 4);
  for (std::uint32_t grey = 0; grey < 256; ++grey)
    put(grey | grey << 8 | grey << 16, 4);
  for (int y = image.height - 1; y >= 0; --y) {
    for (int x = 0; x < image.width; ++x)
      bytes.push_back(image.at(x, y));
    bytes.resize(bytes.size() + (row - image.width), 0);
  }
  return bytes;
}

} // namespace ocr_service::testing
