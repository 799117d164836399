// Requests from outside to stop the server: SIGTERM and SIGINT on POSIX;
// Ctrl+C, Ctrl+Break, closing the console and the end of the session on
// Windows. The first asks for a graceful stop; a second one ends the process
// at once, for an operator who will not wait for the recognitions in flight.
#pragma once

#include <atomic>
#include <functional>
#include <thread>

namespace ocr_service {

// Called once at start, before any other thread exists, so that stop
// requests reach only the watcher. On POSIX a peer that goes away (SIGPIPE)
// no longer ends the process either.
void block_stop_signals();

// Calls on_stop on a thread of its own when the first stop request arrives.
// Destroying the watcher releases that thread whether or not one came.
class StopWatcher {
public:
  explicit StopWatcher(std::function<void()> on_stop);
  ~StopWatcher();
  StopWatcher(const StopWatcher &) = delete;
  StopWatcher &operator=(const StopWatcher &) = delete;

private:
  void watch();

  std::function<void()> on_stop_;
  std::thread thread_;
  std::atomic<bool> released_{false};
};

} // namespace ocr_service
