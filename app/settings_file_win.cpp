// settings.ini in the user's roaming application data: what the user chose
// in the settings window, read at start. Paths stay wide throughout, so a
// user folder of any name works.
#include <windows.h>

#include <shlobj.h>

#include <string>

#include "app/program_options.h"
#include "app/shortcuts.h"

namespace {

const wchar_t kHotkeySection[] = L"capture hotkey";
const wchar_t kWindowSection[] = L"window";
const wchar_t kResultSection[] = L"result";
const wchar_t kRecognitionSection[] = L"recognition";

// %APPDATA%\Lumiscribe\settings.ini; empty when the folder is not known.
std::wstring settings_path() {
  wchar_t app_data[MAX_PATH] = {};
  if (FAILED(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, app_data)))
    return {};
  return std::wstring(app_data) + L"\\Lumiscribe\\settings.ini";
}

int read_number(const std::wstring &path, const wchar_t *name, int fallback,
                const wchar_t *section = kHotkeySection) {
  return int(GetPrivateProfileIntW(section, name, fallback, path.c_str()));
}

bool write_number(const std::wstring &path, const wchar_t *name, unsigned value,
                  const wchar_t *section = kHotkeySection) {
  std::wstring text = std::to_wstring(value);
  return WritePrivateProfileStringW(section, name, text.c_str(), path.c_str()) != 0;
}

// The service's own name of the language ("GER"); a name it does not have
// gives the default.
RecognitionLanguage read_language(const std::wstring &path) {
  wchar_t value[32] = {};
  GetPrivateProfileStringW(kRecognitionSection, L"language", L"", value, 32, path.c_str());
  std::string ascii;
  for (const wchar_t *at = value; *at; ++at)
    ascii += *at < 0x80 ? char(*at) : '?';
  return language_of_value(ascii).value_or(RecognitionLanguage::ChineseEnglish);
}

bool write_language(const std::wstring &path, RecognitionLanguage language) {
  std::string ascii = language_type_value(language);
  std::wstring value(ascii.begin(), ascii.end());
  return WritePrivateProfileStringW(kRecognitionSection, L"language", value.c_str(),
                                    path.c_str()) != 0;
}

bool make_settings_folder(const std::wstring &path) {
  std::wstring folder = path.substr(0, path.rfind(L'\\'));
  return CreateDirectoryW(folder.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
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
  if (path.empty() || !make_settings_folder(path))
    return false;
  return write_number(path, L"on", hotkey.on ? 1 : 0) &&
         write_number(path, L"modifiers", hotkey.modifiers) &&
         write_number(path, L"key", hotkey.key);
}

ProgramOptions &program_options() {
  static ProgramOptions options = read_program_options();
  return options;
}

ProgramOptions read_program_options() {
  ProgramOptions options;
  std::wstring path = settings_path();
  if (path.empty() || GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES)
    return options;
  options.keep_in_notification_area =
      read_number(path, L"keep_in_notification_area", 1, kWindowSection) != 0;
  options.told_about_notification_area =
      read_number(path, L"told_about_notification_area", 0, kWindowSection) != 0;
  int copy = read_number(path, L"copy", int(CopyResult::AfterHotkey), kResultSection);
  // A number by hand outside the three gives the default.
  if (copy >= int(CopyResult::Never) && copy <= int(CopyResult::Always))
    options.copy_result = CopyResult(copy);
  options.recognition.language = read_language(path);
  options.recognition.paragraphs = read_number(path, L"paragraphs", 0, kRecognitionSection) != 0;
  return options;
}

bool save_program_options(const ProgramOptions &options) {
  std::wstring path = settings_path();
  if (path.empty() || !make_settings_folder(path))
    return false;
  return write_number(path, L"keep_in_notification_area", options.keep_in_notification_area,
                      kWindowSection) &&
         write_number(path, L"told_about_notification_area", options.told_about_notification_area,
                      kWindowSection) &&
         write_number(path, L"copy", unsigned(options.copy_result), kResultSection) &&
         write_language(path, options.recognition.language) &&
         write_number(path, L"paragraphs", options.recognition.paragraphs, kRecognitionSection);
}
