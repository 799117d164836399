#include "service/platform/environment.h"

#include <windows.h>

#include <cstdlib>

#include "service/platform/windows_text_win.h"

namespace ocr_service {

void set_environment(const char *name, const char *value) {
  _putenv_s(name, value);
}

std::string program_folder() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0)
      return {};
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(path.size() * 2);
  }
  return utf8_of_wide(path.substr(0, path.find_last_of(L"\\/")));
}

const char *null_device() {
  return "NUL";
}

} // namespace ocr_service
