// Our own PNG writer over zlib. A capture travels as a PNG of exactly its
// pixels, and the encoding sits between the press and the request: deflate at
// its fastest level with a cheap row filter keeps it to a few milliseconds
// where the platform's encoder, which compresses much harder, takes many times
// that.
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <optional>

#include "runtime/picture/picture.h"
#include "runtime/picture/picture_palette.h"

namespace {

// Rows filtered and handed to deflate per call: enough to keep the calls few,
// small enough that the buffer stays in the cache.
constexpr int kRowsPerDeflate = 32;

// Fastest deflate: on screen content it comes within a few per cent of the
// default level's size at a fraction of its time.
constexpr int kLevel = 1;

enum ColourType : std::uint8_t { kTrueColour = 2, kIndexed = 3, kTrueColourAlpha = 6 };
enum RowFilter : std::uint8_t { kFilterNone = 0, kFilterSub = 1 };

bool opaque(const PictureImage &image) {
  return std::all_of(image.pixels.begin(), image.pixels.end(),
                     [](std::uint32_t pixel) { return (pixel >> 24) == 255; });
}

// How the rows are written: palette indexes when the picture has few colours,
// else RGB (opaque pictures) or RGBA.
struct RowLayout {
  std::optional<PicturePalette> palette;
  ColourType type = kTrueColour;
  int bit_depth = 8;
  std::size_t pixel_bytes = 3; // the "sub" filter's distance
  std::size_t row_bytes = 0;   // without the filter byte
};

RowLayout row_layout(const PictureImage &image) {
  RowLayout layout;
  layout.palette = PicturePalette::of(image);
  if (layout.palette) {
    layout.type = kIndexed;
    layout.bit_depth = layout.palette->bits();
    layout.pixel_bytes = 1;
    layout.row_bytes = layout.palette->row_bytes(image.width);
    return layout;
  }
  bool alpha = !opaque(image);
  layout.type = alpha ? kTrueColourAlpha : kTrueColour;
  layout.pixel_bytes = alpha ? 4 : 3;
  layout.row_bytes = std::size_t(image.width) * layout.pixel_bytes;
  return layout;
}

// One row of true colour, filtered "sub": each byte less the same byte of the
// pixel to its left. On a screen's flat areas that makes long runs of zeros,
// which deflate's fastest level finds as cheaply as it can.
void sub_row(const std::uint32_t *in, int width, bool alpha, std::uint8_t *out) {
  std::uint32_t left = 0;
  for (int x = 0; x < width; ++x) {
    std::uint32_t pixel = in[x];
    *out++ = std::uint8_t((pixel >> 16) - (left >> 16));
    *out++ = std::uint8_t((pixel >> 8) - (left >> 8));
    *out++ = std::uint8_t(pixel - left);
    if (alpha)
      *out++ = std::uint8_t((pixel >> 24) - (left >> 24));
    left = pixel;
  }
}

// `rows` rows from `top`, each led by its filter byte. Palette indexes go
// unfiltered: filters only blur their runs.
void filter_rows(const PictureImage &image, const RowLayout &layout, int top, int rows,
                 std::uint8_t *out) {
  const std::size_t line = layout.row_bytes + 1;
  for (int row = 0; row < rows; ++row) {
    std::uint8_t *at = out + std::size_t(row) * line;
    if (layout.palette) {
      at[0] = kFilterNone;
      layout.palette->pack_rows(image, top + row, 1, at + 1);
    } else {
      at[0] = kFilterSub;
      sub_row(image.pixels.data() + std::size_t(top + row) * image.width, image.width,
              layout.type == kTrueColourAlpha, at + 1);
    }
  }
}

void put_u32(Bytes &out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8)
    out.push_back(std::uint8_t(value >> shift));
}

// Appends a chunk: length, type, data, and the CRC of type and data.
void put_chunk(Bytes &out, const char type[4], const std::uint8_t *data, std::size_t size) {
  put_u32(out, std::uint32_t(size));
  std::size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  if (size)
    out.insert(out.end(), data, data + size);
  put_u32(out, std::uint32_t(crc32(0, out.data() + start, uInt(out.size() - start))));
}

// Hands deflate everything waiting in `stream`, growing `out` as it fills;
// false if deflate fails.
bool deflate_into(z_stream &stream, Bytes &out, int flush) {
  for (;;) {
    if (stream.avail_out == 0) {
      std::size_t used = out.size();
      out.resize(used + used / 2 + 4096);
      stream.next_out = out.data() + used;
      stream.avail_out = uInt(out.size() - used);
    }
    int status = deflate(&stream, flush);
    if (status == Z_STREAM_END)
      return true;
    if (status != Z_OK && status != Z_BUF_ERROR)
      return false;
    if (stream.avail_in == 0 && stream.avail_out != 0 && flush != Z_FINISH)
      return true;
  }
}

// The zlib stream of every filtered row; empty if deflate fails.
Bytes compressed_rows(const PictureImage &image, const RowLayout &layout) {
  z_stream stream{};
  if (deflateInit(&stream, kLevel) != Z_OK)
    return {};
  const std::size_t line = layout.row_bytes + 1;
  std::vector<std::uint8_t> rows(line * kRowsPerDeflate);
  // Room for a well-compressed picture at once; deflate_into grows it.
  Bytes out(line * image.height / 8 + 4096);
  stream.next_out = out.data();
  stream.avail_out = uInt(out.size());
  bool ok = true;
  for (int top = 0; top < image.height && ok; top += kRowsPerDeflate) {
    int count = std::min(kRowsPerDeflate, image.height - top);
    filter_rows(image, layout, top, count, rows.data());
    stream.next_in = rows.data();
    stream.avail_in = uInt(line * count);
    ok = deflate_into(stream, out, top + count == image.height ? Z_FINISH : Z_NO_FLUSH);
  }
  std::size_t size = stream.total_out;
  deflateEnd(&stream);
  if (!ok)
    return {};
  out.resize(size);
  return out;
}

Bytes header_chunk(const PictureImage &image, const RowLayout &layout) {
  Bytes data;
  put_u32(data, std::uint32_t(image.width));
  put_u32(data, std::uint32_t(image.height));
  // Bit depth, colour type, deflate, adaptive filtering, not interlaced.
  data.insert(data.end(), {std::uint8_t(layout.bit_depth), layout.type, 0, 0, 0});
  return data;
}

Bytes palette_chunk(const PicturePalette &palette) {
  Bytes data;
  for (std::uint32_t colour : palette.colours())
    data.insert(data.end(),
                {std::uint8_t(colour >> 16), std::uint8_t(colour >> 8), std::uint8_t(colour)});
  return data;
}

} // namespace

Bytes encode_png(const PictureImage &image) {
  if (image.empty() || image.pixels.size() != std::size_t(image.width) * image.height)
    return {};
  RowLayout layout = row_layout(image);
  // A deflate stream's input counter and a chunk's length are 32 bits.
  if ((layout.row_bytes + 1) * std::size_t(image.height) > 0x7FFFFFFF)
    return {};
  Bytes idat = compressed_rows(image, layout);
  if (idat.empty())
    return {};
  static const std::uint8_t signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Bytes png(std::begin(signature), std::end(signature));
  png.reserve(idat.size() + 1024);
  Bytes header = header_chunk(image, layout);
  put_chunk(png, "IHDR", header.data(), header.size());
  if (layout.palette) {
    Bytes colours = palette_chunk(*layout.palette);
    put_chunk(png, "PLTE", colours.data(), colours.size());
  }
  put_chunk(png, "IDAT", idat.data(), idat.size());
  put_chunk(png, "IEND", nullptr, 0);
  return png;
}
