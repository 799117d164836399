// The capture's output: the selected part of the frozen screen onto the
// clipboard, and the clipboard's bitmap back as the bytes of a BMP file.
#include <cstring>
#include <new>

#include "capture/bmp_layout.h"
#include "capture/capture_region.h"
#include "capture/capture_state_win.h"
#include "runtime/picture/picture_image.h"

namespace {

// The copy of the frozen image's rectangle, a bitmap in the screen's format.
GdiBitmap copy_of_snapshot(const Rect &inclusive) {
  int width = inclusive.right - inclusive.left + 1;
  int height = inclusive.bottom - inclusive.top + 1;
  WindowDc screen(nullptr);
  MemoryDc memory(CreateCompatibleDC(screen.get()));
  GdiBitmap bitmap(CreateCompatibleBitmap(screen.get(), width, height));
  SelectionGuard selected(memory.get(), bitmap.get());
  BitBlt(memory.get(), 0, 0, width, height, capture_state().snapshot_dc.get(), inclusive.left,
         inclusive.top, SRCCOPY);
  return bitmap;
}

struct DibInfoBuffer {
  BITMAPINFOHEADER header;
  RGBQUAD colours[256];
  BITMAPINFO *get() { return reinterpret_cast<BITMAPINFO *>(this); }
};

DibHeader dib_header_of(const BITMAPINFOHEADER &info) {
  DibHeader header;
  header.width = info.biWidth;
  header.height = info.biHeight;
  header.planes = info.biPlanes;
  header.bit_count = info.biBitCount;
  header.compression = info.biCompression;
  header.image_size = info.biSizeImage;
  header.x_pixels_per_metre = info.biXPelsPerMeter;
  header.y_pixels_per_metre = info.biYPelsPerMeter;
  header.colours_used = info.biClrUsed;
  header.colours_important = info.biClrImportant;
  return header;
}

void set_dib_header(BITMAPINFOHEADER &info, const DibHeader &header) {
  info.biBitCount = header.bit_count;
  info.biCompression = header.compression;
  info.biSizeImage = header.image_size;
  info.biClrUsed = header.colours_used;
  info.biClrImportant = header.colours_important;
}

} // namespace

bool put_selection_on_clipboard(const Rect &inclusive) {
  GdiBitmap bitmap = copy_of_snapshot(inclusive);
  if (!bitmap)
    return false;
  ClipboardOpened clipboard(static_cast<HWND>(WindowHandle(capture_overlay().self())));
  if (!clipboard.open() || !EmptyClipboard())
    return false;
  // From here the clipboard owns the bitmap.
  if (!SetClipboardData(CF_BITMAP, bitmap.get()))
    return false;
  bitmap.release();
  return true;
}

Bytes bitmap_to_bmp_bytes(HBITMAP bitmap) {
  BITMAP record{};
  GetObjectW(bitmap, sizeof record, &record);
  MemoryDc memory(CreateCompatibleDC(nullptr));
  // Room for a full colour table, though the file keeps the header and one
  // entry only: the platform may write masks or a table past the header.
  DibInfoBuffer info{};
  info.header.biSize = sizeof info.header;
  GetDIBits(memory.get(), bitmap, 0, 0, nullptr, info.get(), DIB_RGB_COLORS);
  DibHeader header = dib_header_for_file(dib_header_of(info.header));
  set_dib_header(info.header, header);
  Bytes pixels = BytesZeroed(int(header.image_size));
  GetDIBits(memory.get(), bitmap, 0, UINT(record.bmHeight),
            pixels.empty() ? nullptr : pixels.data(), info.get(), DIB_RGB_COLORS);
  return bmp_file_bytes(header, pixels);
}

bool put_text_on_clipboard(void *owner, const std::u16string &text) {
  std::size_t size = (text.size() + 1) * sizeof(char16_t);
  GlobalMemory memory(GlobalAlloc(GMEM_MOVEABLE, size));
  void *bytes = memory ? GlobalLock(memory.get()) : nullptr;
  if (!bytes)
    return false;
  std::memcpy(bytes, text.c_str(), size);
  GlobalUnlock(memory.get());
  DWORD before = GetClipboardSequenceNumber();
  {
    ClipboardOpened clipboard(static_cast<HWND>(owner));
    if (!clipboard.open() || !EmptyClipboard() || !SetClipboardData(CF_UNICODETEXT, memory.get()))
      return false;
    // From here the clipboard owns the memory.
    memory.release();
  }
  return GetClipboardSequenceNumber() != before && IsClipboardFormatAvailable(CF_UNICODETEXT);
}

bool clipboard_holds_bitmap() {
  return IsClipboardFormatAvailable(CF_BITMAP) != 0;
}

std::uint32_t clipboard_sequence_number() {
  return GetClipboardSequenceNumber();
}

std::optional<Bytes> clipboard_bitmap_file(ClipboardBitmapRefusal *refusal) {
  ClipboardBitmapRefusal ignored;
  ClipboardBitmapRefusal &why = refusal ? *refusal : ignored;
  why = ClipboardBitmapRefusal{};
  ClipboardOpened clipboard(nullptr);
  auto bitmap = static_cast<HBITMAP>(GetClipboardData(CF_BITMAP));
  // Its size is known before a byte is copied: a bitmap the preview could
  // never show is refused while it still costs nothing.
  BITMAP record{};
  if (bitmap && GetObjectW(bitmap, sizeof record, &record) &&
      !picture_size_acceptable(record.bmWidth, record.bmHeight)) {
    why = {ClipboardBitmapRefusal::Reason::OverPixelLimit, record.bmWidth,
           record.bmHeight < 0 ? -std::int64_t(record.bmHeight) : record.bmHeight};
    return std::nullopt;
  }
  try {
    return bitmap_to_bmp_bytes(bitmap);
  } catch (const std::bad_alloc &) {
    // A bitmap within the limit can still be more than the memory left.
    why = {ClipboardBitmapRefusal::Reason::OutOfMemory, record.bmWidth, record.bmHeight};
    return std::nullopt;
  }
}

Bytes clipboard_bitmap_bytes() {
  return clipboard_bitmap_file().value_or(Bytes());
}
