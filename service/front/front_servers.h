// The HTTP library's servers, TLS and plain, with the connection loop of our
// own: each request's head is read and bounded by FrontStream before the
// library reads it, the first line is mended (clients whose targets the
// library would refuse are served as the cloud serves them), a pipelined
// request is answered, and a plain connection passes the same connection
// guard as a TLS one.
#pragma once

#include <httplib.h>

#include <cstdint>

#include "service/access/connection_guard.h"
#include "service/front/front_stream.h"

namespace ocr_service {

struct FrontSettings {
  HeadLimits head;
  RefuseHead refuse;                // answers a head refused by its size
  ConnectionGuard *guard = nullptr; // plain connections enter it
};

class TlsServer final : public httplib::SSLServer {
public:
  TlsServer(const char *cert_file, const char *key_file, const FrontSettings &settings);
  std::intptr_t listening_socket() const { return static_cast<std::intptr_t>(svr_sock_); }

private:
  bool process_and_close_socket(socket_t sock) override;
  bool serve(SSL *ssl, socket_t sock);

  FrontSettings settings_;
};

class PlainServer final : public httplib::Server {
public:
  explicit PlainServer(const FrontSettings &settings) : settings_(settings) {}
  std::intptr_t listening_socket() const { return static_cast<std::intptr_t>(svr_sock_); }

private:
  bool process_and_close_socket(socket_t sock) override;

  FrontSettings settings_;
};

} // namespace ocr_service
