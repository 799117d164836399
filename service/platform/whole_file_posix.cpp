#include "service/platform/whole_file.h"

#include <cstdio>
#include <memory>

namespace ocr_service {

namespace {

struct FileCloser {
  void operator()(std::FILE *file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

} // namespace

bool read_whole_file(const std::string &path, std::string &bytes, std::size_t limit) {
  File file(std::fopen(path.c_str(), "rb"));
  if (!file)
    return false;
  std::string read;
  char buffer[65536];
  for (;;) {
    std::size_t got = std::fread(buffer, 1, sizeof buffer, file.get());
    if (got == 0)
      break;
    if (read.size() + got > limit)
      return false;
    read.append(buffer, got);
  }
  if (std::ferror(file.get()))
    return false;
  bytes = std::move(read);
  return true;
}

bool file_readable(const std::string &path) {
  return File(std::fopen(path.c_str(), "rb")) != nullptr;
}

} // namespace ocr_service
