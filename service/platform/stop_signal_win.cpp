#include "service/platform/stop_signal.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>

namespace ocr_service {
namespace {

// Set by the console's control handler, which the system runs on a thread
// of its own; each request wakes the watcher once.
HANDLE stop_requested() {
  static HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  return event;
}

BOOL WINAPI on_console_event(DWORD event) {
  switch (event) {
  case CTRL_C_EVENT:
  case CTRL_BREAK_EVENT:
  case CTRL_CLOSE_EVENT:
  case CTRL_LOGOFF_EVENT:
  case CTRL_SHUTDOWN_EVENT:
    SetEvent(stop_requested());
    return TRUE;
  default:
    return FALSE;
  }
}

} // namespace

void block_stop_signals() {
  stop_requested();
  SetConsoleCtrlHandler(on_console_event, TRUE);
}

StopWatcher::StopWatcher(std::function<void()> on_stop) : on_stop_(std::move(on_stop)) {
  thread_ = std::thread([this] { watch(); });
}

StopWatcher::~StopWatcher() {
  released_ = true;
  SetEvent(stop_requested());
  thread_.join();
}

void StopWatcher::watch() {
  bool stopping = false;
  for (;;) {
    WaitForSingleObject(stop_requested(), INFINITE);
    if (released_)
      return;
    if (stopping) {
      std::fputs("lumiscribe-ocr-server: stopped at once\n", stderr);
      std::fflush(stderr);
      std::_Exit(1);
    }
    stopping = true;
    on_stop_();
  }
}

} // namespace ocr_service
