// The runtime's DLL through the Windows loader. Its own dependencies (the
// Visual C++ runtime) are looked for beside it first.
#include <windows.h>

#include "service/learned/onnx_runtime.h"
#include "service/platform/windows_text_win.h"

namespace ocr_service {

GetApiBase open_onnx_library(const std::string &library_path, std::string &error) {
  // Kept loaded for the process's lifetime: sessions live until the workers end.
  HMODULE library =
      LoadLibraryExW(wide_of_utf8(library_path).c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!library) {
    error = "cannot load " + library_path + " (error " + std::to_string(GetLastError()) + ")";
    return nullptr;
  }
  auto found = reinterpret_cast<GetApiBase>(
      reinterpret_cast<void (*)()>(GetProcAddress(library, "OrtGetApiBase")));
  if (!found)
    error = library_path + " has no OrtGetApiBase";
  return found;
}

const char *onnx_library_file() {
  return "lib/onnxruntime.dll";
}

std::basic_string<ORTCHAR_T> onnx_path(const std::string &utf8_path) {
  return wide_of_utf8(utf8_path);
}

} // namespace ocr_service
