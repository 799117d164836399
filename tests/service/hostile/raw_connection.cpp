#include "tests/service/hostile/raw_connection.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace ocr_service::testing {

int whole_responses(const std::string &text) {
  int count = 0;
  std::size_t at = 0;
  for (;;) {
    std::size_t head_end = text.find("\r\n\r\n", at);
    if (head_end == std::string::npos)
      return count;
    std::size_t length_at = text.find("Content-Length: ", at);
    if (length_at == std::string::npos || length_at > head_end)
      return count;
    std::size_t length = std::strtoul(text.c_str() + length_at + 16, nullptr, 10);
    if (text.size() < head_end + 4 + length)
      return count;
    ++count;
    at = head_end + 4 + length;
  }
}

RawConnection::RawConnection(int port, RawTransport transport, int read_timeout_ms,
                             const TlsOffer &offer) {
  fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd_ < 0 || ::connect(fd_, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0)
    return;
  timeval timeout{read_timeout_ms / 1000, (read_timeout_ms % 1000) * 1000};
  ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  timeval send_timeout{30, 0};
  ::setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &send_timeout, sizeof send_timeout);
  if (transport == RawTransport::plain) {
    connected_ = true;
    return;
  }
  context_ = SSL_CTX_new(TLS_client_method());
  if (offer.version) {
    SSL_CTX_set_min_proto_version(context_, offer.version);
    SSL_CTX_set_max_proto_version(context_, offer.version);
  }
  if (offer.ciphers)
    SSL_CTX_set_cipher_list(context_, offer.ciphers);
  ssl_ = SSL_new(context_);
  SSL_set_fd(ssl_, fd_);
  connected_ = SSL_connect(ssl_) == 1;
}

RawConnection::~RawConnection() {
  if (ssl_)
    SSL_free(ssl_);
  if (context_)
    SSL_CTX_free(context_);
  if (fd_ >= 0)
    ::close(fd_);
}

bool RawConnection::send(const std::string &bytes) {
  std::size_t sent = 0;
  while (connected_ && sent < bytes.size()) {
    int chunk = static_cast<int>(std::min<std::size_t>(bytes.size() - sent, 1 << 16));
    long n = ssl_ ? SSL_write(ssl_, bytes.data() + sent, chunk)
                  : ::send(fd_, bytes.data() + sent, static_cast<std::size_t>(chunk), MSG_NOSIGNAL);
    if (n <= 0)
      return false;
    sent += static_cast<std::size_t>(n);
  }
  return connected_;
}

long RawConnection::read_some(char *buffer, int size) {
  errno = 0;
  long n =
      ssl_ ? SSL_read(ssl_, buffer, size) : ::recv(fd_, buffer, static_cast<std::size_t>(size), 0);
  timed_out_ = n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
  return n;
}

std::string RawConnection::receive(int answers) {
  std::string text;
  char buffer[4096];
  long got;
  while (connected_ && whole_responses(text) < answers &&
         (got = read_some(buffer, sizeof buffer)) > 0)
    text.append(buffer, static_cast<std::size_t>(got));
  return text;
}

RawConnection::State RawConnection::wait_state() {
  char buffer[4096];
  while (read_some(buffer, sizeof buffer) > 0) {
  }
  return timed_out_ ? State::open : State::closed;
}

} // namespace ocr_service::testing
