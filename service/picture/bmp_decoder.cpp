#include "service/picture/bmp_decoder.h"

#include <climits>

#include "runtime/picture/picture_dib.h"
#include "service/picture/byte_reader.h"

namespace ocr_service {

std::optional<BmpHeader> read_bmp_header(const std::vector<std::uint8_t> &bytes) {
  ByteReader in{bytes};
  if (!in.has(0, 2) || bytes[0] != 'B' || bytes[1] != 'M' || !in.has(14, 4))
    return std::nullopt;
  BmpHeader header;
  header.header_size = in.le(14, 4);
  header.pixel_offset = in.le(10, 4);
  if (header.header_size == 12) { // the old OS/2 header: 16-bit sizes
    if (!in.has(18, 8))
      return std::nullopt;
    header.width = static_cast<int>(in.le(18, 2));
    header.height = static_cast<int>(in.le(20, 2));
    header.bits_per_pixel = static_cast<int>(in.le(24, 2));
    return header;
  }
  if (header.header_size < 40 || !in.has(14, 40))
    return std::nullopt;
  auto width = static_cast<std::int32_t>(in.le(18, 4));
  auto height = static_cast<std::int32_t>(in.le(22, 4));
  if (width < 0 || height == INT_MIN)
    return std::nullopt;
  header.width = width;
  header.top_down = height < 0;
  header.height = height < 0 ? -height : height;
  header.bits_per_pixel = static_cast<int>(in.le(28, 2));
  header.compression = in.le(30, 4);
  header.colours_used = in.le(46, 4);
  return header;
}

std::optional<GreyImage> decode_bmp(const std::vector<std::uint8_t> &bytes) {
  auto dib = bmp_file_dib(bytes);
  if (!dib)
    return std::nullopt;
  // Row by row, so that the colour pixels are never all held at once. The
  // fourth byte of a plain bitmap is reserved: the grey comes from the
  // colour alone.
  GreyImage image;
  bool read = decode_dib_rows(
      *dib, {[&](int width, int height) { image = GreyImage(width, height); },
             [&](int y, const std::uint32_t *row) {
               std::uint8_t *grey = &image.at(0, y);
               for (int x = 0; x < image.width; ++x)
                 grey[x] = grey_of((row[x] >> 16) & 0xFF, (row[x] >> 8) & 0xFF, row[x] & 0xFF);
             }});
  if (!read)
    return std::nullopt;
  return image;
}

} // namespace ocr_service
