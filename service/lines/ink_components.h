// The ink of a grey picture as a mask, and its eight-connected pieces: what
// the line finder cuts lines from and what the symbol shapes are told by.
#pragma once

#include <cstdint>
#include <vector>

#include "service/picture/grey_image.h"

namespace ocr_service {

struct Mask {
  int width = 0, height = 0;
  std::vector<std::uint8_t> ink;
  std::uint8_t &at(int x, int y) { return ink[static_cast<std::size_t>(y) * width + x]; }
  bool at(int x, int y) const { return ink[static_cast<std::size_t>(y) * width + x] != 0; }
};

struct Component {
  int left, top, right, bottom; // inclusive
  int area;
  int width() const { return right - left + 1; }
  int height() const { return bottom - top + 1; }
};

// Pixels darker than `threshold` are ink.
Mask ink_of(const GreyImage &image, int threshold);

// Eight-connected pieces of ink, in the order their first pixel is met
// (row by row).
std::vector<Component> components_of(const Mask &mask);

} // namespace ocr_service
