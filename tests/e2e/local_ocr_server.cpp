/*
 * Starts the real OCR server as a child on loopback at the built-in port and polls it over https.
 * started() therefore reports that the server answers, not merely that it launched. The destructor
 * kills it.
 */
#include "tests/e2e/local_ocr_server.h"

#include <chrono>
#include <thread>

#include "tests/e2e/fake_ocr_service.h"
#include "tests/e2e/lumiscribe_session.h"

LocalOcrServer::LocalOcrServer(const std::string &state_directory)
    : listen_("127.0.0.1:" + std::to_string(built_in_service_port())) {
  server_ = std::make_unique<ChildProcess>(
      std::vector<std::string>{e2e_settings().ocr_server, "--listen", listen_, "--state-dir",
                               state_directory, "--workers", "1"});
  // A failed launch leaves ready_ false.
  if (!server_->started())
    return;
  // Ready once its certificate exists and it accepts a request.
  for (int i = 0; i < 300 && !ready_ && server_->running(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ready_ = run_program({"curl", "-sk", "-o", "/dev/null", "https://" + listen_ + "/"}, 5000) == 0;
  }
}

LocalOcrServer::~LocalOcrServer() {
  if (server_)
    server_->kill();
}
