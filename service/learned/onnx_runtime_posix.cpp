// The runtime's library through the dynamic loader.
#include <dlfcn.h>

#include "service/learned/onnx_runtime.h"

namespace ocr_service {

GetApiBase open_onnx_library(const std::string &library_path, std::string &error) {
  // Kept open for the process's lifetime: sessions live until the workers end.
  void *library = dlopen(library_path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    const char *why = dlerror();
    error = why ? why : "cannot load " + library_path;
    return nullptr;
  }
  auto found = reinterpret_cast<GetApiBase>(dlsym(library, "OrtGetApiBase"));
  if (!found)
    error = library_path + " has no OrtGetApiBase";
  return found;
}

const char *onnx_library_file() {
  return "lib/libonnxruntime.so.1";
}

std::basic_string<ORTCHAR_T> onnx_path(const std::string &utf8_path) {
  return utf8_path;
}

} // namespace ocr_service
