// The capture hotkey: Ctrl+Alt+Q from any program runs "截图" as the button
// does and, when a region was copied, "开始识别" with the main window brought
// to the front.
#include <windows.h>

#include <commctrl.h>

#include <new>
#include <optional>

#include "app/shortcuts.h"
#include "runtime/text/fatal.h"

namespace {

constexpr UINT_PTR kHotkeySubclassId = 0x16C0;
// MOD_NOREPEAT: a key held down captures once, not once per repeat.
constexpr UINT kHotkeyModifiers = MOD_CONTROL | MOD_ALT | MOD_NOREPEAT;
constexpr UINT kHotkeyKey = 'Q';

const wchar_t kHotkeyReady[] = L"截图（快捷键 Ctrl+Alt+Q，在任何程序中都可用）";
const wchar_t kHotkeyTaken[] = L"截图（快捷键 Ctrl+Alt+Q 已被其他程序占用，请点此按钮）";

std::optional<ShortcutTargets> &targets() {
  static std::optional<ShortcutTargets> main_window_targets;
  return main_window_targets;
}

bool capture_under_way = false;

class CaptureUnderWay {
public:
  CaptureUnderWay() { capture_under_way = true; }
  CaptureUnderWay(const CaptureUnderWay &) = delete;
  CaptureUnderWay &operator=(const CaptureUnderWay &) = delete;
  ~CaptureUnderWay() { capture_under_way = false; }
};

void capture_by_hotkey(HWND main) {
  // A press while a capture runs, or while a message box or the overlay
  // holds the window (it is disabled then), does nothing.
  if (capture_under_way || !IsWindowEnabled(main))
    return;
  CaptureUnderWay under_way;
  if (targets()->capture() != 1)
    return;
  // Forward first and painted, so the user watches the recognition run.
  WindowLoad(targets()->window.window());
  UpdateWindow(main);
  targets()->recognise();
}

LRESULT CALLBACK hotkey_procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam,
                                  UINT_PTR id, DWORD_PTR) {
  // No exception may leave a window procedure; ours are exhausted memory and
  // programming errors, both fatal.
  try {
    switch (message) {
    case WM_HOTKEY:
      if (wparam == kCaptureHotkeyId) {
        capture_by_hotkey(hwnd);
        return 0;
      }
      break;
    case WM_DESTROY:
      UnregisterHotKey(hwnd, kCaptureHotkeyId);
      break;
    case WM_NCDESTROY:
      RemoveWindowSubclass(hwnd, hotkey_procedure, id);
      break;
    default:
      break;
    }
    return DefSubclassProc(hwnd, message, wparam, lparam);
  } catch (const std::bad_alloc &) {
    FatalError("out of memory");
  } catch (...) {
    FatalError("the capture hotkey failed");
  }
}

// The capture button's tooltip names the hotkey, or says that another
// program holds it. The tooltip window belongs to the main window and goes
// with it.
void describe_hotkey(HWND main, HWND button, bool registered) {
  INITCOMMONCONTROLSEX classes{sizeof classes, ICC_WIN95_CLASSES};
  InitCommonControlsEx(&classes);
  HWND tooltip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                                 WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT,
                                 CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, main, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
  if (!tooltip)
    return;
  TTTOOLINFOW tool{};
  // The size every version of the common controls takes.
  tool.cbSize = TTTOOLINFOW_V2_SIZE;
  tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  tool.hwnd = main;
  tool.uId = reinterpret_cast<UINT_PTR>(button);
  tool.lpszText = const_cast<wchar_t *>(registered ? kHotkeyReady : kHotkeyTaken);
  SendMessageW(tooltip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

} // namespace

bool install_capture_hotkey(const ShortcutTargets &shortcut_targets) {
  targets() = shortcut_targets;
  HWND main = static_cast<HWND>(WindowHandle(shortcut_targets.window));
  SetWindowSubclass(main, hotkey_procedure, kHotkeySubclassId, 0);
  bool registered = RegisterHotKey(main, kCaptureHotkeyId, kHotkeyModifiers, kHotkeyKey) != 0;
  describe_hotkey(main, static_cast<HWND>(WindowHandle(shortcut_targets.capture_button)),
                  registered);
  return registered;
}
