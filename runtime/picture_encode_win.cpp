// PNG encoding through the platform's imaging component (WIC): a decoded
// picture's pixels, losslessly, in a fraction of a bitmap's size.
#include <windows.h>
// After windows.h, which they need.
#include <objidl.h>
#include <wincodec.h>

#include <algorithm>
#include <cstring>
#include <optional>

#include "runtime/picture.h"
#include "runtime/picture_palette.h"
#include "runtime/win_handles.h"

namespace {

// Rows converted and handed to the encoder per call: enough to keep the
// calls few, small enough that the buffer stays in the cache.
constexpr int kRowsPerWrite = 32;

bool opaque(const PictureImage &image) {
  return std::all_of(image.pixels.begin(), image.pixels.end(),
                     [](std::uint32_t pixel) { return (pixel >> 24) == 255; });
}

// Row filters cost time on every row. Palette indexes compress best
// unfiltered; for full colour "sub" keeps most of the adaptive choice's gain
// on gradients at a fraction of its cost.
void choose_row_filter(IPropertyBag2 *options, bool indexed) {
  if (!options)
    return;
  PROPBAG2 option{};
  option.pstrName = const_cast<LPOLESTR>(L"FilterOption");
  VARIANT value;
  VariantInit(&value);
  value.vt = VT_UI1;
  value.bVal = indexed ? WICPngFilterNone : WICPngFilterSub;
  options->Write(1, &option, &value);
}

// How the rows are written: palette indexes when the picture has few
// colours, else 24-bit BGR (opaque pictures) or 32-bit BGRA.
struct RowLayout {
  std::optional<PicturePalette> palette;
  bool with_alpha = false;
  WICPixelFormatGUID format{};
  UINT stride = 0;
};

RowLayout row_layout(const PictureImage &image) {
  RowLayout layout;
  layout.palette = PicturePalette::of(image);
  if (layout.palette) {
    static const WICPixelFormatGUID indexed[] = {
        GUID_WICPixelFormat1bppIndexed, GUID_WICPixelFormat2bppIndexed,
        GUID_WICPixelFormat4bppIndexed, GUID_WICPixelFormat8bppIndexed};
    int bits = layout.palette->bits();
    layout.format = indexed[bits == 1 ? 0 : bits == 2 ? 1 : bits == 4 ? 2 : 3];
    layout.stride = UINT(layout.palette->row_bytes(image.width));
    return layout;
  }
  layout.with_alpha = !opaque(image);
  layout.format = layout.with_alpha ? GUID_WICPixelFormat32bppBGRA : GUID_WICPixelFormat24bppBGR;
  layout.stride = UINT(image.width) * (layout.with_alpha ? 4 : 3);
  return layout;
}

void convert_rows(const PictureImage &image, const RowLayout &layout, int top, int rows,
                  BYTE *out) {
  if (layout.palette) {
    layout.palette->pack_rows(image, top, rows, out);
    return;
  }
  const std::uint32_t *in = image.pixels.data() + std::size_t(top) * image.width;
  std::size_t count = std::size_t(rows) * image.width;
  if (layout.with_alpha) {
    std::memcpy(out, in, count * 4);
    return;
  }
  for (std::size_t i = 0; i < count; ++i, out += 3) {
    std::uint32_t pixel = in[i];
    out[0] = BYTE(pixel);
    out[1] = BYTE(pixel >> 8);
    out[2] = BYTE(pixel >> 16);
  }
}

bool write_rows(IWICBitmapFrameEncode *frame, const PictureImage &image, const RowLayout &layout) {
  std::vector<BYTE> buffer(std::size_t(layout.stride) * kRowsPerWrite);
  for (int top = 0; top < image.height; top += kRowsPerWrite) {
    int rows = std::min(kRowsPerWrite, image.height - top);
    convert_rows(image, layout, top, rows, buffer.data());
    if (FAILED(frame->WritePixels(UINT(rows), layout.stride, layout.stride * UINT(rows),
                                  buffer.data())))
      return false;
  }
  return true;
}

bool set_palette(IWICImagingFactory *factory, IWICBitmapFrameEncode *frame,
                 const PicturePalette &palette) {
  std::vector<WICColor> colours(palette.colours().begin(), palette.colours().end());
  ComPtr<IWICPalette> platform_palette;
  return SUCCEEDED(factory->CreatePalette(platform_palette.put())) &&
         SUCCEEDED(platform_palette->InitializeCustom(colours.data(), UINT(colours.size()))) &&
         SUCCEEDED(frame->SetPalette(platform_palette.get()));
}

bool encode_frame(IWICImagingFactory *factory, IWICBitmapEncoder *encoder,
                  const PictureImage &image) {
  ComPtr<IWICBitmapFrameEncode> frame;
  ComPtr<IPropertyBag2> options;
  if (FAILED(encoder->CreateNewFrame(frame.put(), options.put())))
    return false;
  RowLayout layout = row_layout(image);
  choose_row_filter(options.get(), layout.palette.has_value());
  WICPixelFormatGUID format = layout.format;
  if (FAILED(frame->Initialize(options.get())) ||
      FAILED(frame->SetSize(UINT(image.width), UINT(image.height))) ||
      FAILED(frame->SetPixelFormat(&format)) || !IsEqualGUID(format, layout.format) ||
      (layout.palette && !set_palette(factory, frame.get(), *layout.palette)))
    return false;
  return write_rows(frame.get(), image, layout) && SUCCEEDED(frame->Commit()) &&
         SUCCEEDED(encoder->Commit());
}

Bytes stream_bytes(IStream *stream) {
  STATSTG status{};
  if (FAILED(stream->Stat(&status, STATFLAG_NONAME)) || status.cbSize.QuadPart > 0x7FFFFFFF)
    return {};
  Bytes bytes(std::size_t(status.cbSize.QuadPart));
  LARGE_INTEGER start{};
  ULONG read = 0;
  if (FAILED(stream->Seek(start, STREAM_SEEK_SET, nullptr)) ||
      FAILED(stream->Read(bytes.data(), ULONG(bytes.size()), &read)) || read != bytes.size())
    return {};
  return bytes;
}

} // namespace

Bytes encode_png(const PictureImage &image) {
  if (image.empty() || image.pixels.size() != std::size_t(image.width) * image.height)
    return {};
  ComInit com; // harmless when the thread has it already
  ComPtr<IWICImagingFactory> factory;
  ComPtr<IWICBitmapEncoder> encoder;
  ComPtr<IStream> stream;
  if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                              IID_IWICImagingFactory, factory.put_void())) ||
      FAILED(CreateStreamOnHGlobal(nullptr, TRUE, stream.put())) ||
      FAILED(factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, encoder.put())) ||
      FAILED(encoder->Initialize(stream.get(), WICBitmapEncoderNoCache)))
    return {};
  if (!encode_frame(factory.get(), encoder.get(), image))
    return {};
  return stream_bytes(stream.get());
}
