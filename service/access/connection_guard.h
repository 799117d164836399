// Keeps slow and greedy clients from locking the server up. Every connection
// gets a thread of its own as soon as it is accepted, up to a cap; beyond the
// cap, and beyond a smaller cap per client address, a connection is closed at
// once instead of waiting for a thread. A connection must deliver its
// request's head and then its whole body within set times, counted from when
// it was accepted or its previous answer was sent, however steadily it
// trickles bytes in; a connection whose request is in and being answered has
// no deadline, so a long recognition is never cut off.
//
// TLS connections are seen through the TLS context: the handshake's start
// tells which socket belongs to the thread that serves it, and freeing the
// TLS session (which always comes before the socket is closed) says it is
// gone. Plain connections are told by their serving thread (enter, leave).
//
// Addresses are counted by what one client can hold: every loopback address
// is one client (any local user can use all of 127.0.0.0/8), an IPv6 client
// holds a whole /64, and an IPv4-mapped IPv6 address is its IPv4 address.
#pragma once

#include <openssl/types.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class TaskQueue;
}

namespace ocr_service {

struct ConnectionLimits {
  int max_connections = 256;
  int max_per_address = 16;
  // From acceptance, or from the previous answer on a kept-alive connection,
  // to the end of the request's head, and to the end of its body.
  std::chrono::milliseconds head_timeout{20000};
  std::chrono::milliseconds request_timeout{60000};
  // Peers counted against max_connections only, such as the balancer in
  // front, whose connections carry many clients; exact addresses.
  std::vector<std::string> uncapped_addresses;
};

// The key under which an address's connections are counted.
std::string address_group(const std::string &address);

class ConnectionGuard {
public:
  explicit ConnectionGuard(const ConnectionLimits &limits);
  ~ConnectionGuard();
  ConnectionGuard(const ConnectionGuard &) = delete;
  ConnectionGuard &operator=(const ConnectionGuard &) = delete;

  // Watches the connections that handshake with this context.
  void watch(SSL_CTX *context);
  // The connection threads for the HTTP server, which takes ownership. The
  // caps and deadlines hold for the connections of a watched TLS context;
  // other connections (plain HTTP, behind a balancer that bounds its own
  // clients) share at most max_connections threads and wait for one.
  httplib::TaskQueue *make_queue();

  // A plain connection starts being served on the calling thread; false when
  // it is over a cap, and then it has been cut. leave() when it is done.
  bool enter(std::intptr_t socket);
  void leave();

  // The request of the connection served by the calling thread has its head
  // in; has its body in and is being answered; has been answered.
  static void head_read();
  static void body_read();
  static void answered();

  struct Connection;

private:
  friend class ConnectionQueue;
  using Clock = std::chrono::steady_clock;

  static int connection_index();
  static void on_tls_event(const SSL *ssl, int where, int ret);
  static void on_tls_free(void *parent, void *data, CRYPTO_EX_DATA *ex_data, int index,
                          long argument, void *pointer);
  void admit(SSL *ssl);
  Connection *add_connection(std::intptr_t socket);
  void release(Connection *connection);
  // `answered`: the connection now waits for a next request, which a
  // stopping server does not take.
  void set_deadline(Connection &connection, Clock::time_point deadline, bool answered = false);
  void drop_waiting_connections();
  void watch_deadlines();

  ConnectionLimits limits_;
  std::mutex mutex_;
  std::condition_variable changed_;
  // Each connection's record, owned here and known to its TLS session.
  std::map<Connection *, std::unique_ptr<Connection>> connections_;
  std::map<std::string, int> per_address_;
  bool watching_ = false; // a TLS context tells of the connections
  bool draining_ = false; // the server is stopping
  bool stopping_ = false; // the guard is going
  std::thread watchdog_;
};

} // namespace ocr_service
