// The capture hotkey: from any program it runs "截图" as the button does and,
// when a region was copied, "开始识别" with the main window brought to the
// front. The key is the user's choice (settings.ini), Ctrl+Shift+Q until
// they make one.
#include <windows.h>

#include <commctrl.h>

#include <new>
#include <optional>
#include <string>

#include "app/notification_area.h"
#include "app/shortcuts.h"
#include "runtime/text/codepage.h"
#include "runtime/text/fatal.h"

namespace {

constexpr UINT_PTR kHotkeySubclassId = 0x16C0;

struct HotkeyState {
  std::optional<ShortcutTargets> targets;
  CaptureHotkey chosen = kDefaultCaptureHotkey;
  bool registered = false;
  HWND tooltip = nullptr;
};

HotkeyState &hotkey_state() {
  static HotkeyState state;
  return state;
}

HWND main_hwnd() {
  return static_cast<HWND>(WindowHandle(hotkey_state().targets->window));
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
  // A press while a capture runs, or while a message box, the settings or
  // the overlay hold the window (it is disabled then), does nothing.
  if (capture_under_way || !IsWindowEnabled(main))
    return;
  CaptureUnderWay under_way;
  ShortcutTargets &targets = *hotkey_state().targets;
  if (targets.capture() != 1)
    return;
  // Forward first and painted, so the user watches the recognition run; a
  // window closed to the notification area stays there.
  if (!main_window_in_notification_area()) {
    WindowLoad(targets.window.window());
    UpdateWindow(main);
  }
  targets.recognise_capture();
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
      hotkey_state().registered = false;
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

std::wstring wide_of_utf8(const std::string &utf8) {
  std::u16string wide = utf8_to_utf16(utf8);
  return std::wstring(wide.begin(), wide.end());
}

// What the capture button's tooltip says of the hotkey: its name, that
// another program holds it, or that it is off.
std::wstring hotkey_description() {
  const HotkeyState &state = hotkey_state();
  if (!state.chosen.on)
    return L"截图（快捷键已关闭，可在“设置”中打开）";
  std::wstring name = wide_of_utf8(hotkey_name_on_layout(state.chosen.modifiers, state.chosen.key));
  if (state.registered)
    return L"截图（快捷键 " + name + L"，在任何程序中都可用）";
  return L"截图（快捷键 " + name + L" 已被其他程序占用，请点此按钮）";
}

TTTOOLINFOW button_tool(HWND main, HWND button, wchar_t *text) {
  TTTOOLINFOW tool{};
  // The size every version of the common controls takes.
  tool.cbSize = TTTOOLINFOW_V2_SIZE;
  tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  tool.hwnd = main;
  tool.uId = reinterpret_cast<UINT_PTR>(button);
  tool.lpszText = text;
  return tool;
}

// The tooltip window belongs to the main window and goes with it; it is
// made once and its text follows every change of the key.
void describe_hotkey() {
  HotkeyState &state = hotkey_state();
  HWND main = main_hwnd();
  HWND button = static_cast<HWND>(WindowHandle(state.targets->capture_button));
  std::wstring text = hotkey_description();
  if (state.tooltip) {
    TTTOOLINFOW tool = button_tool(main, button, text.data());
    SendMessageW(state.tooltip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
    return;
  }
  INITCOMMONCONTROLSEX classes{sizeof classes, ICC_WIN95_CLASSES};
  InitCommonControlsEx(&classes);
  state.tooltip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                                  WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT,
                                  CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, main, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
  if (!state.tooltip)
    return;
  TTTOOLINFOW tool = button_tool(main, button, text.data());
  SendMessageW(state.tooltip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

bool register_hotkey(const CaptureHotkey &hotkey) {
  // MOD_NOREPEAT: a key held down captures once, not once per repeat.
  return RegisterHotKey(main_hwnd(), kCaptureHotkeyId, hotkey.modifiers | MOD_NOREPEAT,
                        hotkey.key) != 0;
}

} // namespace

bool install_capture_hotkey(const ShortcutTargets &shortcut_targets) {
  HotkeyState &state = hotkey_state();
  state.targets = shortcut_targets;
  state.chosen = read_capture_hotkey_setting();
  SetWindowSubclass(main_hwnd(), hotkey_procedure, kHotkeySubclassId, 0);
  state.registered = state.chosen.on && register_hotkey(state.chosen);
  describe_hotkey();
  return state.registered;
}

void capture_from_anywhere() {
  if (hotkey_state().targets)
    capture_by_hotkey(main_hwnd());
}

CaptureHotkey capture_hotkey() {
  return hotkey_state().chosen;
}

bool capture_hotkey_registered() {
  return hotkey_state().registered;
}

void release_capture_hotkey() {
  HotkeyState &state = hotkey_state();
  if (state.targets && state.registered) {
    UnregisterHotKey(main_hwnd(), kCaptureHotkeyId);
    state.registered = false;
  }
}

bool change_capture_hotkey(const CaptureHotkey &wanted) {
  HotkeyState &state = hotkey_state();
  if (!state.targets)
    return false;
  UnregisterHotKey(main_hwnd(), kCaptureHotkeyId);
  state.registered = false;
  if (wanted.on && !register_hotkey(wanted)) {
    // Taken: the key the user had stays theirs.
    state.registered = state.chosen.on && register_hotkey(state.chosen);
    describe_hotkey();
    return false;
  }
  state.chosen = wanted;
  state.registered = wanted.on;
  describe_hotkey();
  update_notification_icon();
  return true;
}
