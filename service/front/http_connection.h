// One connection of the HTTP front, plain or TLS: reads its requests with
// RequestReader, answers them in order, and keeps the connection guard's
// deadlines. Reads and writes are asynchronous, so a connection costs no
// thread; a recognition waits for its worker on one of the answer threads.
#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/thread_pool.hpp>

#include <cstddef>

#include "service/access/connection_guard.h"
#include "service/front/ocr_service.h"
#include "service/front/request_reader.h"

namespace ocr_service {

struct FrontContext {
  OcrService &service;
  ConnectionGuard &guard;
  boost::asio::thread_pool &answer_threads;
  ReaderLimits reader;
  // Answers on one connection before it closes: a balancer's connections
  // are spread again from time to time. The last answer says it closes.
  std::size_t max_requests = 1000;
};

// Serves the accepted connection until it closes; over a cap of the guard it
// is closed at once.
void serve_plain(FrontContext &front, boost::asio::ip::tcp::socket socket);
void serve_tls(FrontContext &front, boost::asio::ssl::context &tls,
               boost::asio::ip::tcp::socket socket);

} // namespace ocr_service
