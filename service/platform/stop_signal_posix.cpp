#include "service/platform/stop_signal.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

namespace ocr_service {
namespace {

sigset_t stop_signals() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  return signals;
}

} // namespace

void block_stop_signals() {
  std::signal(SIGPIPE, SIG_IGN);
  sigset_t signals = stop_signals();
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
}

StopWatcher::StopWatcher(std::function<void()> on_stop) : on_stop_(std::move(on_stop)) {
  thread_ = std::thread([this] { watch(); });
}

StopWatcher::~StopWatcher() {
  released_ = true;
  pthread_kill(thread_.native_handle(), SIGTERM);
  thread_.join();
}

void StopWatcher::watch() {
  sigset_t signals = stop_signals();
  bool stopping = false;
  for (;;) {
    int signal = 0;
    sigwait(&signals, &signal);
    if (released_)
      return;
    if (stopping) {
      static const char message[] = "lumiscribe-ocr-server: stopped at once\n";
      ssize_t ignored = ::write(2, message, sizeof message - 1);
      (void)ignored;
      std::_Exit(1);
    }
    stopping = true;
    on_stop_();
  }
}

} // namespace ocr_service
