// lumiscribe_probe: the end-to-end tests' (and `make run`'s) hands and eyes
// on a running Lumiscribe. It reads commands from standard input, one a line,
// and answers each with one line ("ok ..." or "error ..."), through window
// messages only:
//
//   wait MS                 until the main window exists (at most MS ms)
//   alive                   ok 1 while the main window exists, else ok 0
//   text SELECTOR           ok HEX: the control's text as UTF-8, in hex
//   lines SELECTOR          ok N, then the text's N lines as UTF-8
//   checked SELECTOR        ok 1 or ok 0
//   enabled SELECTOR        ok 1 or ok 0
//   press SELECTOR          clicks a button; answers "ok" once its handler is
//                           done, or "ok box" as soon as the handler shows a
//                           message box (the handler then waits for it)
//   box [MS]                ok CAPTION TEXT (each UTF-8 in hex) of the message
//                           box owned by the main window, once it shows (at
//                           most MS ms, default 0), or error no box
//   dismiss                 presses the message box's OK and answers once the
//                           box has gone and the handler that showed it is
//                           done
//   rect SELECTOR           ok LEFT TOP RIGHT BOTTOM on the screen
//   client SELECTOR         ok WIDTH HEIGHT of its client area
//   place SELECTOR          ok LEFT TOP WIDTH HEIGHT in its parent's client area
//   pixel SELECTOR X Y      ok RRGGBB at client point X, Y (read from the screen;
//                           answers while the program is busy)
//   cursor                  ok HANDLE: the pointer shown now, as a number
//   pointer                 ok X Y: where the pointer is, once Wine's own
//                           record of it agrees with the X server's
//   close                   asks the main window to close
//   begin-press SELECTOR    clicks a button and answers at once; the click's
//                           handler runs on (a capture's overlay, say)
//   end-press MS            once the handler of begin-press has returned
//                           (at most MS ms)
//   wait-overlay MS         until the capture overlay is shown with its hint
//                           panel in place (at most MS ms)
//   wait-overlay-shown MS   until the capture overlay is shown, wherever its
//                           panel is (at most MS ms)
//   wait-no-overlay MS      until no capture overlay is left (at most MS ms)
//   close-overlay           asks the capture overlay to close
//   clipboard               ok WIDTH HEIGHT BITS of the clipboard's bitmap, or
//                           ok none
//   clipboard-clear         empties the clipboard
//   clipboard-put W H RRGGBB  puts a W x H bitmap of one colour there
//   quit                    ends the probe
//
// The commands for the capture hotkey, paste and drop are listed in
// probe_shortcuts_win.cpp, those for the settings window and a held
// clipboard in probe_settings_win.cpp, those for the notification area, the
// window's visibility, the result box's selection and text on the
// clipboard in probe_tray_win.cpp.
//
// SELECTOR: main, edit (the result box), picture (the preview box),
// "button:TEXT" / "radio:TEXT" / "group:TEXT" with the control's caption in
// UTF-8, overlay (the capture overlay) or panel (its hint panel).
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <io.h>
#include <sstream>
#include <string>
#include <vector>

bool shortcut_command(const std::string &command, std::istringstream &arguments,
                      HWND (*find_main)());
bool settings_command(const std::string &command, std::istringstream &arguments);
bool tray_command(const std::string &command, std::istringstream &arguments, HWND (*find_main)());

namespace {

std::wstring from_utf8(const std::string &text) {
  int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
  std::wstring wide(std::size_t(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), wide.data(), size);
  return wide;
}

std::string to_utf8(const std::wstring &text) {
  int size =
      WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
  std::string narrow(std::size_t(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), narrow.data(), size, nullptr,
                      nullptr);
  return narrow;
}

std::wstring window_text(HWND hwnd) {
  LRESULT length = 0;
  SendMessageTimeoutW(hwnd, WM_GETTEXTLENGTH, 0, 0, SMTO_BLOCK, 120000,
                      reinterpret_cast<PDWORD_PTR>(&length));
  std::wstring text(std::size_t(length) + 1, L'\0');
  LRESULT copied = 0;
  SendMessageTimeoutW(hwnd, WM_GETTEXT, WPARAM(text.size()), reinterpret_cast<LPARAM>(text.data()),
                      SMTO_BLOCK, 120000, reinterpret_cast<PDWORD_PTR>(&copied));
  text.resize(std::size_t(copied));
  return text;
}

std::wstring class_of(HWND hwnd) {
  wchar_t name[64] = {};
  GetClassNameW(hwnd, name, 64);
  return name;
}

bool is_main_window(HWND hwnd, bool ask_the_window) {
  if (class_of(hwnd) != L"LumiscribeWindow")
    return false;
  if (ask_the_window)
    return window_text(hwnd).rfind(L"Lumiscribe", 0) == 0;
  // The caption as the system keeps it: asks the window nothing, so it
  // answers while the program is busy (a press waiting for the service).
  wchar_t caption[256] = {};
  GetWindowTextW(hwnd, caption, 256);
  return std::wstring(caption).rfind(L"Lumiscribe", 0) == 0;
}

// The main window. Asking the window itself for its caption passes over a
// window left behind by a program that is ending; `busy_ok` looks without
// asking, for looking at a window whose program is busy.
HWND main_window(bool busy_ok = false) {
  struct Wanted {
    bool busy_ok;
    HWND found = nullptr;
  } wanted{busy_ok};
  EnumWindows(
      [](HWND hwnd, LPARAM parameter) -> BOOL {
        auto &w = *reinterpret_cast<Wanted *>(parameter);
        if (is_main_window(hwnd, !w.busy_ok)) {
          w.found = hwnd;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&wanted));
  return wanted.found;
}

struct Search {
  std::wstring class_name;
  std::wstring text;
  bool by_text = false;
  LONG button_type = -1;
  HWND found = nullptr;
};

// The capture overlay: the program's window without a caption.
HWND overlay_window() {
  HWND found = nullptr;
  EnumWindows(
      [](HWND hwnd, LPARAM result) -> BOOL {
        if (class_of(hwnd) == L"LumiscribeWindow" && window_text(hwnd).empty()) {
          *reinterpret_cast<HWND *>(result) = hwnd;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

HWND overlay_panel(HWND overlay) {
  return overlay ? FindWindowExW(overlay, nullptr, L"LumiscribePicture", nullptr) : nullptr;
}

HWND find_control(HWND main, const std::string &selector) {
  if (selector == "main")
    return main;
  if (selector == "overlay")
    return overlay_window();
  if (selector == "panel")
    return overlay_panel(overlay_window());
  Search search;
  if (selector == "edit") {
    search.class_name = L"Edit";
  } else if (selector == "picture") {
    search.class_name = L"LumiscribePicture";
  } else if (selector.rfind("button:", 0) == 0 || selector.rfind("radio:", 0) == 0 ||
             selector.rfind("group:", 0) == 0) {
    search.class_name = L"Button";
    search.by_text = true;
    search.button_type = selector[0] == 'r'   ? BS_AUTORADIOBUTTON
                         : selector[0] == 'g' ? BS_GROUPBOX
                                              : BS_PUSHBUTTON;
    search.text = from_utf8(selector.substr(selector.find(':') + 1));
  } else {
    return nullptr;
  }
  EnumChildWindows(
      main,
      [](HWND hwnd, LPARAM parameter) -> BOOL {
        auto &s = *reinterpret_cast<Search *>(parameter);
        if (_wcsicmp(class_of(hwnd).c_str(), s.class_name.c_str()) != 0)
          return TRUE;
        LONG type = LONG(GetWindowLongPtrW(hwnd, GWL_STYLE) & BS_TYPEMASK);
        if (type == BS_DEFPUSHBUTTON)
          type = BS_PUSHBUTTON;
        if (s.button_type >= 0 && type != s.button_type)
          return TRUE;
        if (s.by_text && window_text(hwnd) != s.text)
          return TRUE;
        s.found = hwnd;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

void reply(const std::string &line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

std::string hex(const std::string &bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char byte : bytes) {
    out += digits[byte >> 4];
    out += digits[byte & 15];
  }
  return out;
}

// A message box (class #32770) that the main window owns.
HWND message_box(HWND main) {
  struct OwnedBox {
    HWND owner;
    HWND found = nullptr;
  } search{main};
  EnumWindows(
      [](HWND hwnd, LPARAM parameter) -> BOOL {
        auto &s = *reinterpret_cast<OwnedBox *>(parameter);
        if (class_of(hwnd) == L"#32770" && GetWindow(hwnd, GW_OWNER) == s.owner &&
            IsWindowVisible(hwnd)) {
          s.found = hwnd;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// The box's message: the texts of its static controls (the icon has none).
std::wstring message_box_text(HWND box) {
  std::wstring text;
  EnumChildWindows(
      box,
      [](HWND hwnd, LPARAM parameter) -> BOOL {
        if (_wcsicmp(class_of(hwnd).c_str(), L"Static") == 0)
          *reinterpret_cast<std::wstring *>(parameter) += window_text(hwnd);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&text));
  return text;
}

// A click whose handler is still running, pressed by `press`.
struct PendingPress {
  HWND button = nullptr;
  bool done = false;
  HANDLE thread = nullptr;
};
PendingPress *pending = nullptr;

DWORD WINAPI click_and_wait(void *parameter) {
  auto *press = static_cast<PendingPress *>(parameter);
  DWORD_PTR result = 0;
  press->done = SendMessageTimeoutW(press->button, BM_CLICK, 0, 0, SMTO_BLOCK, 300000, &result);
  return 0;
}

// Waits for the pending click's handler; false when it did not end in time.
bool finish_pending(DWORD milliseconds) {
  if (!pending)
    return true;
  bool ended = WaitForSingleObject(pending->thread, milliseconds) == WAIT_OBJECT_0;
  ended = ended && pending->done;
  CloseHandle(pending->thread);
  delete pending;
  pending = nullptr;
  return ended;
}

void press(HWND main, HWND button) {
  if (!finish_pending(300000)) {
    reply("error earlier press timed out");
    return;
  }
  pending = new PendingPress{button};
  pending->thread = CreateThread(nullptr, 0, click_and_wait, pending, 0, nullptr);
  // Answers when the click's handler has returned (a recognition included),
  // or when it shows a message box and waits for the user.
  for (int waited = 0; waited < 300000; waited += 10) {
    if (WaitForSingleObject(pending->thread, 10) == WAIT_OBJECT_0) {
      reply(finish_pending(0) ? "ok" : "error press timed out");
      return;
    }
    if (message_box(main)) {
      reply("ok box");
      return;
    }
  }
  reply("error press timed out");
}

// The box the main window owns, waiting up to `milliseconds` for it.
HWND wait_for_box(HWND main, int milliseconds) {
  HWND box = message_box(main);
  for (int waited = 0; !box && waited < milliseconds; waited += 10) {
    Sleep(10);
    box = message_box(main);
  }
  return box;
}

void box_command(HWND main, const std::string &command, std::istringstream &arguments) {
  int milliseconds = 0;
  if (command == "box")
    arguments >> milliseconds;
  HWND box = wait_for_box(main, milliseconds);
  if (!box) {
    reply("error no box");
  } else if (command == "box") {
    reply("ok " + hex(to_utf8(window_text(box))) + " " + hex(to_utf8(message_box_text(box))));
  } else {
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    int waited = 0;
    for (; IsWindow(box) && waited < 300000; waited += 10)
      Sleep(10);
    reply(!IsWindow(box) && finish_pending(300000) ? "ok" : "error handler did not end");
  }
}

void wait_for_main(int milliseconds) {
  for (int waited = 0; waited <= milliseconds; waited += 50) {
    if (main_window()) {
      reply("ok");
      return;
    }
    Sleep(50);
  }
  reply("error no main window");
}

void send_lines(const std::string &text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find("\r\n", start);
    if (end == std::string::npos)
      end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  reply("ok " + std::to_string(lines.size()));
  for (const auto &line : lines)
    reply(line);
}

void pixel(HWND hwnd, int x, int y) {
  // What the window shows once the paints a handler asked for are done: a
  // press answers when its handler ends, and the repaint it caused may still
  // wait in the window's queue on a busy machine.
  RedrawWindow(GetAncestor(hwnd, GA_ROOT), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
  POINT at{x, y};
  ClientToScreen(hwnd, &at);
  HDC screen = GetDC(nullptr);
  COLORREF colour = GetPixel(screen, at.x, at.y);
  ReleaseDC(nullptr, screen);
  char text[16];
  std::snprintf(text, sizeof text, "%02x%02x%02x", GetRValue(colour), GetGValue(colour),
                GetBValue(colour));
  reply(std::string("ok ") + text);
}

// Shown, and its panel at rest after sliding in: top 10 in the overlay at
// 96 DPI, scaled like the panel's width (172 at 96 DPI) above.
bool overlay_ready() {
  HWND overlay = overlay_window();
  HWND panel = overlay_panel(overlay);
  if (!overlay || !panel || !IsWindowVisible(overlay) || !IsWindowVisible(panel))
    return false;
  RECT rect;
  GetWindowRect(panel, &rect);
  MapWindowPoints(HWND_DESKTOP, overlay, reinterpret_cast<POINT *>(&rect), 2);
  return rect.top == MulDiv(10, rect.right - rect.left, 172);
}

void wait_until(bool (*condition)(), int milliseconds, const char *failure) {
  for (int waited = 0; waited <= milliseconds; waited += 20) {
    if (condition()) {
      reply("ok");
      return;
    }
    Sleep(20);
  }
  reply(failure);
}

// begin-press: the click runs on a thread of its own, so the probe can go on
// answering while the handler (a capture's modal overlay) runs.
HANDLE press_thread = nullptr;

DWORD WINAPI press_in_background(LPVOID hwnd) {
  DWORD_PTR result = 0;
  SendMessageTimeoutW(static_cast<HWND>(hwnd), BM_CLICK, 0, 0, SMTO_BLOCK, 600000, &result);
  return 0;
}

void end_press(int milliseconds) {
  if (!press_thread) {
    reply("error no press under way");
    return;
  }
  if (WaitForSingleObject(press_thread, DWORD(milliseconds)) != WAIT_OBJECT_0) {
    reply("error press still under way");
    return;
  }
  CloseHandle(press_thread);
  press_thread = nullptr;
  reply("ok");
}

void clipboard_bitmap() {
  if (!OpenClipboard(nullptr)) {
    reply("error clipboard");
    return;
  }
  auto bitmap = static_cast<HBITMAP>(GetClipboardData(CF_BITMAP));
  BITMAP record{};
  if (bitmap && GetObjectW(bitmap, sizeof record, &record))
    reply("ok " + std::to_string(record.bmWidth) + " " + std::to_string(record.bmHeight) + " " +
          std::to_string(record.bmBitsPixel));
  else
    reply("ok none");
  CloseClipboard();
}

void clipboard_put(std::istringstream &arguments) {
  int width = 0, height = 0;
  std::string colour;
  arguments >> width >> height >> colour;
  unsigned long rgb = std::stoul(colour.empty() ? "0" : colour, nullptr, 16);
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
  ReleaseDC(nullptr, screen);
  HGDIOBJ previous = SelectObject(memory, bitmap);
  HBRUSH brush = CreateSolidBrush(RGB(rgb >> 16, (rgb >> 8) & 0xFF, rgb & 0xFF));
  RECT all{0, 0, width, height};
  FillRect(memory, &all, brush);
  DeleteObject(brush);
  SelectObject(memory, previous);
  DeleteDC(memory);
  bool put = OpenClipboard(nullptr) && EmptyClipboard() && SetClipboardData(CF_BITMAP, bitmap);
  CloseClipboard();
  reply(put ? "ok" : "error clipboard");
}

bool overlay_command(const std::string &command, std::istringstream &arguments) {
  int milliseconds = 0;
  if (command == "wait-overlay") {
    arguments >> milliseconds;
    wait_until(overlay_ready, milliseconds, "error no overlay");
  } else if (command == "wait-overlay-shown") {
    arguments >> milliseconds;
    wait_until([] { return overlay_window() && IsWindowVisible(overlay_window()) != 0; },
               milliseconds, "error no overlay");
  } else if (command == "wait-no-overlay") {
    arguments >> milliseconds;
    wait_until([] { return overlay_window() == nullptr; }, milliseconds, "error overlay stays");
  } else if (command == "close-overlay") {
    HWND overlay = overlay_window();
    if (overlay)
      PostMessageW(overlay, WM_CLOSE, 0, 0);
    reply(overlay ? "ok" : "error no overlay");
  } else if (command == "end-press") {
    arguments >> milliseconds;
    end_press(milliseconds);
  } else if (command == "clipboard") {
    clipboard_bitmap();
  } else if (command == "clipboard-clear") {
    bool emptied = OpenClipboard(nullptr) && EmptyClipboard();
    CloseClipboard();
    reply(emptied ? "ok" : "error clipboard");
  } else if (command == "clipboard-put") {
    clipboard_put(arguments);
  } else {
    return false;
  }
  return true;
}

void control_command(const std::string &command, HWND hwnd, std::istringstream &arguments) {
  if (command == "text") {
    reply("ok " + hex(to_utf8(window_text(hwnd))));
  } else if (command == "lines") {
    send_lines(to_utf8(window_text(hwnd)));
  } else if (command == "checked") {
    reply(SendMessageW(hwnd, BM_GETCHECK, 0, 0) == BST_CHECKED ? "ok 1" : "ok 0");
  } else if (command == "enabled") {
    reply(IsWindowEnabled(hwnd) ? "ok 1" : "ok 0");
  } else if (command == "press") {
    press(GetAncestor(hwnd, GA_ROOT), hwnd);
  } else if (command == "begin-press") {
    if (press_thread) {
      reply("error a press is under way");
      return;
    }
    press_thread = CreateThread(nullptr, 0, press_in_background, hwnd, 0, nullptr);
    reply(press_thread ? "ok" : "error no thread");
  } else if (command == "rect") {
    RECT rect;
    GetWindowRect(hwnd, &rect);
    reply("ok " + std::to_string(rect.left) + " " + std::to_string(rect.top) + " " +
          std::to_string(rect.right) + " " + std::to_string(rect.bottom));
  } else if (command == "client") {
    RECT rect;
    GetClientRect(hwnd, &rect);
    reply("ok " + std::to_string(rect.right) + " " + std::to_string(rect.bottom));
  } else if (command == "place") {
    RECT rect;
    GetWindowRect(hwnd, &rect);
    MapWindowPoints(HWND_DESKTOP, GetParent(hwnd), reinterpret_cast<POINT *>(&rect), 2);
    reply("ok " + std::to_string(rect.left) + " " + std::to_string(rect.top) + " " +
          std::to_string(rect.right - rect.left) + " " + std::to_string(rect.bottom - rect.top));
  } else if (command == "pixel") {
    int x = 0, y = 0;
    arguments >> x >> y;
    pixel(hwnd, x, y);
  } else {
    reply("error unknown command");
  }
}

bool run_command(const std::string &line) {
  std::istringstream arguments(line);
  std::string command;
  arguments >> command;
  if (command == "quit")
    return false;
  if (settings_command(command, arguments))
    return true;
  if (shortcut_command(command, arguments, [] { return main_window(); }))
    return true;
  if (tray_command(command, arguments, [] { return main_window(); }))
    return true;
  if (command == "wait") {
    int milliseconds = 0;
    arguments >> milliseconds;
    wait_for_main(milliseconds);
    return true;
  }
  if (overlay_command(command, arguments))
    return true;
  if (command == "cursor") {
    // The handle alone: another process's cursor cannot be looked into, but
    // a change of handle while the mouse stays put is a change of shape.
    CURSORINFO info{};
    info.cbSize = sizeof info;
    GetCursorInfo(&info);
    reply("ok " + std::to_string(reinterpret_cast<std::uintptr_t>(info.hCursor)));
    return true;
  }
  if (command == "pointer") {
    // Wine answers GetCursorPos from its record of the pointer for 100 ms
    // after the record last changed, and a pointer moved by X over none of
    // its windows leaves the record as it was: a program that shows or hides
    // a window or sets its cursor shape then keeps reading the old place.
    // Read once the record has aged, the answer comes from the X server, and
    // putting the pointer there again makes the record agree.
    Sleep(150);
    POINT at{};
    GetCursorPos(&at);
    SetCursorPos(at.x, at.y);
    reply("ok " + std::to_string(at.x) + " " + std::to_string(at.y));
    return true;
  }
  HWND main = main_window(command == "pixel");
  if (command == "alive") {
    reply(main ? "ok 1" : "ok 0");
    return true;
  }
  if (!main) {
    reply("error no main window");
    return true;
  }
  if (command == "box" || command == "dismiss") {
    box_command(main, command, arguments);
    return true;
  }
  if (command == "close") {
    PostMessageW(main, WM_CLOSE, 0, 0);
    reply("ok");
    return true;
  }
  if (command == "move-main") {
    // Out of the way of a picture on the screen the test captures.
    int left = 0, top = 0;
    arguments >> left >> top;
    SetWindowPos(main, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    reply("ok");
    return true;
  }
  std::string selector;
  std::getline(arguments >> std::ws, selector, command == "pixel" ? ' ' : '\n');
  HWND control = find_control(main, selector);
  if (!control) {
    reply("error no control " + selector);
    return true;
  }
  control_command(command, control, arguments);
  return true;
}

} // namespace

void probe_reply(const std::string &line) {
  reply(line);
}

int main() {
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  char buffer[4096];
  while (std::fgets(buffer, sizeof buffer, stdin)) {
    std::string line(buffer);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
      line.pop_back();
    if (line.empty())
      continue;
    if (!run_command(line))
      break;
  }
  return 0;
}
