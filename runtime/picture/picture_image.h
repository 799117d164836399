// Decoded pixels, as the program's picture box and the OCR server's bitmap
// reading both take them. Nothing here knows the program's text type, so the
// server can share the bitmap decoder built on it.
#pragma once

#include <cstdint>
#include <vector>

// Top-down rows of pixels, each 0xAARRGGBB (in memory: blue, green, red,
// alpha, as the platform's 32-bit bitmaps lay them out). Alpha 255 is opaque.
struct PictureImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;

  bool empty() const { return width <= 0 || height <= 0; }
};

// The decoders refuse images larger than this (side or pixel count), so a
// header cannot make them allocate without bound.
inline constexpr int kPictureMaxSide = 32768;
inline constexpr std::int64_t kPictureMaxPixels = std::int64_t(1) << 26;
inline bool picture_size_acceptable(std::int64_t width, std::int64_t height) {
  return width > 0 && height > 0 && width <= kPictureMaxSide && height <= kPictureMaxSide &&
         width * height <= kPictureMaxPixels;
}
