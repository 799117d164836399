/*
 * Builds test pictures as top-down 0xRRGGBB pixels and turns them into the 32-bit,
 * bottom-row-first BMP bytes the program's captures have. It can also read pixels back from image
 * files or PNG bytes. Synthetic pictures come from fixed-seed noise or a position-based gradient.
 * Pictures from files go through Leptonica, are converted to 32 bits a pixel and are unpacked by
 * pixels_of; PixDeleter frees each Pix when its pointer goes out of scope.
 */
#include "tests/e2e/capture_pictures.h"

#include <leptonica/allheaders.h>

#include <memory>
#include <random>

namespace {

struct PixDeleter {
  void operator()(Pix *pix) const { pixDestroy(&pix); }
};
using PixPointer = std::unique_ptr<Pix, PixDeleter>;

// Any picture the library reads as 0xRRGGBB pixels.
CapturePixels pixels_of(Pix *read) {
  // A null input or a failed conversion returns this empty picture, with width and height 0.
  CapturePixels out;
  PixPointer rgb(read ? pixConvertTo32(read) : nullptr);
  if (!rgb)
    return out;
  out.width = int(pixGetWidth(rgb.get()));
  out.height = int(pixGetHeight(rgb.get()));
  out.pixels.resize(std::size_t(out.width) * out.height);
  l_uint32 *data = pixGetData(rgb.get());
  // Rows are indexed by words per line, which Leptonica may pad beyond the width.
  int words = pixGetWpl(rgb.get());
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x) {
      l_int32 red = 0, green = 0, blue = 0;
      extractRGBValues(data[std::size_t(y) * words + x], &red, &green, &blue);
      out.pixels[std::size_t(y) * out.width + x] =
          std::uint32_t(red) << 16 | std::uint32_t(green) << 8 | std::uint32_t(blue);
    }
  return out;
}

} // namespace

std::string capture_bmp(const CapturePixels &picture) {
  // A 7 x 3 picture gives 84 bytes of pixels and a 142-byte file.
  std::uint32_t image_size = std::uint32_t(picture.width) * picture.height * 4;
  std::string file(58 + image_size, '\0');
  // Writes `value` little-endian, so a pixel 0xRRGGBB is stored as blue, green, red, then a zero
  // byte.
  auto put = [&file](std::size_t at, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
      file[at + i] = char(value >> (8 * i));
  };
  file[0] = 'B';
  file[1] = 'M';
  put(2, 58 + image_size, 4);
  put(10, 58, 4);
  put(14, 44, 4);
  put(18, std::uint32_t(picture.width), 4);
  put(22, std::uint32_t(picture.height), 4);
  put(26, 1, 2);
  put(28, 32, 2);
  put(34, image_size, 4);
  std::size_t at = 58;
  // Rows are walked from the last one because a positive height in the header means the file
  // stores the bottom row first.
  for (int y = picture.height - 1; y >= 0; --y)
    for (int x = 0; x < picture.width; ++x, at += 4)
      put(at, picture.pixels[std::size_t(y) * picture.width + x], 4);
  return file;
}

CapturePixels noisy_capture(int width, int height) {
  CapturePixels out{width, height, std::vector<std::uint32_t>(std::size_t(width) * height)};
  // With a fixed seed every run gives the same picture; on average one pixel in nine takes the
  // first colour.
  std::mt19937 random(7);
  for (auto &pixel : out.pixels)
    pixel = random() % 9 == 0 ? 0x1E1E1E : 0xF0F0F0;
  return out;
}

CapturePixels colourful_capture(int width, int height) {
  CapturePixels out{width, height, std::vector<std::uint32_t>(std::size_t(width) * height)};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      out.pixels[std::size_t(y) * width + x] =
          std::uint32_t(x & 0xFF) << 16 | std::uint32_t(y & 0xFF) << 8 | ((x + y) / 32 & 0xFF);
  return out;
}

CapturePixels picture_on_screen(const std::string &image_file, int width, int height, int left,
                                int top) {
  CapturePixels out{width, height,
                    std::vector<std::uint32_t>(std::size_t(width) * height, 0xF3F3F3)};
  PixPointer read(pixRead(image_file.c_str()));
  CapturePixels picture = pixels_of(read.get());
  // Parts past the right or bottom edge are cut off, and an unreadable file leaves only the
  // background.
  for (int y = 0; y < picture.height && top + y < height; ++y)
    for (int x = 0; x < picture.width && left + x < width; ++x)
      out.pixels[std::size_t(top + y) * width + left + x] =
          picture.pixels[std::size_t(y) * picture.width + x];
  return out;
}

CapturePixels png_pixels(const std::string &png) {
  // Bytes that don't start with the eight-byte PNG signature give an empty picture without calling
  // the reader.
  if (png.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0)
    return {};
  PixPointer read(pixReadMem(reinterpret_cast<const l_uint8 *>(png.data()), png.size()));
  return pixels_of(read.get());
}
