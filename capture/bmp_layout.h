// The BMP file that a capture is stored as (the picture file and the preview
// both take these bytes), built from what GetDIBits reports about a bitmap:
//
//   0   "BM"
//   2   file size: 14 + 44 + image size
//   6   two zero reserved words
//   10  pixel offset: 58
//   14  the 40-byte DIB header as the platform filled it in, but with its
//       size field 44: the header and the one zero colour entry after it
//   54  that colour entry, 0
//   58  the pixel rows, bottom row first, each dib_stride bytes
//
// The header-size field is 44 rather than 40 on purpose; readers take the
// pixel offset, which agrees with it. With no bitmap (an empty clipboard)
// every reported field is zero and the file is 58 bytes of header alone.
//
// The Windows half (bitmap_to_bmp_bytes) asks GetDIBits for the header with
// a 44-byte info buffer, passes it through dib_header_for_file, allocates
// image_size bytes, reads the rows with the returned header and hands both
// to bmp_file_bytes.
#pragma once

#include <cstdint>

#include "runtime/text/text.h"

inline constexpr int kBmpFileHeaderSize = 14;
inline constexpr int kBmpInfoSize = 44; // BITMAPINFOHEADER and one colour entry
inline constexpr int kBmpPixelOffset = kBmpFileHeaderSize + kBmpInfoSize;

// The BITMAPINFOHEADER fields after its size field, as GetDIBits fills them.
struct DibHeader {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::uint16_t planes = 0;
  std::uint16_t bit_count = 0;
  std::uint32_t compression = 0;
  std::uint32_t image_size = 0;
  std::int32_t x_pixels_per_metre = 0;
  std::int32_t y_pixels_per_metre = 0;
  std::uint32_t colours_used = 0;
  std::uint32_t colours_important = 0;
  bool operator==(const DibHeader &) const = default;
};

// Bytes of one pixel row of a DIB: rounded up to whole 32-bit words.
std::int64_t dib_stride(std::int32_t width, int bit_count);

// The header to read the pixel rows with, from the one the platform reported:
// compression 0 (plain rows). A bitmap with a colour table (8 bits or fewer
// per pixel), whose table would not fit the 44-byte buffer, is read as
// 32-bit pixels instead; an image size the platform left 0 is the rows'
// size. Nothing else changes, so a screen bitmap's header stays as reported.
DibHeader dib_header_for_file(DibHeader reported);

// The BMP file: file header, 44-byte info, then exactly header.image_size
// pixel bytes (pixels is cut or zero-padded to that length).
Bytes bmp_file_bytes(const DibHeader &header, const Bytes &pixels);
