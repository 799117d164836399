#include "service/front/tls_server.h"

#include <openssl/ssl.h>

#include <cstdint>
#include <string>

#include "service/platform/connection_socket.h"
#include "service/wire/request_line.h"

namespace ocr_service {
namespace {

// Longest first line read for mending; the library refuses longer targets
// anyway (414).
constexpr std::size_t kMaxRequestLine = 16384;

// One TLS connection as the library reads and writes it. Waits are bounded
// by the socket's own timeouts and by the connection guard, which cuts a
// connection that takes too long to send its request.
class TlsStream final : public httplib::Stream {
public:
  TlsStream(SSL *ssl, socket_t sock) : ssl_(ssl), sock_(sock) {}

  // The next bytes read start a request.
  void start_request() {
    line_.clear();
    line_read_ = 0;
    at_request_start_ = true;
  }

  bool is_readable() const override { return SSL_pending(ssl_) > 0; }
  bool is_writable() const override { return true; }

  ssize_t read(char *ptr, size_t size) override {
    if (at_request_start_ && !read_first_line())
      return -1;
    if (line_read_ < line_.size()) {
      std::size_t n = std::min(size, line_.size() - line_read_);
      line_.copy(ptr, n, line_read_);
      line_read_ += n;
      return static_cast<ssize_t>(n);
    }
    int n = SSL_read(ssl_, ptr, static_cast<int>(std::min<size_t>(size, 1 << 30)));
    return n > 0 ? n : -1;
  }

  ssize_t write(const char *ptr, size_t size) override {
    int n = SSL_write(ssl_, ptr, static_cast<int>(std::min<size_t>(size, 1 << 30)));
    return n > 0 ? n : -1;
  }

  void get_remote_ip_and_port(std::string &ip, int &port) const override {
    ip = peer_address(static_cast<std::intptr_t>(sock_));
    port = 0;
  }
  void get_local_ip_and_port(std::string &ip, int &port) const override {
    ip.clear();
    port = 0;
  }
  socket_t socket() const override { return sock_; }

private:
  // The request's first line, mended; false when the connection ends first.
  bool read_first_line() {
    at_request_start_ = false;
    char byte = 0;
    while (line_.size() < kMaxRequestLine && SSL_read(ssl_, &byte, 1) == 1) {
      line_.push_back(byte);
      if (byte == '\n') {
        mend_request_line(line_);
        return true;
      }
    }
    return !line_.empty();
  }

  SSL *ssl_;
  socket_t sock_;
  std::string line_;
  std::size_t line_read_ = 0;
  bool at_request_start_ = true;
};

} // namespace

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
  TlsStream stream(ssl, sock);
  bool served = false;
  for (std::size_t left = keep_alive_max_count_; svr_sock_ != INVALID_SOCKET && left > 0; --left) {
    stream.start_request();
    bool closed = false;
    served = process_request(stream, left == 1, closed,
                             [ssl](httplib::Request &request) { request.ssl = ssl; });
    if (!served || closed)
      break;
  }
  return served;
}

} // namespace ocr_service
