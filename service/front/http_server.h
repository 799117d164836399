// The HTTP front of the server: routes the three endpoints and the health
// check to OcrService, bounds request bodies and the time a client may take to
// send them, and logs every request. HTTPS as a rule; plain HTTP behind a
// balancer that terminates TLS itself.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "service/access/connection_guard.h"
#include "service/front/front_servers.h"
#include "service/front/ocr_service.h"

namespace ocr_service {

class HttpServer {
public:
  // limits: how many connections are served at once, from one address and
  // in all, and how long a client may take to send a request.
  // valid() is false when the certificate or key cannot be used.
  HttpServer(OcrService &service, const std::string &cert_file, const std::string &key_file,
             const ConnectionLimits &limits = {});
  // Plain HTTP, behind a balancer that terminates TLS itself. The same guard
  // holds as for TLS; the balancer's own address belongs in
  // limits.uncapped_addresses, since its connections carry many clients.
  explicit HttpServer(OcrService &service, const ConnectionLimits &limits = {});
  ~HttpServer();

  bool valid() const;
  // The port bound (port 0 picks a free one), or -1.
  int bind(const std::string &host, int port);
  // Serves until stop(); false when the server could not serve.
  bool run();
  void stop();

private:
  void configure();
  void add_routes();
  FrontSettings front_settings();

  OcrService &service_;
  ConnectionGuard guard_;
  std::unique_ptr<httplib::Server> server_;
  std::function<std::intptr_t()> listening_socket_;
  // The library's stop() does nothing until its loop runs: a stop that comes
  // between run() and the loop's start waits for the loop (or finds run()
  // gone), or the server would serve on with nobody to stop it.
  std::atomic<bool> stop_requested_{false};
  enum class RunState { not_started, running, ended };
  std::atomic<RunState> run_state_{RunState::not_started};
};

} // namespace ocr_service
