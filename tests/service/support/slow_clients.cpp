#include "tests/service/support/slow_clients.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <httplib.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>

namespace ocr_service::testing {

struct SlowClients::Connection {
  int fd = -1;
  SSL *ssl = nullptr;
  bool open = false;
  ~Connection() {
    if (ssl)
      SSL_free(ssl);
    if (fd >= 0)
      ::close(fd);
  }
};

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kTick = std::chrono::milliseconds(500);

SSL_CTX *client_context() {
  static SSL_CTX *context = SSL_CTX_new(TLS_client_method());
  return context;
}

int connect_from(const std::string &source, int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  inet_pton(AF_INET, source.c_str(), &local.sin_addr);
  sockaddr_in remote{};
  remote.sin_family = AF_INET;
  remote.sin_port = htons(static_cast<std::uint16_t>(port));
  remote.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // A connection the server leaves waiting fails after this, instead of
  // hanging the test.
  timeval timeout{30, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
  if (::bind(fd, reinterpret_cast<sockaddr *>(&local), sizeof local) != 0 ||
      ::connect(fd, reinterpret_cast<sockaddr *>(&remote), sizeof remote) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

std::string first_part(SlowKind kind) {
  if (kind == SlowKind::head)
    return "POST /oauth/2.0/token HTTP/1.1\r\nHost: 127.0.0.1\r\n";
  return "POST /rest/2.0/ocr/v1/general_basic HTTP/1.1\r\nHost: 127.0.0.1\r\n"
         "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 1000000\r\n\r\n"
         "image=";
}

bool send_all(SSL *ssl, const std::string &bytes) {
  return SSL_write(ssl, bytes.data(), static_cast<int>(bytes.size())) ==
         static_cast<int>(bytes.size());
}

// The server closed the connection, or answered on it (which for a request
// that never ends means it gave up on it). What TLS sends unasked after the
// handshake, such as session tickets, is taken and is no answer.
bool closed_by_server(int fd, SSL *ssl) {
  int flags = fcntl(fd, F_GETFL);
  fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  bool closed;
  if (ssl) {
    char buffer[512];
    int got = SSL_read(ssl, buffer, sizeof buffer);
    closed = got > 0 || SSL_get_error(ssl, got) != SSL_ERROR_WANT_READ;
  } else {
    char byte;
    ssize_t got = ::recv(fd, &byte, 1, MSG_PEEK);
    closed = got >= 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
  }
  fcntl(fd, F_SETFL, flags);
  return closed;
}

} // namespace

SlowClients::SlowClients(int port, SlowKind kind, int count,
                         const std::vector<std::string> &sources)
    : kind_(kind) {
  for (int i = 0; i < count; ++i) {
    auto connection = std::make_unique<Connection>();
    connection->fd = connect_from(sources[static_cast<std::size_t>(i) % sources.size()], port);
    if (connection->fd >= 0 && kind == SlowKind::silent) {
      connection->open = true;
    } else if (connection->fd >= 0) {
      connection->ssl = SSL_new(client_context());
      SSL_set_fd(connection->ssl, connection->fd);
      errno = 0;
      connection->open =
          SSL_connect(connection->ssl) == 1 && send_all(connection->ssl, first_part(kind));
      if (!connection->open && (errno == EAGAIN || errno == EWOULDBLOCK))
        ++timed_out_;
      else if (!connection->open)
        ++refused_;
    } else {
      ++refused_;
    }
    opened_ += connection->open;
    connections_.push_back(std::move(connection));
  }
  driver_ = std::thread([this] { drive(); });
}

SlowClients::~SlowClients() {
  stopping_ = true;
  driver_.join();
}

int SlowClients::still_open() {
  std::lock_guard lock(mutex_);
  int open = 0;
  for (auto &connection : connections_) {
    if (connection->open && closed_by_server(connection->fd, connection->ssl))
      connection->open = false;
    open += connection->open;
  }
  return open;
}

bool SlowClients::tick(Connection &connection) {
  if (closed_by_server(connection.fd, connection.ssl))
    return false;
  if (kind_ == SlowKind::silent)
    return true;
  return send_all(connection.ssl, kind_ == SlowKind::head ? "X-Slow: 1\r\n" : "AAAA");
}

void SlowClients::drive() {
  auto next = Clock::now();
  while (!stopping_) {
    {
      std::lock_guard lock(mutex_);
      for (auto &connection : connections_) {
        if (connection->open)
          connection->open = tick(*connection);
      }
    }
    next += kTick;
    while (!stopping_ && Clock::now() < next)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

namespace {

std::unique_ptr<httplib::SSLClient> timed_client(int port) {
  auto client = std::make_unique<httplib::SSLClient>("127.0.0.1", port);
  client->enable_server_certificate_verification(false);
  client->set_connection_timeout(30);
  client->set_read_timeout(30);
  client->set_write_timeout(30);
  return client;
}

TimedReply timed_post(int port, const std::string &target, const std::string &body) {
  auto start = Clock::now();
  auto result = timed_client(port)->Post(target, body, "application/x-www-form-urlencoded");
  TimedReply timed;
  timed.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (result)
    timed.reply = {result->status, result->body};
  return timed;
}

} // namespace

TimedReply timed_token(int port) {
  return timed_post(port, "/oauth/2.0/token",
                    std::string("grant_type=client_credentials&client_id=") + kClientId +
                        "&client_secret=" + kClientSecret);
}

TimedReply timed_recognition(int port, const std::string &token,
                             const std::vector<std::uint8_t> &picture) {
  return timed_post(port, "/rest/2.0/ocr/v1/general_basic?access_token=" + token,
                    "image=" + percent_encode(base64_of(picture)));
}

double resident_megabytes() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1048576.0;
}

} // namespace ocr_service::testing
