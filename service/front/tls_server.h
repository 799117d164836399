// The HTTPS server: the HTTP library's own, but each request's first line
// passes through mend_request_line before the library reads it, so that
// clients whose targets it would refuse are served as the cloud serves them.
#pragma once

#include <httplib.h>

namespace ocr_service {

class TlsServer final : public httplib::SSLServer {
public:
  using httplib::SSLServer::SSLServer;

private:
  // The library's connection loop over a stream of our own: the handshake,
  // then requests while the connection is kept alive.
  bool process_and_close_socket(socket_t sock) override;
  bool serve(SSL *ssl, socket_t sock);
};

} // namespace ocr_service
