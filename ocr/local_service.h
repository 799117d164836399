// Where the built-in service host points, for the launcher that starts the
// local OCR server beside the program: a host and port, and whether it is
// this machine (only then is there a local server to start).
#pragma once

#include <string>
#include <string_view>

struct ServiceAddress {
  std::string host;
  int port = 443; // https without a port
  bool valid = false;
};

// "host", "host:port" or "[v6]:port", as LUMISCRIBE_API_HOST is written.
ServiceAddress parse_service_address(std::string_view text);

// 127.0.0.1 (any 127.x.y.z), ::1 or localhost.
bool is_loopback_host(std::string_view host);

// lumiscribe-start.exe starts the program while the local server it started
// still loads its models; it holds this event (manual-reset, in the logon
// session's namespace) unset until the server answers or has ended.
inline constexpr wchar_t kLocalServerStartingEvent[] = L"Local\\Lumiscribe.LocalServerStarting";
// How long a recognition waits for that at most: the starter's own limit.
inline constexpr unsigned long kLocalServerStartMs = 120000;

// Returns once no local server is being started beside the program (at
// once when the program was not started that way), or after the limit.
void wait_while_local_server_starts();
