#include "service/platform/environment.h"

#include <cstdlib>

namespace ocr_service {

void set_environment(const char *name, const char *value) {
  setenv(name, value, 1);
}

const char *null_device() {
  return "/dev/null";
}

} // namespace ocr_service
