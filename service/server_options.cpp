#include "service/server_options.h"

#include <charconv>

#include "service/access/connection_guard.h"

namespace ocr_service {
namespace {

bool parse_int(const std::string &text, int low, int high, int &value) {
  int parsed = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
  if (error != std::errc() || end != text.data() + text.size() || parsed < low || parsed > high)
    return false;
  value = parsed;
  return true;
}

// Options that take a value; the value is the next argument or follows '='.
bool apply_value(ServerOptions &options, const std::string &name, const std::string &value,
                 std::string &error) {
  if (name == "--listen") {
    if (!parse_listen_address(value, options.host, options.port))
      error = "bad address for --listen: " + value;
  } else if (name == "--cert") {
    options.cert_file = value;
  } else if (name == "--key") {
    options.key_file = value;
  } else if (name == "--workers") {
    if (!parse_int(value, 1, 256, options.workers))
      error = "--workers takes a number from 1 to 256";
  } else if (name == "--queue") {
    if (!parse_int(value, 0, 4096, options.queue))
      error = "--queue takes a number from 0 to 4096";
  } else if (name == "--busy-status") {
    if (value != "200" && value != "503" && value != "429")
      error = "--busy-status takes 200, 429 or 503";
    else
      options.busy_status = std::stoi(value);
  } else if (name == "--time-limit") {
    if (!parse_int(value, 1, 3600, options.job_time_limit))
      error = "--time-limit takes a number of seconds from 1 to 3600";
  } else if (name == "--client-id") {
    options.client_id = value;
  } else if (name == "--client-secret") {
    options.client_secret = value;
    options.client_secret_on_command_line = true;
  } else if (name == "--client-secret-file") {
    options.client_secret_file = value;
  } else if (name == "--balancer") {
    if (!valid_address_range(value))
      error = "bad address or range for --balancer: " + value;
    options.balancer_addresses.push_back(value);
  } else if (name == "--state-dir") {
    options.state_dir = value;
  } else if (name == "--token-key") {
    options.token_key_file = value;
  } else if (name == "--tessdata") {
    options.tessdata_dir = value;
  } else if (name == "--learned") {
    options.learned_dir = value == "none" ? std::string() : value;
  } else {
    error = "unknown option " + name;
  }
  return error.empty();
}

// Plain HTTP carries tokens and pictures readable by anyone on the way, so on
// an address other machines reach it has to be asked for in so many words.
std::string check_combination(const ServerOptions &options) {
  if (options.client_secret_on_command_line && !options.client_secret_file.empty())
    return "--client-secret and --client-secret-file exclude each other";
  if (options.cert_file.empty() != options.key_file.empty())
    return "--cert and --key go together";
  if (options.plain_http && !options.cert_file.empty())
    return "--plain-http takes no certificate";
  if (options.plain_http_on_network && !options.plain_http)
    return "--allow-plain-http-on-network goes with --plain-http";
  if (options.plain_http && !options.plain_http_on_network && !is_loopback_host(options.host))
    return "plain HTTP on " + options.host +
           " would be readable on the network; add --allow-plain-http-on-network if that "
           "network is private";
  return {};
}

} // namespace

bool is_loopback_host(const std::string &host) {
  if (host == "localhost" || host == "::1")
    return true;
  int parts = 0, value = -1;
  for (char c : host + ".") {
    if (c == '.') {
      if (value < 0 || value > 255)
        return false;
      ++parts;
      value = -1;
    } else if (c >= '0' && c <= '9') {
      value = (value < 0 ? 0 : value * 10) + (c - '0');
      if (value > 255)
        return false;
    } else {
      return false;
    }
  }
  return parts == 4 && host.rfind("127.", 0) == 0;
}

bool parse_listen_address(const std::string &text, std::string &host, int &port) {
  std::string host_part = "127.0.0.1", port_part = text;
  if (!text.empty() && text.front() == '[') {
    std::size_t close = text.find(']');
    if (close == std::string::npos || close + 1 >= text.size() || text[close + 1] != ':')
      return false;
    host_part = text.substr(1, close - 1);
    port_part = text.substr(close + 2);
  } else if (std::size_t colon = text.rfind(':'); colon != std::string::npos) {
    host_part = text.substr(0, colon);
    port_part = text.substr(colon + 1);
  }
  int parsed = 0;
  if (host_part.empty() || !parse_int(port_part, 0, 65535, parsed))
    return false;
  host = host_part;
  port = parsed;
  return true;
}

ParsedOptions parse_server_options(const std::vector<std::string> &arguments,
                                   const ServerOptions &defaults) {
  ServerOptions options = defaults;
  std::string error;
  for (std::size_t i = 0; i < arguments.size() && error.empty(); ++i) {
    std::string name = arguments[i];
    if (name == "--help" || name == "-h") {
      options.help = true;
      continue;
    }
    if (name == "--version") {
      options.version = true;
      continue;
    }
    if (bool *flag = name == "--plain-http"                    ? &options.plain_http
                     : name == "--allow-plain-http-on-network" ? &options.plain_http_on_network
                     : name == "--init-state"                  ? &options.init_state
                                                               : nullptr) {
      *flag = true;
      continue;
    }
    std::string value;
    if (std::size_t equals = name.find('=');
        name.rfind("--", 0) == 0 && equals != std::string::npos) {
      value = name.substr(equals + 1);
      name.resize(equals);
    } else if (i + 1 < arguments.size()) {
      value = arguments[++i];
    } else {
      error = name.rfind("--", 0) == 0 ? name + " needs a value" : "unexpected argument " + name;
      break;
    }
    apply_value(options, name, value, error);
  }
  if (error.empty())
    error = check_combination(options);
  if (!error.empty())
    return {std::nullopt, error};
  return {options, {}};
}

std::string usage_text() {
  return "Usage: lumiscribe-ocr-server [options]\n"
         "Answers the OCR service protocol over HTTPS with a local recogniser:\n"
         "POST /oauth/2.0/token (the token exchange) and, under /rest/2.0/ocr/v1/,\n"
         "accurate_basic, general_basic, accurate and general (text lines) and\n"
         "qrcode (QR codes and barcodes). GET /healthz answers 200 while it takes\n"
         "work and 503 while it stops; SIGTERM stops it after the recognitions in\n"
         "flight.\n"
         "\n"
         "  --listen HOST:PORT     address to listen on (default 127.0.0.1:8443)\n"
         "  --cert FILE --key FILE TLS certificate and key in PEM (default: a\n"
         "                         self-signed pair made once in the state directory)\n"
         "  --workers N            recognition workers (default: one per core)\n"
         "  --queue N              requests that may wait for a worker (default 4 per worker)\n"
         "  --busy-status N        HTTP status of the queue-full answer (error 18): 200,\n"
         "                         as the protocol has it (default), or 503 (or 429) so\n"
         "                         that a balancer hands the request to another instance\n"
         "  --time-limit SECONDS   how long a recognition may take, its wait for a worker\n"
         "                         included; then it stops with error 282000 (default 30)\n"
         "  --client-id ID         accepted client id (default: the built-in one)\n"
         "  --client-secret-file FILE  accepted client secret, the file's first line\n"
         "                         (default: the built-in one); --client-secret S gives it\n"
         "                         on the command line, where every local user sees it\n"
         "  --state-dir DIR        where the certificate and token key are kept (default\n"
         "                         $XDG_STATE_HOME/lumiscribe or ~/.local/state/lumiscribe)\n"
         "  --token-key FILE       key that signs access tokens, shared by every instance\n"
         "                         behind one balancer (default: token-key in the state\n"
         "                         directory, made on first start)\n"
         "  --plain-http           plain HTTP instead of HTTPS, for use behind a balancer\n"
         "                         that terminates TLS; loopback addresses only unless\n"
         "  --allow-plain-http-on-network  is given too\n"
         "  --balancer ADDRESS[/BITS]  the balancer's address, or its pods' range: their\n"
         "                         connections are not capped per address (default: none,\n"
         "                         loopback neither); may be given more than once\n"
         "  --init-state           make the certificate and token key in the state\n"
         "                         directory if missing, print their paths and exit\n"
         "  --tessdata DIR         folder of the recognition models (default: tessdata/\n"
         "                         beside the program when it is there, else Tesseract's)\n"
         "  --learned DIR          folder of the learned text engine (lib/, models/); \"none\"\n"
         "                         reads with Tesseract alone (default: learned/ beside the\n"
         "                         program, or ../lib/lumiscribe-ocr-server from it)\n"
         "  --help, --version\n";
}

} // namespace ocr_service
