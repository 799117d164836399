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

bool prepare_state_dir(const std::string &path, std::string &error) {
  std::error_code made;
  fs::path dir(path);
  if (dir.has_parent_path())
    fs::create_directories(dir.parent_path(), made);
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
    error = "cannot create the state directory " + path + ": " + std::strerror(errno);
    return false;
  }
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
    error = "the state directory " + path + " is not a directory";
    return false;
  }
  if (status.st_uid != ::geteuid()) {
    error = "the state directory " + path + " belongs to another user";
    return false;
  }
  if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    error = "the state directory " + path +
            " may be written by other users; make it the server's own (chmod 700)";
    return false;
  }
  if ((status.st_mode & 077) != 0)
    ::chmod(path.c_str(), 0700);
  return true;
}

bool write_state_file(const std::string &path, const std::string &contents, bool private_file,
                      std::string &error) {
  std::string temporary = path + ".tmp" + std::to_string(::getpid());
  // O_EXCL|O_NOFOLLOW: a file or link planted at the temporary name is
  // refused, not written through.
  int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                  private_file ? 0600 : 0644);
  if (fd < 0) {
    error = "cannot create " + temporary + ": " + std::strerror(errno);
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
