#include <windows.h>

#include <string>

#include "runtime/text/codepage.h"

void show_fatal_report(const char *message) {
  std::u16string wide = cp936_to_utf16(message);
  MessageBoxW(nullptr, reinterpret_cast<const wchar_t *>(wide.c_str()), L"Lumiscribe",
              MB_OK | MB_ICONERROR | MB_TASKMODAL);
}
