// Writing a whole file through a POSIX descriptor, for the state files.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <string>

namespace ocr_service {

// Writes all of contents, going on after interrupted writes, and flushes it
// to the disk; false (with errno set) when any of it fails.
inline bool write_all(int fd, const std::string &contents) {
  std::size_t done = 0;
  while (done < contents.size()) {
    ssize_t wrote = ::write(fd, contents.data() + done, contents.size() - done);
    if (wrote < 0 && errno == EINTR)
      continue;
    if (wrote <= 0)
      return false;
    done += static_cast<std::size_t>(wrote);
  }
  return ::fsync(fd) == 0;
}

} // namespace ocr_service
