#include "runtime/text/program_folder_win.h"

#include <windows.h>

std::wstring program_folder_wide() {
  // A folder name is not held to MAX_PATH: the buffer grows until the whole
  // name fits.
  std::wstring module(MAX_PATH, L'\0');
  for (;;) {
    DWORD size = GetModuleFileNameW(nullptr, module.data(), static_cast<DWORD>(module.size()));
    if (size == 0)
      return {};
    if (size < module.size()) {
      module.resize(size);
      break;
    }
    module.resize(module.size() * 2);
  }
  std::size_t separator = module.find_last_of(L"\\/");
  return separator == std::wstring::npos ? std::wstring() : module.substr(0, separator);
}
