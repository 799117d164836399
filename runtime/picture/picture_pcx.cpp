// PCX files: run-length encoded scan lines after a 128-byte header. Two kinds
// are shown: 8 bits per pixel with the 256-colour table at the end of the file
// (one plane, or three planes of red, green and blue), and monochrome.
#include <vector>

#include "runtime/picture/picture.h"
#include "runtime/picture/picture_dib.h"

namespace {

// The PCX header's fixed size; the run-length stream starts right after it.
constexpr std::size_t kHeaderSize = 128;
// The trailing colour table of 256 RGB triples, which a single 0x0C marker byte comes before.
constexpr std::size_t kPaletteSize = 768;

struct PcxLayout {
  int width = 0;
  int height = 0;
  int bits = 0;
  int planes = 0;
  // Bytes in one plane of a decoded line, which may include padding past the width.
  std::size_t bytes_per_line = 0;
};

// The 128-byte size check makes every read_u16 below present. The bounds are inclusive, so 0 to
// 639 gives a width of 640. A maximum below the minimum gives zero or less, which
// picture_size_acceptable rejects.
std::optional<PcxLayout> read_layout(ByteSpan file) {
  if (file.size() < kHeaderSize || file[0] != 0x0A || file[2] != 1)
    return std::nullopt;
  PcxLayout layout;
  std::int64_t width = std::int64_t(*read_u16(file, 8)) - *read_u16(file, 4) + 1;
  std::int64_t height = std::int64_t(*read_u16(file, 10)) - *read_u16(file, 6) + 1;
  layout.bits = file[3];
  layout.planes = file[65];
  layout.bytes_per_line = *read_u16(file, 66);
  bool known = (layout.bits == 8 && (layout.planes == 1 || layout.planes == 3)) ||
               (layout.bits == 1 && layout.planes == 1);
  if (!known || !picture_size_acceptable(width, height))
    return std::nullopt;
  layout.width = int(width);
  layout.height = int(height);
  // Each plane's line must hold the row's pixels; at 1 bit, a 10-pixel row needs 2 bytes.
  if (layout.bytes_per_line < (std::size_t(layout.width) * layout.bits + 7) / 8)
    return std::nullopt;
  return layout;
}

// Decodes the run-length stream into `size` bytes; runs may cross lines.
std::optional<std::vector<std::uint8_t>> unpack(ByteSpan data, std::size_t size) {
  // A run holds at most 63 bytes, so a short stream cannot fill a huge image.
  if (size / 63 > data.size())
    return std::nullopt;
  std::vector<std::uint8_t> out;
  out.reserve(size);
  std::size_t at = 0;
  while (out.size() < size) {
    if (at >= data.size())
      return std::nullopt;
    std::uint8_t byte = data[at++];
    std::size_t count = 1;
    // When both top bits are set the byte starts a run: its low six bits are the count (0 to 63)
    // and the next byte is the value. Any other byte is a single literal.
    if ((byte & 0xC0) == 0xC0) {
      if (at >= data.size())
        return std::nullopt;
      count = byte & 0x3F;
      byte = data[at++];
    }
    // The run is clipped so that one crossing the end of the image stops exactly at `size`.
    out.insert(out.end(), std::min(count, size - out.size()), byte);
  }
  return out;
}

std::optional<std::vector<std::uint32_t>> trailing_palette(ByteSpan file) {
  // The file must hold the header, the marker and the table. The marker sits just before the last
  // 768 bytes.
  if (file.size() < kHeaderSize + kPaletteSize + 1 || file[file.size() - kPaletteSize - 1] != 0x0C)
    return std::nullopt;
  const std::uint8_t *rgb = file.data() + file.size() - kPaletteSize;
  std::vector<std::uint32_t> palette(256);
  for (std::size_t i = 0; i < 256; ++i)
    palette[i] = make_pixel(rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]);
  return palette;
}

// At 1 bit a set bit is white and a clear bit is black. With one plane the byte indexes the
// palette. With three planes red, green and blue lie bytes_per_line apart within the line.
std::uint32_t line_pixel(const std::uint8_t *line, const PcxLayout &layout, int x,
                         const std::vector<std::uint32_t> &palette) {
  if (layout.bits == 1)
    return (line[x / 8] >> (7 - x % 8)) & 1 ? make_pixel(255, 255, 255) : make_pixel(0, 0, 0);
  if (layout.planes == 1)
    return palette[line[x]];
  std::size_t plane = layout.bytes_per_line;
  return make_pixel(line[x], line[plane + x], line[2 * plane + x]);
}

} // namespace

// Returns top-down opaque pixels, or an empty image for a file it cannot read in full.
PictureImage decode_pcx(ByteSpan file) {
  auto layout = read_layout(file);
  if (!layout)
    return {};
  std::vector<std::uint32_t> palette;
  ByteSpan data = file.subspan(kHeaderSize);
  if (layout->bits == 8 && layout->planes == 1) {
    auto table = trailing_palette(file);
    if (!table)
      return {};
    palette = std::move(*table);
    // The table and its marker are dropped from the run stream so they are not decoded as pixels.
    data = data.first(data.size() - kPaletteSize - 1);
  }
  // A decoded line holds each plane in turn, so three planes make it three times bytes_per_line.
  std::size_t line_size = layout->bytes_per_line * layout->planes;
  auto rows = unpack(data, line_size * layout->height);
  if (!rows)
    return {};
  PictureImage image;
  image.width = layout->width;
  image.height = layout->height;
  image.pixels.resize(std::size_t(image.width) * image.height);
  for (int y = 0; y < image.height; ++y) {
    const std::uint8_t *line = rows->data() + std::size_t(y) * line_size;
    for (int x = 0; x < image.width; ++x)
      image.pixels[std::size_t(y) * image.width + x] = line_pixel(line, *layout, x, palette);
  }
  return image;
}
