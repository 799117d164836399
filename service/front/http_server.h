// The HTTP front of the server: accepts connections, over TLS as a rule and
// plain behind a balancer that terminates TLS itself, lets them past the
// connection guard and serves them (http_connection.h). Boost.Asio runs it
// on a few threads that serve every connection; recognitions wait for their
// workers on answer threads of their own.
#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/thread_pool.hpp>

#include <atomic>
#include <memory>
#include <string>

#include "service/access/connection_guard.h"
#include "service/front/http_connection.h"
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

  bool valid() const { return valid_; }
  // The port bound (port 0 picks a free one), or -1.
  int bind(const std::string &host, int port);
  // Serves until stop() and every connection has closed; false when the
  // server could not serve.
  bool run();
  // Stops taking connections; those open finish what they are answering.
  void stop();

private:
  void accept();

  // In this order so that connections left in io_ when it goes still find
  // the guard and the TLS context they hold.
  ConnectionGuard guard_;
  std::unique_ptr<boost::asio::ssl::context> tls_;
  boost::asio::thread_pool answer_threads_;
  boost::asio::io_context io_;
  boost::asio::ip::tcp::acceptor acceptor_; // on a strand of io_
  FrontContext front_;
  bool valid_ = true;
  std::atomic<bool> stop_requested_{false};
};

} // namespace ocr_service
