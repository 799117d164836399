// A connection to the server in process that sends bytes as they are, over
// TLS or plain TCP, for requests no client library would send: heads that never
// end, bodies that are not what they say, several requests in one write.
#pragma once

#include <openssl/ssl.h>

#include <string>

namespace ocr_service::testing {

enum class RawTransport { tls, plain };

// What a TLS client offers: one protocol version and, below TLS 1.3, the
// cipher suites.
struct TlsOffer {
  int version = 0;
  const char *ciphers = nullptr;
};

class RawConnection {
public:
  // From 127.0.0.1; reads give up after read_timeout_ms.
  RawConnection(int port, RawTransport transport, int read_timeout_ms = 30000,
                const TlsOffer &offer = {});
  ~RawConnection();
  RawConnection(const RawConnection &) = delete;
  RawConnection &operator=(const RawConnection &) = delete;

  bool connected() const { return connected_; }
  // False once the server has closed or reset the connection.
  bool send(const std::string &bytes);
  // Everything the server answers until it closes the connection, stops
  // answering, or has sent `answers` whole responses.
  std::string receive(int answers = 1);
  // How the connection stands after a read: the server closed it, or it is
  // still open with nothing to read once the read timed out.
  enum class State { closed, open };
  State wait_state();

private:
  long read_some(char *buffer, int size);

  int fd_ = -1;
  SSL_CTX *context_ = nullptr;
  SSL *ssl_ = nullptr;
  bool connected_ = false;
  bool timed_out_ = false;
};

// How many whole HTTP responses the text holds (heads with Content-Length).
int whole_responses(const std::string &text);

} // namespace ocr_service::testing
