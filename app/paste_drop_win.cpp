// Pictures pasted with Ctrl+V or dropped on the main window go where a
// capture puts its picture: into the preview, and from the preview into the
// picture file, so the next "开始识别" recognises them.
#include <windows.h>

#include <commctrl.h>

#include <new>
#include <optional>
#include <string>
#include <vector>

#include "app/shortcuts.h"
#include "capture/capture_region.h"
#include "ocr/ocr_protocol.h"
#include "runtime/handles/win_handles.h"
#include "runtime/picture/picture.h"
#include "runtime/text/fatal.h"

namespace {

constexpr UINT_PTR kDropSubclassId = 0x16D0;

// A file larger than this holds no picture the preview could show: even a
// 32-bit BMP of the largest picture it decodes, with its headers, fits.
constexpr std::int64_t kLargestPictureFile = kPictureMaxPixels * 4 + (std::int64_t(1) << 16);

const wchar_t kNotAPicture[] = L"这个文件不是能预览的图片，没有放入。";
const wchar_t kOnePictureOnly[] = L"一次只能放入一张图片。";
const wchar_t kUnreadableBitmap[] = L"剪贴板上的图片无法读取，没有放入。";

// Why a clipboard bitmap the decoders would refuse, or the memory left
// cannot hold, was not pasted: it is too large, and what is allowed.
std::wstring too_large_message(const ClipboardBitmapRefusal &refusal) {
  std::wstring size = std::to_wstring(refusal.width) + L" × " + std::to_wstring(refusal.height);
  if (refusal.reason == ClipboardBitmapRefusal::Reason::OutOfMemory)
    return L"剪贴板上的图片太大（" + size + L" 像素），剩余内存放不下，没有放入。";
  return L"剪贴板上的图片太大（" + size + L" 像素），没有放入：图片最多 " +
         std::to_wstring(kPictureMaxPixels / 10000) + L" 万像素，宽和高都不能超过 " +
         std::to_wstring(kPictureMaxSide) + L" 像素。";
}

std::optional<ShortcutTargets> &targets() {
  static std::optional<ShortcutTargets> main_window_targets;
  return main_window_targets;
}

HWND main_hwnd() {
  return static_cast<HWND>(WindowHandle(targets()->window));
}

void refuse(const std::wstring &message) {
  MessageBoxW(main_hwnd(), message.c_str(), L"Lumiscribe", MB_OK | MB_ICONINFORMATION);
}

bool preview_can_show(const Bytes &bytes) {
  return !decode_picture(bytes, false).empty();
}

// As "截图" stores its capture: the preview takes the bytes, and the picture
// file gets what the preview then holds.
void show_and_store(const Bytes &bytes) {
  Widget preview = targets()->preview;
  preview.set_picture(bytes);
  store_picture_file(preview.picture());
}

// The whole file by its wide name (a dropped file's name need not fit code
// page 936); nothing for a file that cannot be read or is too large.
std::optional<Bytes> read_whole_file(const std::wstring &name) {
  KernelHandle file(CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  LARGE_INTEGER size{};
  if (!file || !GetFileSizeEx(file.get(), &size) || size.QuadPart > kLargestPictureFile)
    return std::nullopt;
  Bytes bytes(std::size_t(size.QuadPart), 0);
  std::size_t done = 0;
  while (done < bytes.size()) {
    DWORD got = 0;
    if (!ReadFile(file.get(), bytes.data() + done, DWORD(bytes.size() - done), &got, nullptr))
      return std::nullopt;
    if (got == 0)
      break;
    done += got;
  }
  bytes.resize(done);
  return bytes;
}

std::vector<std::wstring> file_names(HDROP drop) {
  std::vector<std::wstring> names;
  UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
  for (UINT i = 0; i < count; ++i) {
    UINT length = DragQueryFileW(drop, i, nullptr, 0);
    std::wstring name(std::size_t(length) + 1, L'\0');
    name.resize(DragQueryFileW(drop, i, name.data(), length + 1));
    names.push_back(std::move(name));
  }
  return names;
}

// One picture file, as its own bytes; several files, or one the preview
// cannot show, are refused and the picture file stays as it was.
void take_picture_file(const std::vector<std::wstring> &names) {
  if (names.size() != 1) {
    refuse(kOnePictureOnly);
    return;
  }
  std::optional<Bytes> bytes = read_whole_file(names.front());
  if (!bytes || !preview_can_show(*bytes)) {
    refuse(kNotAPicture);
    return;
  }
  show_and_store(*bytes);
}

void take_dropped_files(HDROP handle) {
  DropHandle drop(handle);
  // While a capture overlay or a message box holds the window, a drop that
  // still arrives is let go.
  if (!IsWindowEnabled(main_hwnd()))
    return;
  std::vector<std::wstring> names = file_names(drop.get());
  drop.reset();
  take_picture_file(names);
}

LRESULT CALLBACK drop_procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR id,
                                DWORD_PTR) {
  // No exception may leave a window procedure; ours are exhausted memory and
  // programming errors, both fatal.
  try {
    if (message == WM_DROPFILES) {
      take_dropped_files(reinterpret_cast<HDROP>(wparam));
      return 0;
    }
    if (message == WM_NCDESTROY)
      RemoveWindowSubclass(hwnd, drop_procedure, id);
    return DefSubclassProc(hwnd, message, wparam, lparam);
  } catch (const std::bad_alloc &) {
    FatalError("out of memory");
  } catch (...) {
    FatalError("a dropped file could not be taken");
  }
}

// The names of the clipboard's file list, if it holds one.
std::vector<std::wstring> clipboard_file_names() {
  ClipboardOpened clipboard(main_hwnd());
  if (!clipboard.open())
    return {};
  // The clipboard owns this list: it is read, never given back.
  auto drop = static_cast<HDROP>(GetClipboardData(CF_HDROP));
  return drop ? file_names(drop) : std::vector<std::wstring>();
}

// Ctrl+V: a file list naming one picture gives that file; otherwise a
// bitmap is taken in the form a capture stores; a file list alone that names
// no single picture is refused. False when the clipboard held nothing to
// paste here.
bool paste_picture() {
  std::vector<std::wstring> names = clipboard_file_names();
  if (names.size() == 1) {
    std::optional<Bytes> bytes = read_whole_file(names.front());
    if (bytes && preview_can_show(*bytes)) {
      show_and_store(*bytes);
      return true;
    }
  }
  if (clipboard_holds_bitmap()) {
    // A bitmap too large to show, or to copy in the memory left, is refused
    // before the preview sees it.
    ClipboardBitmapRefusal refusal;
    std::optional<Bytes> bytes = clipboard_bitmap_file(&refusal);
    if (bytes && preview_can_show(*bytes))
      show_and_store(*bytes);
    else if (refusal.reason != ClipboardBitmapRefusal::Reason::None)
      refuse(too_large_message(refusal));
    else
      refuse(kUnreadableBitmap);
    return true;
  }
  if (names.empty())
    return false;
  take_picture_file(names);
  return true;
}

} // namespace

void accept_dropped_pictures(const ShortcutTargets &shortcut_targets) {
  targets() = shortcut_targets;
  HWND main = main_hwnd();
  SetWindowSubclass(main, drop_procedure, kDropSubclassId, 0);
  DragAcceptFiles(main, TRUE);
}

bool paste_picture_key(int key, int flags) {
  if (key != 'V' || flags != kModifierCtrl || !targets())
    return true;
  // The result box pastes text as it always did.
  HWND result = static_cast<HWND>(WindowHandle(targets()->result));
  if (GetFocus() == result && IsClipboardFormatAvailable(CF_UNICODETEXT))
    return true;
  return !paste_picture();
}
