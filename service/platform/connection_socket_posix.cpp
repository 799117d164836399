#include "service/platform/connection_socket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace ocr_service {

std::string peer_address(std::intptr_t socket) {
  sockaddr_storage address{};
  socklen_t size = sizeof address;
  if (socket < 0 ||
      getpeername(static_cast<int>(socket), reinterpret_cast<sockaddr *>(&address), &size) != 0)
    return "";
  char text[INET6_ADDRSTRLEN] = "";
  if (address.ss_family == AF_INET) {
    inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in *>(&address)->sin_addr, text, sizeof text);
  } else if (address.ss_family == AF_INET6) {
    inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6 *>(&address)->sin6_addr, text, sizeof text);
  }
  return text;
}

void cut_connection(std::intptr_t socket) {
  if (socket >= 0)
    shutdown(static_cast<int>(socket), SHUT_RDWR);
}

void set_socket_timeouts(std::intptr_t socket, int seconds) {
  timeval timeout{seconds, 0};
  for (int option : {SO_RCVTIMEO, SO_SNDTIMEO})
    setsockopt(static_cast<int>(socket), SOL_SOCKET, option, &timeout, sizeof timeout);
}

void close_socket(std::intptr_t socket) {
  if (socket >= 0)
    close(static_cast<int>(socket));
}

long receive_bytes(std::intptr_t socket, char *data, std::size_t size) {
  return static_cast<long>(recv(static_cast<int>(socket), data, size, 0));
}

long send_bytes(std::intptr_t socket, const char *data, std::size_t size) {
  return static_cast<long>(send(static_cast<int>(socket), data, size, MSG_NOSIGNAL));
}

void raise_listen_backlog(std::intptr_t socket) {
  if (socket >= 0)
    listen(static_cast<int>(socket), SOMAXCONN);
}

} // namespace ocr_service
