/*
 * Builds the TLS context when certificate and key are given, binds and listens with the acceptor,
 * and accepts connections one after another on the acceptor's strand, handing each socket to
 * serve_tls or serve_plain. run() then drives io_ on several threads until no work is left. stop()
 * is the only way that happens: it closes the acceptor and tells the guard, so open connections
 * can wind down.
 */
#include "service/front/http_server.h"

#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>
#include <openssl/ssl.h>

#include <algorithm>
#include <thread>
#include <vector>

namespace ocr_service {
namespace {

namespace asio = boost::asio;

// TLS 1.2 and 1.3 with forward-secret AEAD suites only: no static RSA key
// exchange, no CBC.
void use_forward_secret_suites(SSL_CTX *context) {
  SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
  SSL_CTX_set_cipher_list(context, "ECDHE-ECDSA-AES128-GCM-SHA256:ECDHE-RSA-AES128-GCM-SHA256:"
                                   "ECDHE-ECDSA-AES256-GCM-SHA384:ECDHE-RSA-AES256-GCM-SHA384:"
                                   "ECDHE-ECDSA-CHACHA20-POLY1305:ECDHE-RSA-CHACHA20-POLY1305");
}

// A literal address is used as is; otherwise a host name is resolved and its first address taken.
asio::ip::address address_of(asio::io_context &io, const std::string &host) {
  boost::system::error_code error;
  auto address = asio::ip::make_address(host, error);
  if (!error)
    return address;
  asio::ip::tcp::resolver resolver(io);
  auto found = resolver.resolve(host, "", error);
  if (error || found.empty())
    return {};
  return found.begin()->endpoint().address();
}

// Threads that serve connections: TLS handshakes are the work that needs more
// than one.
unsigned io_threads() {
  // hardware_concurrency() may report 0; the floor of 2 still gives two threads.
  return std::max(2u, std::thread::hardware_concurrency());
}

} // namespace

// Zero or negative answer_threads in the limits still yields one answer thread.
HttpServer::HttpServer(OcrService &service, const ConnectionLimits &limits)
    : guard_(limits), answer_threads_(static_cast<std::size_t>(std::max(1, limits.answer_threads))),
      acceptor_(asio::make_strand(io_)), front_{service, guard_, answer_threads_, ReaderLimits{}} {
  front_.reader.max_body_bytes = kMaxBodyBytes;
}

HttpServer::HttpServer(OcrService &service, const std::string &cert_file,
                       const std::string &key_file, const ConnectionLimits &limits)
    : HttpServer(service, limits) {
  // The context is made before any connection can use it: bind() and run()
  // come after construction.
  tls_ = std::make_unique<asio::ssl::context>(asio::ssl::context::tls_server);
  boost::system::error_code error;
  tls_->use_certificate_chain_file(cert_file, error);
  if (!error)
    tls_->use_private_key_file(key_file, asio::ssl::context::pem, error);
  // Either file failing leaves valid_ false, and then no cipher or renegotiation settings are
  // applied.
  valid_ = !error;
  if (valid_) {
    use_forward_secret_suites(tls_->native_handle());
    SSL_CTX_set_options(tls_->native_handle(), SSL_OP_NO_RENEGOTIATION);
  }
}

HttpServer::~HttpServer() {
  // The answer threads are joined only after stop(), so recognitions already posted still finish.
  stop();
  answer_threads_.join();
}

int HttpServer::bind(const std::string &host, int port) {
  boost::system::error_code error;
  asio::ip::tcp::endpoint endpoint(address_of(io_, host), static_cast<unsigned short>(port));
  acceptor_.open(endpoint.protocol(), error);
#if !defined(_WIN32)
  // On Windows this option would let a second server take the port.
  if (!error)
    acceptor_.set_option(asio::socket_base::reuse_address(true), error);
#endif
  if (!error)
    acceptor_.bind(endpoint, error);
  // A burst of connections (a balancer reconnecting, many clients at once)
  // waits in the system's queue rather than being refused.
  if (!error)
    acceptor_.listen(asio::socket_base::max_listen_connections, error);
  // Closing on failure leaves the acceptor shut, so a later run() returns false.
  if (error) {
    acceptor_.close(error);
    return -1;
  }
  // With port 0 the system picks a port, and local_endpoint reports which one.
  return acceptor_.local_endpoint(error).port();
}

void HttpServer::accept() {
  acceptor_.async_accept(asio::make_strand(io_),
                         [this](boost::system::error_code error, asio::ip::tcp::socket socket) {
                           // An aborted or closed acceptor ends the chain of accepts; any other
                           // error only drops that one socket.
                           if (error == asio::error::operation_aborted || !acceptor_.is_open())
                             return;
                           if (!error) {
                             if (tls_)
                               serve_tls(front_, *tls_, std::move(socket));
                             else
                               serve_plain(front_, std::move(socket));
                           }
                           accept();
                         });
}

bool HttpServer::run() {
  if (!acceptor_.is_open())
    return false;
  // stop() called before run() makes it return at once, without serving.
  if (stop_requested_)
    return true;
  accept();
  std::vector<std::thread> threads;
  // Counts from 1 because the calling thread runs io_ too; run() returns once the acceptor is
  // closed and every connection is gone.
  for (unsigned i = 1; i < io_threads(); ++i)
    threads.emplace_back([this] { io_.run(); });
  io_.run();
  for (std::thread &thread : threads)
    thread.join();
  return true;
}

void HttpServer::stop() {
  // exchange makes a second stop(), such as the destructor's, do nothing.
  if (stop_requested_.exchange(true))
    return;
  // The close is posted to the acceptor's strand so it never runs alongside an accept handler.
  asio::post(acceptor_.get_executor(), [this] {
    boost::system::error_code ignored;
    acceptor_.close(ignored);
  });
  guard_.stopping();
}

} // namespace ocr_service
