#include "service/platform/environment.h"

#include <cstdlib>

namespace ocr_service {

void set_environment(const char *name, const char *value) {
  _putenv_s(name, value);
}

const char *null_device() {
  return "NUL";
}

} // namespace ocr_service
