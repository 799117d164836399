// The bitmap decoder that the program and the OCR server share, held against
// the platform's own reading of the same files: run-length and OS/2 bitmaps,
// which the program once left to the platform, read alike either way.
#include <windows.h>

#include <wincodec.h>

#include <gtest/gtest.h>

#include "runtime/handles/win_handles.h"
#include "runtime/picture/picture.h"
#include "tests/runtime/picture/picture_builders.h"

namespace {

using namespace picture_builders;

// Decodes through WIC and converts to 32-bit BGRA, which on this little-endian platform matches
// PictureImage's 0xAARRGGBB words. Any failing step returns an empty image.
PictureImage platform_reading(const Bytes &file) {
  ComInit com;
  ComPtr<IWICImagingFactory> factory;
  ComPtr<IWICStream> stream;
  ComPtr<IWICBitmapDecoder> decoder;
  ComPtr<IWICBitmapFrameDecode> frame;
  ComPtr<IWICFormatConverter> converter;
  UINT width = 0, height = 0;
  if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                              IID_IWICImagingFactory, factory.put_void())) ||
      FAILED(factory->CreateStream(stream.put())) ||
      FAILED(stream->InitializeFromMemory(const_cast<BYTE *>(file.data()), DWORD(file.size()))) ||
      FAILED(factory->CreateDecoderFromStream(stream.get(), nullptr, WICDecodeMetadataCacheOnDemand,
                                              decoder.put())) ||
      FAILED(decoder->GetFrame(0, frame.put())) ||
      FAILED(factory->CreateFormatConverter(converter.put())) ||
      FAILED(converter->Initialize(frame.get(), GUID_WICPixelFormat32bppBGRA,
                                   WICBitmapDitherTypeNone, nullptr, 0.0,
                                   WICBitmapPaletteTypeCustom)) ||
      FAILED(converter->GetSize(&width, &height)))
    return {};
  // The stride is width * 4 and the buffer holds exactly width * height words, as CopyPixels
  // requires.
  PictureImage image{int(width), int(height), std::vector<std::uint32_t>(width * height)};
  if (FAILED(converter->CopyPixels(nullptr, width * 4, UINT(image.pixels.size() * 4),
                                   reinterpret_cast<BYTE *>(image.pixels.data()))))
    return {};
  return image;
}

// BMP compression 1 is 8-bit run-length and 2 is 4-bit. Four palette entries cover the indexes the
// runs use.
DibLayout run_lengths(int width, int height, int bits, Bytes runs) {
  DibLayout layout(width, height, bits, 40, bits == 8 ? 1 : 2);
  layout.palette = {0x000000, 0xFFFFFF, 0xFF0000, 0x0000FF};
  layout.rows = std::move(runs);
  return layout;
}

// An OS/2 bitmap: the 12-byte header, 3-byte colour entries.
Bytes os2_file(int width, int height, int bits, const Bytes &palette, const Bytes &rows) {
  // File size and pixel offset both count the 14-byte file header and the 12-byte core header. In
  // this header, width and height are 16-bit fields.
  Bytes out = {'B', 'M'};
  put32(out, std::uint32_t(14 + 12 + palette.size() + rows.size()));
  put32(out, 0);
  put32(out, std::uint32_t(14 + 12 + palette.size()));
  put32(out, 12);
  put16(out, std::uint32_t(width));
  put16(out, std::uint32_t(height));
  put16(out, 1);
  put16(out, std::uint32_t(bits));
  out.insert(out.end(), palette.begin(), palette.end());
  out.insert(out.end(), rows.begin(), rows.end());
  return out;
}

// Each file is decoded both ways, and the results must match in size and in every pixel. The
// platform reading must succeed first, so two empty results cannot pass.
TEST(SharedBitmapDecoder, ReadsRunLengthAndOs2BitmapsAsThePlatformDoes) {
  // Black, white, red, blue, then black: 256 entries of blue, green, red.
  Bytes os2_palette = {0, 0, 0, 255, 255, 255, 0, 0, 255, 255, 0, 0};
  // Padded to 256 entries, the full table for 8 bits.
  os2_palette.resize(256 * 3, 0);
  // In the runs, 0 0 ends a line, 0 1 ends the bitmap and 0 n starts n literal indexes. The 4-bit
  // case's five literal nibbles take three bytes plus one padding byte. The 24-bit OS/2 rows are
  // six pixel bytes padded to eight.
  struct Case {
    const char *name;
    Bytes file;
  } cases[] = {
      {"8-bit runs and a row as it is",
       bmp_file(run_lengths(4, 2, 8, {2, 2, 2, 3, 0, 0, 0, 4, 0, 1, 2, 3, 0, 0, 0, 1}))},
      {"4-bit runs, an odd row as it is",
       bmp_file(run_lengths(5, 2, 4, {5, 0x23, 0, 0, 0, 5, 0x01, 0x23, 0x10, 0, 0, 0, 0, 1}))},
      {"OS/2 header, 24 bits",
       os2_file(2, 2, 24, {}, {0, 0, 255, 255, 0, 0, 0, 0, 0, 0, 0, 255, 255, 255, 0, 0})},
      {"OS/2 header, 8 bits, the whole colour table",
       os2_file(2, 2, 8, os2_palette, {2, 3, 0, 0, 0, 1, 0, 0})},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    PictureImage platform = platform_reading(c.file);
    ASSERT_FALSE(platform.empty());
    PictureImage shared = decode_bmp(c.file);
    EXPECT_EQ(shared.width, platform.width);
    EXPECT_EQ(shared.height, platform.height);
    EXPECT_EQ(shared.pixels, platform.pixels);
  }
}

} // namespace
