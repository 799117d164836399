#include "service/platform/state_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "service/platform/write_all_posix.h"

namespace ocr_service {
namespace {

namespace fs = std::filesystem;

} // namespace

std::string default_state_dir() {
  const char *state = std::getenv("XDG_STATE_HOME");
  if (state && *state == '/')
    return (fs::path(state) / "lumiscribe").string();
  const char *home = std::getenv("HOME");
  return (fs::path(home && *home ? home : ".") / ".local" / "state" / "lumiscribe").string();
}

bool write_state_file(const std::string &path, const std::string &contents, bool private_file,
                      std::string &error) {
  std::string temporary = path + ".tmp" + std::to_string(::getpid());
  int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC,
                  private_file ? 0600 : 0644);
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  bool ok = write_all(fd, contents);
  int write_errno = errno;
  ::close(fd);
  if (ok && std::rename(temporary.c_str(), path.c_str()) == 0)
    return true;
  error = std::strerror(ok ? errno : write_errno);
  ::unlink(temporary.c_str());
  return false;
}

} // namespace ocr_service
