#include "service/platform/environment.h"

#include <windows.h>

#include <cstdlib>

#include "runtime/text/program_folder_win.h"
#include "service/platform/windows_text_win.h"

namespace ocr_service {

void set_environment(const char *name, const char *value) {
  _putenv_s(name, value);
}

std::string program_folder() {
  return utf8_of_wide(program_folder_wide());
}

const char *null_device() {
  return "NUL";
}

} // namespace ocr_service
