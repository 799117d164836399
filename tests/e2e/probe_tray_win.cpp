// The probe's commands for the notification area, the main window's
// visibility, the result box's selection and text on the clipboard:
//
//   tray-icon               ok 1 while the program's icon is in the
//                           notification area, else ok 0 (the shell accepts
//                           a change to an icon it holds, and refuses one to
//                           an icon it has not)
//   tray-rect               ok LEFT TOP RIGHT BOTTOM on the screen of the
//                           first icon in the shell's notification area,
//                           shown again if tray-hide hid it
//   tray-hide               hides the window that shows the notification
//                           area's icons, when there is one (the icons stay)
//   taskbar-created         takes the program's icon away and tells the
//                           program the taskbar was made again, as a
//                           restarted shell does
//   balloon MS              ok HEX: the text (UTF-8) of the balloon the shell
//                           shows from the notification area (at most MS ms)
//   menu MS                 ok LEFT TOP RIGHT BOTTOM of the menu that shows
//                           (at most MS ms)
//   no-menu MS              ok once no menu shows (at most MS ms)
//   visible                 ok 1 while the main window shows, else ok 0
//   selection               ok START END of the result box's selection
//   clipboard-unicode       ok HEX: the clipboard's Unicode text as UTF-8, or
//                           ok none
#include <windows.h>

#include <commctrl.h>
#include <shellapi.h>

#include <sstream>
#include <string>

void probe_reply(const std::string &line);

namespace {

// The program's one icon.
constexpr UINT kIconId = 1;

std::string hex_of_utf8(const wchar_t *text) {
  int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string utf8(std::size_t(size > 0 ? size : 1), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8.data(), size, nullptr, nullptr);
  utf8.resize(utf8.size() - 1);
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char byte : utf8) {
    out += digits[byte >> 4];
    out += digits[byte & 15];
  }
  return out;
}

bool poll(int milliseconds, bool (*condition)()) {
  for (int waited = 0; waited <= milliseconds; waited += 20) {
    if (condition())
      return true;
    Sleep(20);
  }
  return false;
}

NOTIFYICONDATAW program_icon(HWND main) {
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof data;
  data.hWnd = main;
  data.uID = kIconId;
  return data;
}

bool icon_present(HWND main) {
  NOTIFYICONDATAW data = program_icon(main);
  return Shell_NotifyIconW(NIM_MODIFY, &data) != 0;
}

// The window that shows the notification area's icons: the taskbar's, or,
// on an X display without a tray of its own, the one Wine's X11 driver
// shows in its place.
HWND shown_tray() {
  for (const wchar_t *name : {L"Shell_TrayWnd", L"__winex11_standalone_tray"}) {
    HWND tray = FindWindowW(name, nullptr);
    if (tray && IsWindowVisible(tray))
      return tray;
  }
  return nullptr;
}

HWND standalone_tray() {
  return FindWindowW(L"__winex11_standalone_tray", nullptr);
}

bool menu_shows() {
  HWND menu = FindWindowW(L"#32768", nullptr);
  return menu && IsWindowVisible(menu);
}

// The shell's balloon: a tooltip of another process, shown as a balloon.
HWND shown_balloon() {
  HWND found = nullptr;
  EnumWindows(
      [](HWND hwnd, LPARAM result) -> BOOL {
        wchar_t name[32] = {};
        GetClassNameW(hwnd, name, 32);
        DWORD owner = 0;
        GetWindowThreadProcessId(hwnd, &owner);
        if (owner == GetCurrentProcessId() || !IsWindowVisible(hwnd) ||
            _wcsicmp(name, L"tooltips_class32") != 0 ||
            !(GetWindowLongPtrW(hwnd, GWL_STYLE) & TTS_BALLOON))
          return TRUE;
        *reinterpret_cast<HWND *>(result) = hwnd;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

void balloon(int milliseconds) {
  HWND shown = nullptr;
  for (int waited = 0; waited <= milliseconds && !shown; waited += 20) {
    shown = shown_balloon();
    if (!shown)
      Sleep(20);
  }
  if (!shown) {
    probe_reply("error no balloon");
    return;
  }
  wchar_t text[512] = {};
  DWORD_PTR copied = 0;
  SendMessageTimeoutW(shown, WM_GETTEXT, 512, reinterpret_cast<LPARAM>(text), SMTO_BLOCK, 30000,
                      &copied);
  probe_reply("ok " + hex_of_utf8(text));
}

void clipboard_unicode() {
  if (!OpenClipboard(nullptr)) {
    probe_reply("error clipboard");
    return;
  }
  HANDLE data = GetClipboardData(CF_UNICODETEXT);
  const auto *text = data ? static_cast<const wchar_t *>(GlobalLock(data)) : nullptr;
  std::string answer = text ? "ok " + hex_of_utf8(text) : "ok none";
  if (text)
    GlobalUnlock(data);
  CloseClipboard();
  probe_reply(answer);
}

// The window's one edit box, wherever it sits among the controls.
HWND result_box(HWND main) {
  HWND found = nullptr;
  EnumChildWindows(
      main,
      [](HWND hwnd, LPARAM result) -> BOOL {
        wchar_t name[16] = {};
        GetClassNameW(hwnd, name, 16);
        if (_wcsicmp(name, L"Edit") != 0)
          return TRUE;
        *reinterpret_cast<HWND *>(result) = hwnd;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

void main_window_command(const std::string &command, HWND main) {
  if (command == "tray-icon") {
    probe_reply(icon_present(main) ? "ok 1" : "ok 0");
  } else if (command == "taskbar-created") {
    NOTIFYICONDATAW data = program_icon(main);
    Shell_NotifyIconW(NIM_DELETE, &data);
    SendMessageW(main, RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
    probe_reply("ok");
  } else if (command == "visible") {
    probe_reply(IsWindowVisible(main) ? "ok 1" : "ok 0");
  } else if (command == "selection") {
    DWORD start = 0, end = 0;
    HWND edit = result_box(main);
    SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    probe_reply("ok " + std::to_string(start) + " " + std::to_string(end));
  }
}

} // namespace

// True when the command was one of these.
bool tray_command(const std::string &command, std::istringstream &arguments, HWND (*find_main)()) {
  int milliseconds = 0;
  if (command == "tray-hide") {
    // The shell shows its window once it has taken the icon, a moment after
    // the program asked.
    HWND main = find_main();
    if (main && icon_present(main))
      poll(5000, [] { return standalone_tray() && IsWindowVisible(standalone_tray()); });
    if (HWND tray = standalone_tray(); tray && IsWindowVisible(tray))
      ShowWindow(tray, SW_HIDE);
    probe_reply("ok");
  } else if (command == "tray-rect") {
    if (HWND tray = standalone_tray(); tray && !IsWindowVisible(tray))
      ShowWindow(tray, SW_SHOWNOACTIVATE);
    poll(30000, [] { return shown_tray() != nullptr; });
    // The first icon: a square as high as the client area, at its start.
    RECT client{};
    HWND tray = shown_tray();
    if (!tray || !GetClientRect(tray, &client)) {
      probe_reply("error no tray");
      return true;
    }
    POINT corner{0, 0};
    ClientToScreen(tray, &corner);
    probe_reply("ok " + std::to_string(corner.x) + " " + std::to_string(corner.y) + " " +
                std::to_string(corner.x + client.bottom) + " " +
                std::to_string(corner.y + client.bottom));
  } else if (command == "menu" || command == "no-menu") {
    arguments >> milliseconds;
    bool wanted = command == "menu";
    bool met =
        wanted ? poll(milliseconds, menu_shows) : poll(milliseconds, [] { return !menu_shows(); });
    RECT rect{};
    if (met && wanted)
      GetWindowRect(FindWindowW(L"#32768", nullptr), &rect);
    probe_reply(!met     ? (wanted ? "error no menu" : "error menu stays")
                : wanted ? "ok " + std::to_string(rect.left) + " " + std::to_string(rect.top) +
                               " " + std::to_string(rect.right) + " " + std::to_string(rect.bottom)
                         : "ok");
  } else if (command == "balloon") {
    arguments >> milliseconds;
    balloon(milliseconds);
  } else if (command == "clipboard-unicode") {
    clipboard_unicode();
  } else if (command == "tray-icon" || command == "taskbar-created" || command == "visible" ||
             command == "selection") {
    HWND main = find_main();
    if (main)
      main_window_command(command, main);
    else
      probe_reply("error no main window");
  } else {
    return false;
  }
  return true;
}
