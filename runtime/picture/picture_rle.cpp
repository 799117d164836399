#include "runtime/picture/picture_rle.h"

#include <cstddef>

namespace {

// Where the next pixel goes; rows count from the bottom, as stored.
struct Pen {
  std::size_t width;
  std::size_t height;
  std::size_t x = 0;
  std::size_t y = 0;

  bool inside() const { return y < height; }
};

void put(std::vector<std::uint8_t> &indexes, Pen &pen, std::uint8_t index) {
  if (pen.x < pen.width && pen.inside())
    indexes[pen.y * pen.width + pen.x] = index;
  ++pen.x;
}

// The index of pixel `i` of a run: a byte each at 8 bits, high nibble first
// at 4 bits.
std::uint8_t nibble_or_byte(std::uint8_t value, std::size_t i, int bits) {
  if (bits == 8)
    return value;
  return i % 2 == 0 ? value >> 4 : value & 0x0F;
}

} // namespace

std::vector<std::uint8_t> decode_run_lengths(std::span<const std::uint8_t> runs, int width,
                                             int height, int bits) {
  if (width <= 0 || height <= 0 || (bits != 4 && bits != 8))
    return {};
  Pen pen{std::size_t(width), std::size_t(height)};
  std::vector<std::uint8_t> indexes(pen.width * pen.height, 0);
  std::size_t at = 0;
  while (at + 2 <= runs.size() && pen.inside()) {
    std::uint8_t count = runs[at], value = runs[at + 1];
    at += 2;
    if (count > 0) { // a run of `count` pixels
      for (std::size_t i = 0; i < count; ++i)
        put(indexes, pen, nibble_or_byte(value, i, bits));
    } else if (value == 0) { // end of the row
      pen.x = 0;
      ++pen.y;
    } else if (value == 1) { // end of the bitmap
      break;
    } else if (value == 2) { // move right and up
      if (at + 2 > runs.size())
        break;
      pen.x += runs[at];
      pen.y += runs[at + 1];
      at += 2;
    } else { // `value` pixels as they are, padded to a 16-bit boundary
      std::size_t bytes = bits == 8 ? value : (std::size_t(value) + 1) / 2;
      for (std::size_t i = 0; i < value && at + i * bits / 8 < runs.size(); ++i)
        put(indexes, pen, nibble_or_byte(runs[at + i * bits / 8], i, bits));
      at += (bytes + 1) / 2 * 2;
    }
  }
  return indexes;
}
