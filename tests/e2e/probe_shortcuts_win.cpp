// The probe's commands for the capture hotkey and for pictures pasted or
// dropped on the main window:
//
//   focus-elsewhere         shows a window of the probe's own and makes it the
//                           foreground window
//   foreground              ok main, ok overlay or ok other: who is in front
//   hold-hotkey [MODS KEY]  the probe takes a hotkey for itself (RegisterHotKey
//                           modifiers and virtual key, in decimal; Ctrl+Shift+Q
//                           when none is given); ok, or error taken
//   clipboard-text HEX      puts the UTF-8 text HEX (in hex) on the clipboard
//   clipboard-files PATHS   puts a file list on the clipboard
//   drop PATHS              drops the files on the main window as the shell
//                           does: a WM_DROPFILES whose file list lies in the
//                           program's own memory
//   tooltip MS              ok HEX: the text of the tooltip that shows (at
//                           most MS ms)
//
// PATHS: Windows paths separated by '|'.
#include <shlobj.h>
#include <windows.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

void probe_reply(const std::string &line);

namespace {

std::wstring wide(const std::string &utf8) {
  int size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
  std::wstring text(std::size_t(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), text.data(), size);
  return text;
}

std::string hex_of_utf8(const std::wstring &text) {
  int size =
      WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
  std::string utf8(std::size_t(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), utf8.data(), size, nullptr,
                      nullptr);
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char byte : utf8) {
    out += digits[byte >> 4];
    out += digits[byte & 15];
  }
  return out;
}

std::string from_hex(const std::string &hex) {
  std::string bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes += char(std::stoi(hex.substr(i, 2), nullptr, 16));
  return bytes;
}

std::wstring class_of(HWND hwnd) {
  wchar_t name[64] = {};
  GetClassNameW(hwnd, name, 64);
  return name;
}

std::wstring text_of(HWND hwnd) {
  wchar_t text[1024] = {};
  DWORD_PTR copied = 0;
  SendMessageTimeoutW(hwnd, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text), SMTO_BLOCK, 30000,
                      &copied);
  return text;
}

bool poll(int milliseconds, const auto &condition) {
  for (int waited = 0; waited <= milliseconds; waited += 20) {
    if (condition())
      return true;
    Sleep(20);
  }
  return false;
}

// A file list as the shell hands it over: a DROPFILES header, then the
// names, each ended by a zero, and one more zero.
std::string drop_files_block(const std::string &paths) {
  std::wstring names;
  std::istringstream list(paths);
  std::string path;
  while (std::getline(list, path, '|'))
    names += wide(path) + L'\0';
  names += L'\0';
  DROPFILES header{};
  header.pFiles = sizeof header;
  header.fWide = TRUE;
  std::string block(reinterpret_cast<const char *>(&header), sizeof header);
  block.append(reinterpret_cast<const char *>(names.data()), names.size() * sizeof(wchar_t));
  return block;
}

// The shell gives the receiver a file list in the receiver's own memory, so
// the list is written into the program's memory and its address posted. The
// program's DragFinish cannot free memory that its heap did not hand out;
// the few bytes stay there until the program ends.
void drop(HWND main, const std::string &paths) {
  std::string block = drop_files_block(paths);
  DWORD process_id = 0;
  GetWindowThreadProcessId(main, &process_id);
  HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_WRITE, FALSE, process_id);
  void *remote = process ? VirtualAllocEx(process, nullptr, block.size(), MEM_COMMIT | MEM_RESERVE,
                                          PAGE_READWRITE)
                         : nullptr;
  bool written = remote && WriteProcessMemory(process, remote, block.data(), block.size(), nullptr);
  if (process)
    CloseHandle(process);
  bool posted = written && PostMessageW(main, WM_DROPFILES, WPARAM(remote), 0);
  probe_reply(posted ? "ok" : "error drop");
}

bool put_on_clipboard(UINT format, const std::string &bytes) {
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
  if (!memory)
    return false;
  std::memcpy(GlobalLock(memory), bytes.data(), bytes.size());
  GlobalUnlock(memory);
  bool put = OpenClipboard(nullptr) && EmptyClipboard() && SetClipboardData(format, memory);
  CloseClipboard();
  if (!put)
    GlobalFree(memory);
  return put;
}

void clipboard_text(const std::string &hex) {
  std::wstring text = wide(from_hex(hex)) + L'\0';
  std::string bytes(reinterpret_cast<const char *>(text.data()), text.size() * sizeof(wchar_t));
  probe_reply(put_on_clipboard(CF_UNICODETEXT, bytes) ? "ok" : "error clipboard");
}

// The probe's own window, on a thread that keeps its messages flowing.
HWND elsewhere = nullptr;

DWORD WINAPI run_elsewhere(void *ready) {
  elsewhere = CreateWindowExW(0, L"Static", L"elsewhere", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 1300,
                              600, 400, 300, nullptr, nullptr, nullptr, nullptr);
  SetEvent(static_cast<HANDLE>(ready));
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0)
    DispatchMessageW(&message);
  return 0;
}

void focus_elsewhere() {
  if (!elsewhere) {
    HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE thread = CreateThread(nullptr, 0, run_elsewhere, ready, 0, nullptr);
    WaitForSingleObject(ready, 30000);
    CloseHandle(ready);
    CloseHandle(thread);
  }
  SetForegroundWindow(elsewhere);
  bool in_front = poll(30000, [] { return GetForegroundWindow() == elsewhere; });
  probe_reply(in_front ? "ok" : "error not in front");
}

void foreground(HWND main) {
  HWND front = GetForegroundWindow();
  if (front && front == main)
    probe_reply("ok main");
  else if (front && class_of(front) == L"LumiscribeWindow")
    probe_reply("ok overlay");
  else
    probe_reply("ok other");
}

HWND shown_tooltip(DWORD process_id) {
  struct Search {
    DWORD process;
    HWND found = nullptr;
  } search{process_id};
  EnumWindows(
      [](HWND hwnd, LPARAM parameter) -> BOOL {
        auto &s = *reinterpret_cast<Search *>(parameter);
        DWORD owner = 0;
        GetWindowThreadProcessId(hwnd, &owner);
        if (owner == s.process && IsWindowVisible(hwnd) &&
            _wcsicmp(class_of(hwnd).c_str(), TOOLTIPS_CLASSW) == 0) {
          s.found = hwnd;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

void main_window_command(const std::string &command, std::istringstream &arguments, HWND main) {
  int milliseconds = 0;
  if (command == "foreground") {
    foreground(main);
  } else if (command == "drop") {
    std::string paths;
    std::getline(arguments >> std::ws, paths);
    drop(main, paths);
  } else if (command == "tooltip") {
    arguments >> milliseconds;
    DWORD process_id = 0;
    GetWindowThreadProcessId(main, &process_id);
    HWND tip = nullptr;
    poll(milliseconds, [&] { return (tip = shown_tooltip(process_id)) != nullptr; });
    probe_reply(tip ? "ok " + hex_of_utf8(text_of(tip)) : "error no tooltip");
  }
}

} // namespace

// True when the command was one of these.
bool shortcut_command(const std::string &command, std::istringstream &arguments,
                      HWND (*find_main)()) {
  std::string rest;
  if (command == "focus-elsewhere") {
    focus_elsewhere();
  } else if (command == "hold-hotkey") {
    unsigned modifiers = 0, key = 0;
    if (!(arguments >> modifiers >> key)) {
      modifiers = MOD_CONTROL | MOD_SHIFT;
      key = 'Q';
    }
    probe_reply(RegisterHotKey(nullptr, 1, modifiers, key) ? "ok" : "error taken");
  } else if (command == "clipboard-text") {
    arguments >> rest;
    clipboard_text(rest);
  } else if (command == "clipboard-files") {
    std::getline(arguments >> std::ws, rest);
    std::string block = drop_files_block(rest);
    probe_reply(put_on_clipboard(CF_HDROP, block) ? "ok" : "error clipboard");
  } else {
    for (const char *name : {"foreground", "drop", "tooltip"})
      if (command == name) {
        HWND main = find_main();
        if (main)
          main_window_command(command, arguments, main);
        else
          probe_reply("error no main window");
        return true;
      }
    return false;
  }
  return true;
}
