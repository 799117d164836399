#include "capture/bmp_layout.h"

#include <algorithm>
#include <cstdlib>

namespace {

void put16(Bytes &out, std::size_t offset, std::uint32_t value) {
  out[offset] = static_cast<std::uint8_t>(value);
  out[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

void put32(Bytes &out, std::size_t offset, std::uint32_t value) {
  put16(out, offset, value & 0xFFFF);
  put16(out, offset + 2, value >> 16);
}

} // namespace

std::int64_t dib_stride(std::int32_t width, int bit_count) {
  return (std::int64_t(width) * bit_count + 31) / 32 * 4;
}

DibHeader dib_header_for_file(DibHeader reported) {
  DibHeader header = reported;
  header.compression = 0;
  // No bitmap at all (every field zero): the header-only file stays as it is.
  if (header.width <= 0 || header.height == 0 || header.bit_count == 0)
    return header;
  if (header.bit_count <= 8) {
    header.bit_count = 32;
    header.colours_used = 0;
    header.colours_important = 0;
    header.image_size = 0;
  }
  if (header.image_size == 0) {
    std::int64_t size = dib_stride(header.width, header.bit_count) * std::llabs(header.height);
    header.image_size = static_cast<std::uint32_t>(std::min<std::int64_t>(size, 0xFFFFFFFF));
  }
  return header;
}

Bytes bmp_file_bytes(const DibHeader &header, const Bytes &pixels) {
  std::size_t image_size = header.image_size;
  Bytes out(kBmpPixelOffset + image_size, 0);
  out[0] = 'B';
  out[1] = 'M';
  put32(out, 2, static_cast<std::uint32_t>(kBmpPixelOffset + image_size));
  put32(out, 10, kBmpPixelOffset);
  put32(out, 14, kBmpInfoSize);
  put32(out, 18, static_cast<std::uint32_t>(header.width));
  put32(out, 22, static_cast<std::uint32_t>(header.height));
  put16(out, 26, header.planes);
  put16(out, 28, header.bit_count);
  put32(out, 30, header.compression);
  put32(out, 34, header.image_size);
  put32(out, 38, static_cast<std::uint32_t>(header.x_pixels_per_metre));
  put32(out, 42, static_cast<std::uint32_t>(header.y_pixels_per_metre));
  put32(out, 46, header.colours_used);
  put32(out, 50, header.colours_important);
  // Offset 54: the one colour entry, left zero.
  std::copy_n(pixels.begin(), std::min(pixels.size(), image_size), out.begin() + kBmpPixelOffset);
  return out;
}
