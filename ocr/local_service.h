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
