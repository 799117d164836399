#include "service/front/front_servers.h"

#include <openssl/ssl.h>

#include "service/platform/connection_socket.h"

namespace ocr_service {
namespace {

class TlsTransport final : public Transport {
public:
  TlsTransport(SSL *ssl, socket_t sock) : ssl_(ssl), sock_(sock) {}
  long receive(char *data, std::size_t size) override {
    return SSL_read(ssl_, data, static_cast<int>(std::min<std::size_t>(size, 1 << 30)));
  }
  long transmit(const char *data, std::size_t size) override {
    return SSL_write(ssl_, data, static_cast<int>(std::min<std::size_t>(size, 1 << 30)));
  }
  bool has_pending() const override { return SSL_pending(ssl_) > 0; }
  std::intptr_t socket() const override { return static_cast<std::intptr_t>(sock_); }

private:
  SSL *ssl_;
  socket_t sock_;
};

class PlainTransport final : public Transport {
public:
  explicit PlainTransport(std::intptr_t sock) : sock_(sock) {}
  long receive(char *data, std::size_t size) override { return receive_bytes(sock_, data, size); }
  long transmit(const char *data, std::size_t size) override {
    return send_bytes(sock_, data, size);
  }
  bool has_pending() const override { return false; }
  std::intptr_t socket() const override { return sock_; }

private:
  std::intptr_t sock_;
};

} // namespace

TlsServer::TlsServer(const char *cert_file, const char *key_file, const FrontSettings &settings)
    : httplib::SSLServer(cert_file, key_file), settings_(settings) {}

bool TlsServer::process_and_close_socket(socket_t sock) {
  auto handle = static_cast<std::intptr_t>(sock);
  set_socket_timeouts(handle, static_cast<int>(read_timeout_sec_));
  bool served = false;
  if (SSL *ssl = SSL_new(ssl_context())) {
    SSL_set_fd(ssl, static_cast<int>(sock));
    if (SSL_accept(ssl) == 1)
      served = serve(ssl, sock);
    // A connection that broke off gets no goodbye: the write could only fail.
    if (served)
      SSL_shutdown(ssl);
    SSL_free(ssl);
  }
  cut_connection(handle);
  close_socket(handle);
  return served;
}

bool TlsServer::serve(SSL *ssl, socket_t sock) {
  TlsTransport transport(ssl, sock);
  FrontStream stream(transport, settings_.head);
  return serve_requests(
      stream, keep_alive_max_count_, svr_sock_,
      [this, ssl](httplib::Stream &strm, bool close_connection, bool &connection_closed) {
        return process_request(strm, close_connection, connection_closed,
                               [ssl](httplib::Request &request) { request.ssl = ssl; });
      },
      settings_.refuse);
}

bool PlainServer::process_and_close_socket(socket_t sock) {
  auto handle = static_cast<std::intptr_t>(sock);
  bool served = false;
  if (!settings_.guard || settings_.guard->enter(handle)) {
    set_socket_timeouts(handle, static_cast<int>(read_timeout_sec_));
    PlainTransport transport(handle);
    FrontStream stream(transport, settings_.head);
    served = serve_requests(
        stream, keep_alive_max_count_, svr_sock_,
        [this](httplib::Stream &strm, bool close_connection, bool &connection_closed) {
          return process_request(strm, close_connection, connection_closed, nullptr);
        },
        settings_.refuse);
    if (settings_.guard)
      settings_.guard->leave();
  }
  cut_connection(handle);
  close_socket(handle);
  return served;
}

} // namespace ocr_service
