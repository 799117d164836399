// The real lumiscribe-ocr-server at the built-in host, for the end-to-end
// tests that need real recognition. Stopped when the object goes.
#pragma once

#include <memory>
#include <string>

#include "tests/e2e/child_process.h"

class LocalOcrServer {
public:
  // Starts it with its state in `state_directory` and waits until it
  // answers; started() tells whether it did.
  explicit LocalOcrServer(const std::string &state_directory);
  ~LocalOcrServer();
  LocalOcrServer(const LocalOcrServer &) = delete;
  LocalOcrServer &operator=(const LocalOcrServer &) = delete;

  bool started() const { return ready_; }
  const std::string &address() const { return listen_; }

private:
  std::string listen_;
  std::unique_ptr<ChildProcess> server_;
  bool ready_ = false;
};
