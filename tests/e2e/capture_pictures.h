// Pictures in the layout the program's captures have: 32-bit BMP files with a
// header-size field of 44 and the rows from offset 58, bottom row first.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Pixels 0xRRGGBB, top row first.
struct CapturePixels {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
};

std::string capture_bmp(const CapturePixels &picture);

// Screen-like content with few colours: a flat background with text-like
// noise (the speed benchmark's picture).
CapturePixels noisy_capture(int width, int height);
// Thousands of colours, as a photo or a gradient on the screen has them.
CapturePixels colourful_capture(int width, int height);
// The picture file `image_file` (any format the image library reads) on a
// light background of this size, at `left`, `top`.
CapturePixels picture_on_screen(const std::string &image_file, int width, int height, int left,
                                int top);

// The pixels a PNG file holds (0xRRGGBB, top row first); empty when it is
// not a PNG the image library reads.
CapturePixels png_pixels(const std::string &png);
