// The probe's commands for the settings window, settings.ini and a
// clipboard that another program holds or fills with a huge bitmap:
//
//   wait-settings MS        until the settings window shows, filled in (at
//                           most MS ms)
//   settings-gone MS        until it has gone (at most MS ms)
//   settings-field-rect     ok LEFT TOP RIGHT BOTTOM of its hotkey field
//   settings-field          ok FLAGS KEY: the combination the field holds
//                           (HOTKEYF_* bits, virtual key; both decimal)
//   settings-field-set FLAGS KEY  puts a combination in the field as the
//                           field itself would (HKM_SETHOTKEY)
//   settings-status         ok HEX: the line that says what happened (UTF-8)
//   settings-switch 0|1     turns the hotkey's switch off or on
//   settings-language HEX   chooses the language listed with this name (UTF-8)
//   settings-paragraphs 0|1 turns "合并为段落" off or on
//   settings-recognition    ok HEX 0|1: the language shown (its name, UTF-8)
//                           and whether "合并为段落" is on
//   settings-ok             presses 确定 (answers at once)
//   settings-cancel         presses 取消 (answers at once)
//   remove-settings         deletes %APPDATA%\Lumiscribe\settings.ini
//   read-settings           ok HEX of the file's bytes, or ok none
//   write-settings HEX      makes the file hold these bytes (and its folder)
//   hold-clipboard MS       opens the clipboard and keeps it open for MS ms
//                           (another thread closes it); ok once it is open
//   clipboard-put-huge W H  puts a W x H one-bit bitmap on the clipboard
#include <windows.h>

#include <commctrl.h>
#include <shlobj.h>

#include <sstream>
#include <string>

void probe_reply(const std::string &line);

namespace {

constexpr int kHotkeyField = 101;
constexpr int kOnSwitch = 102;
constexpr int kStatusLine = 103;
constexpr int kLanguageChoice = 106;
constexpr int kParagraphSwitch = 107;

std::string hex(const std::string &bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char byte : bytes) {
    out += digits[byte >> 4];
    out += digits[byte & 15];
  }
  return out;
}

std::string utf8(const std::wstring &text) {
  int size =
      WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
  std::string narrow(std::size_t(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), narrow.data(), size, nullptr,
                      nullptr);
  return narrow;
}

std::wstring wide(const std::string &text) {
  int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
  std::wstring out(std::size_t(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), out.data(), size);
  return out;
}

HWND settings_window() {
  return FindWindowW(L"#32770", L"Lumiscribe 设置");
}

bool poll(int milliseconds, bool (*condition)()) {
  for (int waited = 0; waited <= milliseconds; waited += 20) {
    if (condition())
      return true;
    Sleep(20);
  }
  return false;
}

std::wstring settings_file() {
  wchar_t app_data[MAX_PATH] = {};
  SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, app_data);
  return std::wstring(app_data) + L"\\Lumiscribe\\settings.ini";
}

void read_settings() {
  HANDLE file = CreateFileW(settings_file().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    probe_reply("ok none");
    return;
  }
  char buffer[4096];
  DWORD got = 0;
  ReadFile(file, buffer, sizeof buffer, &got, nullptr);
  CloseHandle(file);
  probe_reply("ok " + hex(std::string(buffer, got)));
}

std::string from_hex(const std::string &text) {
  std::string bytes;
  for (std::size_t i = 0; i + 1 < text.size(); i += 2)
    bytes += char(std::stoi(text.substr(i, 2), nullptr, 16));
  return bytes;
}

void write_settings(const std::string &hex_bytes) {
  std::wstring path = settings_file();
  CreateDirectoryW(path.substr(0, path.rfind(L'\\')).c_str(), nullptr);
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  std::string bytes = from_hex(hex_bytes);
  DWORD written = 0;
  bool done = file != INVALID_HANDLE_VALUE &&
              WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr) &&
              written == bytes.size();
  if (file != INVALID_HANDLE_VALUE)
    CloseHandle(file);
  probe_reply(done ? "ok" : "error write");
}

DWORD WINAPI hold_clipboard(void *parameter) {
  auto *held = static_cast<std::pair<HANDLE, DWORD> *>(parameter);
  bool open = OpenClipboard(nullptr) != 0;
  HANDLE opened = held->first;
  DWORD milliseconds = held->second;
  delete held;
  if (!open)
    return 1;
  SetEvent(opened);
  Sleep(milliseconds);
  CloseClipboard();
  return 0;
}

void start_holding_clipboard(DWORD milliseconds) {
  HANDLE opened = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE thread = CreateThread(nullptr, 0, hold_clipboard,
                               new std::pair<HANDLE, DWORD>(opened, milliseconds), 0, nullptr);
  bool open = thread && WaitForSingleObject(opened, 30000) == WAIT_OBJECT_0;
  if (thread)
    CloseHandle(thread);
  CloseHandle(opened);
  probe_reply(open ? "ok" : "error clipboard");
}

void put_huge_bitmap(int width, int height) {
  HBITMAP bitmap = CreateBitmap(width, height, 1, 1, nullptr);
  bool put =
      bitmap && OpenClipboard(nullptr) && EmptyClipboard() && SetClipboardData(CF_BITMAP, bitmap);
  CloseClipboard();
  probe_reply(put ? "ok" : "error clipboard");
}

void settings_window_command(const std::string &command, std::istringstream &arguments,
                             HWND dialog) {
  if (command == "settings-field-rect") {
    RECT rect{};
    GetWindowRect(GetDlgItem(dialog, kHotkeyField), &rect);
    probe_reply("ok " + std::to_string(rect.left) + " " + std::to_string(rect.top) + " " +
                std::to_string(rect.right) + " " + std::to_string(rect.bottom));
  } else if (command == "settings-field") {
    WORD value = WORD(SendDlgItemMessageW(dialog, kHotkeyField, HKM_GETHOTKEY, 0, 0));
    probe_reply("ok " + std::to_string(HIBYTE(value)) + " " + std::to_string(LOBYTE(value)));
  } else if (command == "settings-field-set") {
    int flags = 0, key = 0;
    arguments >> flags >> key;
    SendDlgItemMessageW(dialog, kHotkeyField, HKM_SETHOTKEY, MAKEWORD(key, flags), 0);
    probe_reply("ok");
  } else if (command == "settings-status") {
    wchar_t text[512] = {};
    GetDlgItemTextW(dialog, kStatusLine, text, 512);
    probe_reply("ok " + hex(utf8(text)));
  } else if (command == "settings-switch") {
    int on = 0;
    arguments >> on;
    SendDlgItemMessageW(dialog, kOnSwitch, BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
    probe_reply("ok");
  } else if (command == "settings-language") {
    std::string name;
    arguments >> name;
    LRESULT at = SendDlgItemMessageW(dialog, kLanguageChoice, CB_FINDSTRINGEXACT, WPARAM(-1),
                                     LPARAM(wide(from_hex(name)).c_str()));
    if (at != CB_ERR)
      SendDlgItemMessageW(dialog, kLanguageChoice, CB_SETCURSEL, WPARAM(at), 0);
    probe_reply(at != CB_ERR ? "ok" : "error no such language");
  } else if (command == "settings-paragraphs") {
    int on = 0;
    arguments >> on;
    CheckDlgButton(dialog, kParagraphSwitch, on ? BST_CHECKED : BST_UNCHECKED);
    probe_reply("ok");
  } else if (command == "settings-recognition") {
    wchar_t name[64] = {};
    GetDlgItemTextW(dialog, kLanguageChoice, name, 64);
    bool on = IsDlgButtonChecked(dialog, kParagraphSwitch) == BST_CHECKED;
    probe_reply("ok " + hex(utf8(name)) + (on ? " 1" : " 0"));
  } else if (command == "settings-ok" || command == "settings-cancel") {
    WORD button = command == "settings-ok" ? IDOK : IDCANCEL;
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
                 LPARAM(GetDlgItem(dialog, button)));
    probe_reply("ok");
  }
}

} // namespace

// True when the command was one of these.
bool settings_command(const std::string &command, std::istringstream &arguments) {
  int milliseconds = 0;
  if (command == "wait-settings") {
    arguments >> milliseconds;
    // Shown only once its controls hold the present settings.
    probe_reply(poll(milliseconds, [] { return IsWindowVisible(settings_window()) != 0; })
                    ? "ok"
                    : "error no settings");
  } else if (command == "settings-gone") {
    arguments >> milliseconds;
    probe_reply(poll(milliseconds, [] { return settings_window() == nullptr; })
                    ? "ok"
                    : "error settings stay");
  } else if (command.rfind("settings-", 0) == 0) {
    HWND dialog = settings_window();
    if (dialog)
      settings_window_command(command, arguments, dialog);
    else
      probe_reply("error no settings");
  } else if (command == "remove-settings") {
    bool gone = DeleteFileW(settings_file().c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND ||
                GetLastError() == ERROR_PATH_NOT_FOUND;
    probe_reply(gone ? "ok" : "error remove");
  } else if (command == "read-settings") {
    read_settings();
  } else if (command == "write-settings") {
    std::string hex_bytes;
    arguments >> hex_bytes;
    write_settings(hex_bytes);
  } else if (command == "hold-clipboard") {
    arguments >> milliseconds;
    start_holding_clipboard(DWORD(milliseconds));
  } else if (command == "clipboard-put-huge") {
    int width = 0, height = 0;
    arguments >> width >> height;
    put_huge_bitmap(width, height);
  } else {
    return false;
  }
  return true;
}
