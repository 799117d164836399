// Shared by the BMP, cursor and PCX decoders: bounds-checked little-endian
// reads and the device-independent bitmap decoder that BMP files and the
// images inside cursor files both carry. The OCR server reads BMP files with
// the same decoder, so the two read the same files alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>

#include "runtime/picture/picture_image.h"

using ByteSpan = std::span<const std::uint8_t>;

inline std::optional<std::uint32_t> read_u16(ByteSpan bytes, std::size_t offset) {
  if (offset > bytes.size() || bytes.size() - offset < 2)
    return std::nullopt;
  return std::uint32_t(bytes[offset]) | std::uint32_t(bytes[offset + 1]) << 8;
}

inline std::optional<std::uint32_t> read_u32(ByteSpan bytes, std::size_t offset) {
  if (offset > bytes.size() || bytes.size() - offset < 4)
    return std::nullopt;
  return std::uint32_t(bytes[offset]) | std::uint32_t(bytes[offset + 1]) << 8 |
         std::uint32_t(bytes[offset + 2]) << 16 | std::uint32_t(bytes[offset + 3]) << 24;
}

inline std::uint32_t make_pixel(std::uint32_t red, std::uint32_t green, std::uint32_t blue,
                                std::uint32_t alpha = 255) {
  return alpha << 24 | red << 16 | green << 8 | blue;
}

struct DibSource {
  ByteSpan dib; // from the info header to the end of what is available
  // Where the pixel rows start within `dib`; when absent they follow the
  // header, the colour masks and the colour table.
  std::optional<std::size_t> pixel_offset;
  // An image of an icon or cursor file: the height counts the colour rows and
  // the transparency mask rows together, and 32-bit pixels carry alpha.
  bool icon_image = false;
};

// Uncompressed bitmaps of 1, 4, 8, 16, 24 and 32 bits per pixel (bit-field
// masks included), run-length encoded ones of 4 and 8 bits, with the OS/2
// core header or any info header of 40 bytes or more. Empty for anything it
// cannot read in full.
PictureImage decode_dib(const DibSource &source);

// The bitmap of a BMP file: what follows its 14-byte file header, with the
// pixel offset that header gives. Nothing when the bytes are no BMP.
std::optional<DibSource> bmp_file_dib(ByteSpan file);

// The same pixels as decode_dib, handed over a row at a time from the top so
// that a caller who keeps them in another form never holds them all: `size`
// is told the bitmap's size once, then `row` gets each row (0xAARRGGBB;
// alpha as stored, which decode_dib settles afterwards). False, and nothing
// told, for a bitmap decode_dib refuses.
struct DibRowTarget {
  std::function<void(int width, int height)> size;
  std::function<void(int y, const std::uint32_t *pixels)> row;
};
bool decode_dib_rows(const DibSource &source, const DibRowTarget &target);

// The first image of an icon (type 1) or cursor (type 2) file.
struct IconDirectoryEntry {
  ByteSpan image;
  int hotspot_x = 0;
  int hotspot_y = 0;
};
std::optional<IconDirectoryEntry> first_icon_entry(ByteSpan file, int type);
