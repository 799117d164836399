#include "service/platform/environment.h"

#include <unistd.h>

#include <cstdlib>

namespace ocr_service {

void set_environment(const char *name, const char *value) {
  setenv(name, value, 1);
}

std::string program_folder() {
  std::string path(4096, '\0');
  ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
  if (length <= 0 || static_cast<std::size_t>(length) >= path.size())
    return {};
  path.resize(static_cast<std::size_t>(length));
  return path.substr(0, path.find_last_of('/'));
}

const char *null_device() {
  return "/dev/null";
}

} // namespace ocr_service
