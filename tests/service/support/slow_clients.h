// Clients that hold connections to a server open by sending their request a
// little at a time, as a slow or hostile client on the network would, and the
// timed requests of a normal client beside them.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/service/support/test_server.h"

namespace ocr_service::testing {

enum class SlowKind {
  silent, // connects and sends nothing, not even its TLS greeting
  head,   // a request line, then one more header line per tick, never ending
  body,   // a whole head, then a few bytes of the body per tick
};

class SlowClients {
public:
  // Opens count TLS connections to the port, each from the loopback address
  // sources[i % sources.size()], and starts sending on them.
  SlowClients(int port, SlowKind kind, int count, const std::vector<std::string> &sources);
  ~SlowClients();
  SlowClients(const SlowClients &) = delete;
  SlowClients &operator=(const SlowClients &) = delete;

  int opened() const { return opened_; }       // the TLS handshake went through
  int refused() const { return refused_; }     // closed by the server at once
  int timed_out() const { return timed_out_; } // left waiting by the server
  int still_open();                            // opened and not closed by the server yet

private:
  struct Connection;
  void drive();
  bool tick(Connection &connection);

  SlowKind kind_;
  int opened_ = 0, refused_ = 0, timed_out_ = 0;
  std::mutex mutex_;
  std::vector<std::unique_ptr<Connection>> connections_;
  std::atomic<bool> stopping_{false};
  std::thread driver_;
};

struct TimedReply {
  Reply reply;
  double seconds = 0;
};

// A normal client's requests, each on a new connection from 127.0.0.1, with
// generous time-outs so that a locked-up server fails the test instead of
// hanging it.
TimedReply timed_token(int port);
TimedReply timed_recognition(int port, const std::string &token,
                             const std::vector<std::uint8_t> &picture);

// Resident memory of this process, in megabytes.
double resident_megabytes();

} // namespace ocr_service::testing
