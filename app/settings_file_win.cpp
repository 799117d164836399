// settings.ini in the user's roaming application data: what the user chose
// in the settings window, read at start. Paths stay wide throughout, so a
// user folder of any name works.
#include <windows.h>

#include <shlobj.h>

#include <string>

#include "app/shortcuts.h"

namespace {

const wchar_t kHotkeySection[] = L"capture hotkey";

// %APPDATA%\Lumiscribe\settings.ini; empty when the folder is not known.
std::wstring settings_path() {
  wchar_t app_data[MAX_PATH] = {};
  if (FAILED(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, app_data)))
    return {};
  return std::wstring(app_data) + L"\\Lumiscribe\\settings.ini";
}

int read_number(const std::wstring &path, const wchar_t *name, int fallback) {
  return int(GetPrivateProfileIntW(kHotkeySection, name, fallback, path.c_str()));
}

bool write_number(const std::wstring &path, const wchar_t *name, unsigned value) {
  std::wstring text = std::to_wstring(value);
  return WritePrivateProfileStringW(kHotkeySection, name, text.c_str(), path.c_str()) != 0;
}

} // namespace

CaptureHotkey read_capture_hotkey_setting() {
  std::wstring path = settings_path();
  if (path.empty() || GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES)
    return kDefaultCaptureHotkey;
  CaptureHotkey hotkey;
  hotkey.on = read_number(path, L"on", 1) != 0;
  hotkey.modifiers = unsigned(read_number(path, L"modifiers", 0)) &
                     (kHotkeyAlt | kHotkeyCtrl | kHotkeyShift | kHotkeyWin);
  hotkey.key = unsigned(read_number(path, L"key", 0));
  // A file edited by hand into a key that would eat typing, or none at all,
  // gives the default key, on or off as the file says.
  if (hotkey.key > 0xFE || hotkey_problem(hotkey.modifiers, hotkey.key) != HotkeyProblem::None) {
    hotkey.modifiers = kDefaultCaptureHotkey.modifiers;
    hotkey.key = kDefaultCaptureHotkey.key;
  }
  return hotkey;
}

bool save_capture_hotkey_setting(const CaptureHotkey &hotkey) {
  std::wstring path = settings_path();
  if (path.empty())
    return false;
  std::wstring folder = path.substr(0, path.rfind(L'\\'));
  if (!CreateDirectoryW(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
    return false;
  return write_number(path, L"on", hotkey.on ? 1 : 0) &&
         write_number(path, L"modifiers", hotkey.modifiers) &&
         write_number(path, L"key", hotkey.key);
}
