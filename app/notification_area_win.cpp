// The notification area's icon and menu, closing to it, and putting the icon
// back when the shell (Explorer) starts again.
#include <windows.h>

#include <commctrl.h>
#include <shellapi.h>

#include <cwchar>
#include <new>
#include <optional>

#include "app/notification_area.h"
#include "app/program_icon.h"
#include "app/program_options.h"
#include "runtime/handles/win_handles.h"
#include "runtime/text/codepage.h"
#include "runtime/text/fatal.h"

namespace {

constexpr UINT_PTR kTraySubclassId = 0x16D0;
constexpr UINT kIconId = 1;
// The icon's clicks, and a menu choice carried out once the menu has gone.
constexpr UINT kIconMessage = WM_APP + 0x2B0;
constexpr UINT kMenuChosen = WM_APP + 0x2B1;

enum MenuItem : UINT { kMenuCapture = 1, kMenuShow, kMenuSettings, kMenuQuit };

struct TrayState {
  std::optional<ShortcutTargets> targets;
  bool shown = false;
  bool in_tray = false; // the window hidden there by a close
  IconHandle icon;
};

TrayState &tray_state() {
  static TrayState state;
  return state;
}

HWND main_hwnd() {
  return static_cast<HWND>(WindowHandle(tray_state().targets->window));
}

// Sent to every top-level window when the taskbar is made again.
UINT taskbar_created_message() {
  static const UINT message = RegisterWindowMessageW(L"TaskbarCreated");
  return message;
}

NOTIFYICONDATAW icon_data(UINT flags) {
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof data;
  data.hWnd = main_hwnd();
  data.uID = kIconId;
  data.uFlags = flags;
  return data;
}

template <std::size_t N> void copy_into(wchar_t (&field)[N], const std::wstring &text) {
  std::wcsncpy(field, text.c_str(), N - 1);
  field[N - 1] = L'\0';
}

std::wstring hotkey_tip() {
  std::u16string name =
      utf8_to_utf16(hotkey_name_on_layout(capture_hotkey().modifiers, capture_hotkey().key));
  return L"Lumiscribe（截图快捷键 " + std::wstring(name.begin(), name.end()) + L"）";
}

// The small icon at the system's size for small icons (16 pixels at 100 %,
// 32 at 200 %), drawn for that size rather than stretched.
void load_icon() {
  HICON icon = nullptr;
  if (FAILED(LoadIconMetric(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kProgramIconId), LIM_SMALL,
                            &icon)))
    icon = static_cast<HICON>(
        LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kProgramIconId), IMAGE_ICON,
                   GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0));
  tray_state().icon.reset(icon);
}

bool add_icon() {
  load_icon();
  NOTIFYICONDATAW data = icon_data(NIF_MESSAGE | NIF_ICON | NIF_TIP);
  data.uCallbackMessage = kIconMessage;
  data.hIcon = tray_state().icon.get();
  copy_into(data.szTip, hotkey_tip());
  // A shell that kept the icon through its restart still has it.
  return Shell_NotifyIconW(NIM_ADD, &data) || Shell_NotifyIconW(NIM_MODIFY, &data);
}

void remove_icon() {
  NOTIFYICONDATAW data = icon_data(0);
  Shell_NotifyIconW(NIM_DELETE, &data);
  tray_state().shown = false;
}

// The first close to the notification area says where the window went.
void tell_where_the_window_went() {
  ProgramOptions &options = program_options();
  if (options.told_about_notification_area)
    return;
  std::u16string name =
      utf8_to_utf16(hotkey_name_on_layout(capture_hotkey().modifiers, capture_hotkey().key));
  notification_balloon(L"Lumiscribe 仍在运行", L"窗口已关闭到通知区域，按 " +
                                                   std::wstring(name.begin(), name.end()) +
                                                   L" 仍可截图识字。右键单击此图标可以退出。");
  options.told_about_notification_area = true;
  save_program_options(options);
}

void hide_in_tray(HWND main) {
  ShowWindow(main, SW_HIDE);
  tray_state().in_tray = true;
  tell_where_the_window_went();
}

// While a capture, a message box or the settings hold the window (it is
// disabled then), the menu only brings it forward.
void show_menu(HWND main) {
  MenuHandle menu(CreatePopupMenu());
  if (!menu)
    return;
  UINT busy = IsWindowEnabled(main) ? 0 : MF_GRAYED;
  AppendMenuW(menu.get(), MF_STRING | busy, kMenuCapture, L"截图");
  AppendMenuW(menu.get(), MF_STRING, kMenuShow, L"显示主窗口");
  AppendMenuW(menu.get(), MF_STRING | busy, kMenuSettings, L"设置");
  AppendMenuW(menu.get(), MF_SEPARATOR, 0, nullptr);
  AppendMenuW(menu.get(), MF_STRING | busy, kMenuQuit, L"退出");
  SetMenuDefaultItem(menu.get(), kMenuShow, FALSE);
  POINT at{};
  GetCursorPos(&at);
  // In front, or the menu would stay open when the user clicks elsewhere.
  SetForegroundWindow(main);
  UINT chosen = UINT(TrackPopupMenuEx(menu.get(), TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY,
                                      at.x, at.y, main, nullptr));
  PostMessageW(main, WM_NULL, 0, 0);
  if (chosen != 0)
    PostMessageW(main, kMenuChosen, chosen, 0);
}

void carry_out(HWND main, UINT item) {
  switch (item) {
  case kMenuCapture:
    capture_from_anywhere();
    break;
  case kMenuShow:
    show_main_window();
    break;
  case kMenuSettings:
    if (IsWindowEnabled(main))
      show_settings_window();
    break;
  case kMenuQuit:
    // As Esc does: the program ends.
    if (IsWindowEnabled(main))
      SendMessageW(main, WM_CLOSE, 0, 0);
    break;
  default:
    break;
  }
}

void icon_event(HWND main, LPARAM event) {
  switch (LOWORD(event)) {
  case WM_RBUTTONUP:
  case WM_CONTEXTMENU:
    show_menu(main);
    break;
  case WM_LBUTTONUP:
  case NIN_BALLOONUSERCLICK:
    show_main_window();
    break;
  default:
    break;
  }
}

// Closing by the close box, Alt+F4 or the system menu arrives as SC_CLOSE;
// Esc and a close asked for by another program (WM_CLOSE alone) end the
// program as before.
bool closes_to_tray(WPARAM command) {
  return (command & 0xFFF0) == SC_CLOSE && tray_state().shown &&
         program_options().keep_in_notification_area;
}

LRESULT handle(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == kIconMessage) {
    icon_event(hwnd, lparam);
    return 0;
  }
  if (message == kMenuChosen) {
    carry_out(hwnd, UINT(wparam));
    return 0;
  }
  if (message == taskbar_created_message()) {
    if (tray_state().shown)
      tray_state().shown = add_icon();
    return 0;
  }
  if (message == WM_SYSCOMMAND && closes_to_tray(wparam)) {
    hide_in_tray(hwnd);
    return 0;
  }
  if (message == WM_DESTROY)
    remove_icon();
  return DefSubclassProc(hwnd, message, wparam, lparam);
}

LRESULT CALLBACK tray_procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR id,
                                DWORD_PTR) {
  // No exception may leave a window procedure; ours are exhausted memory and
  // programming errors, both fatal.
  try {
    if (message == WM_NCDESTROY) {
      RemoveWindowSubclass(hwnd, tray_procedure, id);
      return DefSubclassProc(hwnd, message, wparam, lparam);
    }
    return handle(hwnd, message, wparam, lparam);
  } catch (const std::bad_alloc &) {
    FatalError("out of memory");
  } catch (...) {
    FatalError("the notification area failed");
  }
}

} // namespace

void install_notification_area(const ShortcutTargets &targets) {
  TrayState &state = tray_state();
  state.targets = targets;
  SetWindowSubclass(main_hwnd(), tray_procedure, kTraySubclassId, 0);
  update_notification_icon();
}

void update_notification_icon() {
  TrayState &state = tray_state();
  if (!state.targets)
    return;
  bool wanted = capture_hotkey().on;
  if (wanted)
    state.shown = add_icon(); // the tip follows a new key
  else if (state.shown)
    remove_icon();
  if (!state.shown && state.in_tray)
    show_main_window();
}

bool notification_icon_shown() {
  return tray_state().shown;
}

bool notification_balloon(const std::wstring &title, const std::wstring &text) {
  if (!tray_state().shown)
    return false;
  NOTIFYICONDATAW data = icon_data(NIF_INFO);
  copy_into(data.szInfoTitle, title);
  copy_into(data.szInfo, text);
  data.dwInfoFlags = NIIF_INFO;
  return Shell_NotifyIconW(NIM_MODIFY, &data) != 0;
}

void tell_capture_recognised(const std::wstring &beginning, bool copied) {
  if (!tray_state().targets)
    return;
  HWND main = main_hwnd();
  HWND front = GetForegroundWindow();
  if (IsWindowVisible(main) && front && (front == main || GetAncestor(front, GA_ROOTOWNER) == main))
    return;
  if (notification_balloon(copied ? L"识别完成，已复制到剪贴板" : L"识别完成", beginning))
    return;
  FLASHWINFO flash{};
  flash.cbSize = sizeof flash;
  flash.hwnd = main;
  flash.dwFlags = FLASHW_TRAY | FLASHW_TIMERNOFG;
  FlashWindowEx(&flash);
}

bool main_window_in_notification_area() {
  return tray_state().in_tray;
}

void show_main_window() {
  TrayState &state = tray_state();
  if (!state.targets)
    return;
  HWND main = main_hwnd();
  state.in_tray = false;
  ShowWindow(main, IsIconic(main) ? SW_RESTORE : SW_SHOW);
  // A message box or the settings over the window come forward with it.
  HWND in_front = GetLastActivePopup(main);
  SetForegroundWindow(in_front ? in_front : main);
}
