#include "tests/service/support/test_platform.h"

#include <winsock2.h>

#include <windows.h>

#include <filesystem>

namespace ocr_service::testing {

std::string make_temporary_directory() {
  std::error_code error;
  std::filesystem::path base = std::filesystem::temp_directory_path(error);
  if (error)
    return "";
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    std::filesystem::path dir =
        base / ("lumiscribe-ocr-test-" + std::to_string(GetCurrentProcessId()) + "-" +
                std::to_string(GetTickCount64() + attempt));
    if (CreateDirectoryW(dir.wstring().c_str(), nullptr))
      return dir.string();
  }
  return "";
}

std::intptr_t connect_loopback(int port, int timeout_seconds) {
  // httplib has started Winsock in this process already; this start is
  // counted and stays for the rest of the run.
  static WSADATA winsock;
  static int started = WSAStartup(MAKEWORD(2, 2), &winsock);
  if (started != 0)
    return -1;
  SOCKET sock = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<u_short>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (sock == INVALID_SOCKET ||
      connect(sock, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
    if (sock != INVALID_SOCKET)
      closesocket(sock);
    return -1;
  }
  DWORD timeout = static_cast<DWORD>(timeout_seconds) * 1000;
  setsockopt(sock, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char *>(&timeout),
             sizeof timeout);
  return static_cast<std::intptr_t>(sock);
}

void close_connection(std::intptr_t connection) {
  closesocket(static_cast<SOCKET>(connection));
}

} // namespace ocr_service::testing
