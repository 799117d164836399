// Keeps slow and greedy clients from locking the server up. A connection is
// let in as it is accepted, up to a cap in all and a smaller cap per client
// address; beyond either it is closed at once, before anything is read from
// it. A connection must deliver its request's head and then its whole body
// within set times, counted from when it was accepted or its previous answer
// was sent, however steadily it trickles bytes in; a connection whose request
// is in and being answered has no deadline, so a long recognition is never
// cut off. The connection keeps its own deadlines (ConnectionLimits); the
// guard counts, and tells every connection when the server stops.
//
// Addresses are counted by what one client can hold: every loopback address
// is one client (any local user can use all of 127.0.0.0/8), an IPv6 client
// holds a whole /64, and an IPv4-mapped IPv6 address is its IPv4 address.
#pragma once

#include <chrono>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace ocr_service {

struct ConnectionLimits {
  int max_connections = 256;
  int max_per_address = 16;
  // From acceptance, or from the previous answer on a kept-alive connection,
  // to the end of the request's head, and to the end of its body.
  std::chrono::milliseconds head_timeout{20000};
  std::chrono::milliseconds request_timeout{60000};
  // Peers counted against max_connections only, such as the balancer in
  // front, whose connections carry many clients: addresses or ranges
  // (address_in_range).
  std::vector<std::string> uncapped_addresses;
  // Recognitions answered at once: each waits for a worker on a thread of its
  // own. Beyond the worker pool's workers and queue the pool answers busy at
  // once, so more threads than that only wait.
  int answer_threads = 16;
};

// The key under which an address's connections are counted.
std::string address_group(const std::string &address);

// Whether the text names addresses: "ADDRESS", that address alone, or
// "ADDRESS/BITS", a network such as 10.244.0.0/16 or fd00:10::/56 (a balancer
// that runs as several pods with addresses from one range).
bool valid_address_range(const std::string &range);

// Whether the address lies in the range. An IPv4-mapped IPv6 address is its
// IPv4 address, on either side.
bool address_in_range(const std::string &address, const std::string &range);

class ConnectionGuard {
public:
  explicit ConnectionGuard(const ConnectionLimits &limits) : limits_(limits) {}
  ConnectionGuard(const ConnectionGuard &) = delete;
  ConnectionGuard &operator=(const ConnectionGuard &) = delete;

  // A connection's place; it is given back when this goes.
  class Admission {
  public:
    ~Admission();
    Admission(const Admission &) = delete;
    Admission &operator=(const Admission &) = delete;

  private:
    friend class ConnectionGuard;
    using Hooks = std::list<std::function<void()>>;
    Admission(ConnectionGuard &guard, std::string group, Hooks::iterator hook)
        : guard_(guard), group_(std::move(group)), hook_(hook) {}
    ConnectionGuard &guard_;
    std::string group_;
    Hooks::iterator hook_;
  };

  // Lets a connection from the address in, or nothing when a cap is
  // reached. on_stop runs (from the thread that calls stopping()) when the
  // server stops while the connection is still open.
  std::unique_ptr<Admission> admit(const std::string &address, std::function<void()> on_stop);
  // The server stops: tells every open connection, and lets no more in.
  void stopping();
  const ConnectionLimits &limits() const { return limits_; }

private:
  ConnectionLimits limits_;
  std::mutex mutex_;
  int open_ = 0;
  std::map<std::string, int> per_group_;
  Admission::Hooks on_stop_;
  bool stopping_ = false;
};

} // namespace ocr_service
