// The command line of lumiscribe-ocr-server.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace ocr_service {

struct ServerOptions {
  std::string host = "127.0.0.1";
  int port = 8443;
  std::string cert_file;
  std::string key_file;
  int workers = 0;       // 0: one per core
  int queue = 0;         // 0: four waiting requests per worker
  // The HTTP status of error 18 (queue full). The protocol answers it with
  // 200; behind a balancer 503 lets the balancer try another instance.
  int busy_status = 200;
  int job_time_limit = 30; // seconds a recognition may take, waiting included
  std::string client_id; // defaults: the program's built-in pair
  std::string client_secret;
  bool client_secret_on_command_line = false; // seen by every local user
  std::string client_secret_file;             // the secret's first line
  // Peers whose connections are not capped per address (the balancer in
  // front); empty with plain HTTP: the loopback addresses.
  std::vector<std::string> balancer_addresses;
  std::string state_dir;      // empty: the default state directory
  std::string token_key_file; // empty: the one in the state directory
  std::string tessdata_dir;
  std::string learned_dir; // the learned engine's folder; empty ("none"): Tesseract alone
  bool plain_http = false; // behind a balancer that terminates TLS
  bool plain_http_on_network = false; // plain HTTP beyond the loopback address
  bool init_state = false;            // make the state directory's files, then exit
  bool help = false;
  bool version = false;
};

struct ParsedOptions {
  std::optional<ServerOptions> options;
  std::string error; // set when options is empty
};

ParsedOptions parse_server_options(const std::vector<std::string> &arguments,
                                   const ServerOptions &defaults);

// "host:port"; a bare port means the loopback address. Brackets allow IPv6.
bool parse_listen_address(const std::string &text, std::string &host, int &port);

// 127.0.0.0/8, ::1 and localhost: addresses no other machine reaches.
bool is_loopback_host(const std::string &host);

std::string usage_text();

} // namespace ocr_service
