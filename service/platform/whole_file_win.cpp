#include "service/platform/whole_file.h"

#include <windows.h>

#include <algorithm>

#include "service/platform/windows_text_win.h"

namespace ocr_service {

namespace {

struct FileHandle {
  HANDLE handle;
  explicit FileHandle(const std::string &path)
      : handle(CreateFileW(wide_of_utf8(path).c_str(), GENERIC_READ,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)) {}
  ~FileHandle() {
    if (handle != INVALID_HANDLE_VALUE)
      CloseHandle(handle);
  }
  FileHandle(const FileHandle &) = delete;
  FileHandle &operator=(const FileHandle &) = delete;
  bool open() const { return handle != INVALID_HANDLE_VALUE; }
};

} // namespace

bool read_whole_file(const std::string &path, std::string &bytes, std::size_t limit) {
  FileHandle file(path);
  LARGE_INTEGER size{};
  if (!file.open() || !GetFileSizeEx(file.handle, &size) || size.QuadPart < 0 ||
      static_cast<unsigned long long>(size.QuadPart) > limit)
    return false;
  std::string read(static_cast<std::size_t>(size.QuadPart), '\0');
  std::size_t done = 0;
  while (done < read.size()) {
    DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(read.size() - done, 1u << 24)), got = 0;
    if (!ReadFile(file.handle, read.data() + done, chunk, &got, nullptr) || got == 0)
      return false;
    done += got;
  }
  bytes = std::move(read);
  return true;
}

bool file_readable(const std::string &path) {
  return FileHandle(path).open();
}

} // namespace ocr_service
