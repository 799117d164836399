#include "ocr/local_service.h"

#include <charconv>

namespace {

bool parse_port(std::string_view digits, int &port) {
  if (digits.empty() || digits.size() > 5)
    return false;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
  return error == std::errc() && end == digits.data() + digits.size() && port > 0 && port <= 65535;
}

} // namespace

ServiceAddress parse_service_address(std::string_view text) {
  ServiceAddress address;
  std::string_view host = text, port;
  if (!text.empty() && text.front() == '[') {
    std::size_t close = text.find(']');
    if (close == std::string_view::npos)
      return address;
    host = text.substr(1, close - 1);
    std::string_view rest = text.substr(close + 1);
    if (!rest.empty() && (rest.front() != ':' || rest.size() == 1))
      return address;
    port = rest.empty() ? rest : rest.substr(1);
  } else if (std::size_t colon = text.find(':'); colon != std::string_view::npos) {
    if (text.find(':', colon + 1) != std::string_view::npos)
      return address; // a bare IPv6 address needs its brackets
    host = text.substr(0, colon);
    port = text.substr(colon + 1);
    if (port.empty())
      return address;
  }
  if (host.empty() || (!port.empty() && !parse_port(port, address.port)))
    return address;
  address.host = std::string(host);
  address.valid = true;
  return address;
}

bool is_loopback_host(std::string_view host) {
  if (host == "localhost" || host == "::1")
    return true;
  if (host.substr(0, 4) != "127.")
    return false;
  int dots = 0;
  for (char c : host) {
    if (c == '.')
      ++dots;
    else if (c < '0' || c > '9')
      return false;
  }
  return dots == 3 && host.back() != '.';
}
