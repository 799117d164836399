#include "service/platform/private_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "service/platform/write_all_posix.h"

namespace ocr_service {

PrivateFileResult create_private_file(const std::string &path, const std::string &contents,
                                      std::string &error) {
  std::string temporary = path + ".tmp" + std::to_string(::getpid());
  // O_EXCL|O_NOFOLLOW: a file or link planted at the temporary name is
  // refused, not written through.
  int fd =
      ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    error = "cannot create " + temporary + ": " + std::strerror(errno);
    return PrivateFileResult::failed;
  }
  // The mode given to open() is narrowed by the umask, never widened; fchmod
  // makes it exactly owner-only whatever the umask is.
  bool written = ::fchmod(fd, 0600) == 0 && write_all(fd, contents);
  int write_errno = errno;
  ::close(fd);
  if (!written) {
    ::unlink(temporary.c_str());
    error = "cannot write " + temporary + ": " + std::strerror(write_errno);
    return PrivateFileResult::failed;
  }
  // link() fails when the name is taken, unlike rename(): a file another
  // process made first is kept.
  PrivateFileResult result = PrivateFileResult::created;
  if (::link(temporary.c_str(), path.c_str()) != 0) {
    if (errno == EEXIST) {
      result = PrivateFileResult::exists;
    } else {
      error = "cannot create " + path + ": " + std::strerror(errno);
      result = PrivateFileResult::failed;
    }
  }
  ::unlink(temporary.c_str());
  return result;
}

bool readable_by_others(const std::string &path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && (status.st_mode & (S_IRGRP | S_IROTH)) != 0;
}

std::string private_file_problem(const std::string &path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0)
    return std::string("cannot be examined: ") + std::strerror(errno);
  if (!S_ISREG(status.st_mode))
    return "is not a regular file";
  // The effective user: the one whose files the process opens.
  uid_t user = ::geteuid();
  if (status.st_uid != user)
    return "belongs to uid " + std::to_string(status.st_uid) + ", not to uid " +
           std::to_string(user) + " that the server runs as; make it the server's own (chown)";
  if ((status.st_mode & (S_IRGRP | S_IROTH)) != 0)
    return "may be read by other users; make it readable by its owner alone (chmod 600)";
  if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0)
    return "may be written by other users; make it writable by its owner alone (chmod 600)";
  return {};
}

} // namespace ocr_service
