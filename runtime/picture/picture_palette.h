// A palette for pictures of few colours. A screen capture of text often holds
// no more than 256 distinct colours; written as palette indexes of 1, 2, 4 or
// 8 bits it is a fraction of its 24-bit size, which makes it much quicker to
// compress, and it loses nothing.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "runtime/picture/picture.h"

class PicturePalette {
public:
  // The palette of an opaque picture with at most 256 colours; none for an
  // empty picture, more colours, or any pixel that is not fully opaque.
  static std::optional<PicturePalette> of(const PictureImage &image);

  // The colours (0xAARRGGBB) in order of first appearance.
  const std::vector<std::uint32_t> &colours() const { return colours_; }
  // Bits per index: 1, 2, 4 or 8, the fewest that hold every colour.
  int bits() const { return bits_; }
  // Bytes per packed row of `width` indexes.
  std::size_t row_bytes(int width) const { return (std::size_t(width) * bits_ + 7) / 8; }
  // Packs `rows` rows from `first_row` into `out` (row_bytes each), leftmost
  // pixel in the highest bits of its byte, unused low bits zero.
  void pack_rows(const PictureImage &image, int first_row, int rows, std::uint8_t *out) const;

private:
  static constexpr std::size_t kSlots = 1024; // a power of two, over 4x the colours
  int index_of(std::uint32_t colour) const;
  bool add(std::uint32_t colour);

  std::vector<std::uint32_t> colours_;
  int bits_ = 8;
  // Open addressing: colour and its index; an opaque colour is never 0.
  std::array<std::uint32_t, kSlots> keys_{};
  std::array<std::uint8_t, kSlots> indexes_{};
};
