#include "tests/service/support/test_platform.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdlib>

namespace ocr_service::testing {

std::string make_temporary_directory() {
  char pattern[] = "/tmp/lumiscribe-ocr-test-XXXXXX";
  const char *made = mkdtemp(pattern);
  return made ? made : "";
}

std::intptr_t connect_loopback(int port, int timeout_seconds) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
    if (fd >= 0)
      ::close(fd);
    return -1;
  }
  timeval timeout{timeout_seconds, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  return fd;
}

void close_connection(std::intptr_t connection) {
  ::close(static_cast<int>(connection));
}

} // namespace ocr_service::testing
