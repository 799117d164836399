#include "service/platform/connection_socket.h"

#include <winsock2.h>

#include <ws2tcpip.h>

#include <algorithm>

namespace ocr_service {
namespace {

SOCKET handle_of(std::intptr_t socket) {
  return socket < 0 ? INVALID_SOCKET : static_cast<SOCKET>(socket);
}

} // namespace

std::string peer_address(std::intptr_t socket) {
  SOCKET handle = handle_of(socket);
  sockaddr_storage address{};
  int size = sizeof address;
  if (handle == INVALID_SOCKET ||
      getpeername(handle, reinterpret_cast<sockaddr *>(&address), &size) != 0)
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
  SOCKET handle = handle_of(socket);
  if (handle != INVALID_SOCKET)
    shutdown(handle, SD_BOTH);
}

void set_socket_timeouts(std::intptr_t socket, int seconds) {
  DWORD timeout = static_cast<DWORD>(seconds) * 1000;
  for (int option : {SO_RCVTIMEO, SO_SNDTIMEO})
    setsockopt(handle_of(socket), SOL_SOCKET, option, reinterpret_cast<const char *>(&timeout),
               sizeof timeout);
}

void close_socket(std::intptr_t socket) {
  SOCKET handle = handle_of(socket);
  if (handle != INVALID_SOCKET)
    closesocket(handle);
}

long receive_bytes(std::intptr_t socket, char *data, std::size_t size) {
  int n = recv(handle_of(socket), data, static_cast<int>(std::min<std::size_t>(size, 1 << 30)), 0);
  return n == SOCKET_ERROR ? -1 : n;
}

long send_bytes(std::intptr_t socket, const char *data, std::size_t size) {
  int n = send(handle_of(socket), data, static_cast<int>(std::min<std::size_t>(size, 1 << 30)), 0);
  return n == SOCKET_ERROR ? -1 : n;
}

void raise_listen_backlog(std::intptr_t socket) {
  SOCKET handle = handle_of(socket);
  if (handle != INVALID_SOCKET)
    listen(handle, SOMAXCONN);
}

} // namespace ocr_service
