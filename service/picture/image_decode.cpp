#include "service/picture/image_decode.h"

#include <leptonica/allheaders.h>

#include <memory>

#include "service/picture/bmp_decoder.h"
#include "service/picture/jpeg_scans.h"
#include "service/picture/picture_reader.h"

namespace ocr_service {
namespace {

struct PixDeleter {
  void operator()(Pix *pix) const { pixDestroy(&pix); }
};
using PixPointer = std::unique_ptr<Pix, PixDeleter>;

GreyImage grey_of_pix(Pix *pix8) {
  int width = static_cast<int>(pixGetWidth(pix8)), height = static_cast<int>(pixGetHeight(pix8));
  GreyImage image(width, height);
  l_uint32 *data = pixGetData(pix8);
  int words_per_line = pixGetWpl(pix8);
  for (int y = 0; y < height; ++y) {
    l_uint32 *line = data + static_cast<std::size_t>(y) * words_per_line;
    for (int x = 0; x < width; ++x)
      image.at(x, y) = static_cast<std::uint8_t>(GET_DATA_BYTE(line, x));
  }
  return image;
}

// What the transparent parts of a picture are laid on: the mean colour of
// its opaque pixels, so that a dark theme's crop with a transparent margin
// (a window's shadow or rounded corners) stays dark all over rather than
// getting a white frame that makes it look light. Pictures with few opaque
// pixels (text alone on transparency) are laid on white.
l_uint32 backdrop_of(Pix *rgba) {
  l_uint32 *data = pixGetData(rgba);
  int width = static_cast<int>(pixGetWidth(rgba)), height = static_cast<int>(pixGetHeight(rgba));
  int words_per_line = pixGetWpl(rgba);
  std::uint64_t sum[3] = {0, 0, 0}, opaque = 0;
  for (int y = 0; y < height; ++y) {
    l_uint32 *line = data + static_cast<std::size_t>(y) * words_per_line;
    for (int x = 0; x < width; ++x) {
      l_int32 red, green, blue, alpha;
      extractRGBAValues(line[x], &red, &green, &blue, &alpha);
      if (alpha == 255) {
        sum[0] += red, sum[1] += green, sum[2] += blue;
        ++opaque;
      }
    }
  }
  if (opaque * 10 < static_cast<std::uint64_t>(width) * height)
    return 0xffffff00;
  l_uint32 colour = 0;
  composeRGBPixel(static_cast<l_int32>(sum[0] / opaque), static_cast<l_int32>(sum[1] / opaque),
                  static_cast<l_int32>(sum[2] / opaque), &colour);
  return colour;
}

} // namespace

void quiet_image_library() {
  setMsgSeverity(L_SEVERITY_NONE);
}

std::optional<GreyImage> decode_image(const std::vector<std::uint8_t> &bytes, ImageFormat format) {
  if (format == ImageFormat::bmp)
    return decode_bmp(bytes);
  if (format != ImageFormat::png && format != ImageFormat::jpeg)
    return std::nullopt;
  if (format == ImageFormat::jpeg && jpeg_scan_count(bytes, kMostJpegScans + 1) > kMostJpegScans)
    return std::nullopt;
  PixPointer pix(read_picture(bytes));
  if (!pix)
    return std::nullopt;
  if (pixGetDepth(pix.get()) == 32 && pixGetSpp(pix.get()) == 4) {
    PixPointer blended(pixAlphaBlendUniform(pix.get(), backdrop_of(pix.get())));
    if (!blended)
      return std::nullopt;
    pix = std::move(blended);
  }
  PixPointer grey(pixConvertTo8(pix.get(), 0));
  if (!grey)
    return std::nullopt;
  return grey_of_pix(grey.get());
}

} // namespace ocr_service
