#include "service/picture/picture_reader.h"

#include <windows.h>

#include <wincodec.h>

#include <leptonica/allheaders.h>

#include "runtime/handles/win_handles.h"

namespace ocr_service {
namespace {

// Pictures larger than the server reads are still decoded, so that the
// client hears that their size is wrong; a small file that claims a huge
// picture is not, as it would take gigabytes.
constexpr UINT kLargestSide = 0x7FFF;
constexpr std::uint64_t kLargestArea = 8192ull * 8192ull;

// Each worker thread joins the multithreaded apartment once, for as long as
// it lives: the imaging objects are free-threaded and used by one thread.
class ThreadApartment {
public:
  ThreadApartment() : result_(CoInitializeEx(nullptr, COINIT_MULTITHREADED)) {}
  ThreadApartment(const ThreadApartment &) = delete;
  ThreadApartment &operator=(const ThreadApartment &) = delete;
  ~ThreadApartment() {
    if (SUCCEEDED(result_))
      CoUninitialize();
  }
  // RPC_E_CHANGED_MODE: the thread is already in an apartment, which serves.
  bool ok() const { return SUCCEEDED(result_) || result_ == RPC_E_CHANGED_MODE; }

private:
  HRESULT result_;
};

bool is_grey(const WICPixelFormatGUID &format) {
  return format == GUID_WICPixelFormatBlackWhite || format == GUID_WICPixelFormat2bppGray ||
         format == GUID_WICPixelFormat4bppGray || format == GUID_WICPixelFormat8bppGray ||
         format == GUID_WICPixelFormat16bppGray;
}

// Whether the frame's own format carries transparency, as the imaging
// component describes it.
bool has_alpha(IWICImagingFactory *factory, const WICPixelFormatGUID &format) {
  ComPtr<IWICComponentInfo> info;
  ComPtr<IWICPixelFormatInfo2> pixel_info;
  BOOL alpha = FALSE;
  return SUCCEEDED(factory->CreateComponentInfo(format, info.put())) &&
         SUCCEEDED(info->QueryInterface(IID_IWICPixelFormatInfo2, pixel_info.put_void())) &&
         SUCCEEDED(pixel_info->SupportsTransparency(&alpha)) && alpha;
}

ComPtr<IWICBitmapFrameDecode> first_frame(IWICImagingFactory *factory,
                                          const std::vector<std::uint8_t> &bytes) {
  ComPtr<IWICStream> stream;
  ComPtr<IWICBitmapDecoder> decoder;
  ComPtr<IWICBitmapFrameDecode> frame;
  if (FAILED(factory->CreateStream(stream.put())) ||
      FAILED(stream->InitializeFromMemory(const_cast<BYTE *>(bytes.data()),
                                          static_cast<DWORD>(bytes.size()))) ||
      FAILED(factory->CreateDecoderFromStream(stream.get(), nullptr, WICDecodeMetadataCacheOnDemand,
                                              decoder.put())) ||
      FAILED(decoder->GetFrame(0, frame.put())))
    return {};
  return frame;
}

// The frame converted to the given format, its rows copied out.
bool copy_pixels(IWICImagingFactory *factory, IWICBitmapFrameDecode *frame,
                 const WICPixelFormatGUID &format, UINT stride, std::vector<BYTE> &pixels,
                 UINT height) {
  ComPtr<IWICFormatConverter> converter;
  if (FAILED(factory->CreateFormatConverter(converter.put())) ||
      FAILED(converter->Initialize(frame, format, WICBitmapDitherTypeNone, nullptr, 0.0,
                                   WICBitmapPaletteTypeCustom)))
    return false;
  pixels.resize(static_cast<std::size_t>(stride) * height);
  return SUCCEEDED(
      converter->CopyPixels(nullptr, stride, static_cast<UINT>(pixels.size()), pixels.data()));
}

Pix *grey_pix(const std::vector<BYTE> &pixels, UINT width, UINT height) {
  Pix *pix = pixCreate(static_cast<l_int32>(width), static_cast<l_int32>(height), 8);
  if (!pix)
    return nullptr;
  l_uint32 *data = pixGetData(pix);
  l_int32 words_per_line = pixGetWpl(pix);
  for (UINT y = 0; y < height; ++y) {
    l_uint32 *line = data + static_cast<std::size_t>(y) * words_per_line;
    const BYTE *row = &pixels[static_cast<std::size_t>(y) * width];
    for (UINT x = 0; x < width; ++x)
      SET_DATA_BYTE(line, x, row[x]);
  }
  return pix;
}

// From straight (not premultiplied) BGRA rows.
Pix *colour_pix(const std::vector<BYTE> &pixels, UINT width, UINT height, bool alpha) {
  Pix *pix = pixCreate(static_cast<l_int32>(width), static_cast<l_int32>(height), 32);
  if (!pix)
    return nullptr;
  pixSetSpp(pix, alpha ? 4 : 3);
  l_uint32 *data = pixGetData(pix);
  l_int32 words_per_line = pixGetWpl(pix);
  for (UINT y = 0; y < height; ++y) {
    l_uint32 *line = data + static_cast<std::size_t>(y) * words_per_line;
    const BYTE *row = &pixels[static_cast<std::size_t>(y) * width * 4];
    for (UINT x = 0; x < width; ++x) {
      const BYTE *bgra = row + 4 * x;
      l_uint32 value = 0;
      composeRGBAPixel(bgra[2], bgra[1], bgra[0], alpha ? bgra[3] : 255, &value);
      line[x] = value;
    }
  }
  return pix;
}

} // namespace

Pix *read_picture(const std::vector<std::uint8_t> &bytes) {
  static thread_local ThreadApartment apartment;
  if (!apartment.ok() || bytes.empty() || bytes.size() > MAXDWORD)
    return nullptr;
  ComPtr<IWICImagingFactory> factory;
  if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                              IID_IWICImagingFactory, factory.put_void())))
    return nullptr;
  ComPtr<IWICBitmapFrameDecode> frame = first_frame(factory.get(), bytes);
  UINT width = 0, height = 0;
  WICPixelFormatGUID format{};
  if (!frame || FAILED(frame->GetSize(&width, &height)) || FAILED(frame->GetPixelFormat(&format)) ||
      width == 0 || height == 0 || width > kLargestSide || height > kLargestSide ||
      static_cast<std::uint64_t>(width) * height > kLargestArea)
    return nullptr;
  std::vector<BYTE> pixels;
  // A converter that cannot make 8-bit grey of this grey format (Wine's
  // cannot from 1-bit) still makes colour, whose grey is the same.
  if (is_grey(format) &&
      copy_pixels(factory.get(), frame.get(), GUID_WICPixelFormat8bppGray, width, pixels, height))
    return grey_pix(pixels, width, height);
  bool alpha = has_alpha(factory.get(), format);
  return copy_pixels(factory.get(), frame.get(), GUID_WICPixelFormat32bppBGRA, width * 4, pixels,
                     height)
             ? colour_pix(pixels, width, height, alpha)
             : nullptr;
}

} // namespace ocr_service
