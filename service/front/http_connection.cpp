#include "service/front/http_connection.h"

#include <boost/asio/bind_executor.hpp>
#include <boost/asio/buffer.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/core/stream_traits.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>

#include <algorithm>
#include <array>
#include <chrono>
#include <memory>
#include <string>

#include "service/front/front_routes.h"
#include "service/front/request_log.h"

namespace ocr_service {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
using Clock = std::chrono::steady_clock;
using Step = RequestReader::Step;

constexpr std::size_t kReadBytes = 16 * 1024;
// How long a client may take to take its answer.
constexpr std::chrono::seconds kWriteTimeout{30};
// After the last answer, what the client still sends is read and dropped for
// a moment before the connection closes: closing with bytes unread would
// reset the connection, and the client could lose answers it has not read.
constexpr std::chrono::seconds kLingerTime{2};
constexpr std::size_t kLingerBytes = 1 << 20;
// A connection waiting for its next request when the server stops.
constexpr std::chrono::seconds kLastChance{5};

using PlainStream = beast::tcp_stream;
using TlsStream = beast::ssl_stream<beast::tcp_stream>;

template <class Stream> class Connection : public std::enable_shared_from_this<Connection<Stream>> {
public:
  template <class... StreamArguments>
  Connection(FrontContext &front, StreamArguments &&...arguments)
      : front_(front), stream_(std::forward<StreamArguments>(arguments)...), reader_(front.reader) {
  }

  void start(std::unique_ptr<ConnectionGuard::Admission> admission);
  void on_stop();
  auto executor() { return stream_.get_executor(); }

private:
  beast::tcp_stream &tcp() { return beast::get_lowest_layer(stream_); }
  void set_deadline(Clock::time_point deadline);
  void handshake();
  void read();
  void on_read(beast::error_code error, std::size_t size);
  void process();
  void on_head();
  void on_complete();
  void respond(const FrontAnswer &answer, bool close);
  void on_written(beast::error_code error, bool close);
  void send_continue();
  void linger();
  void close();
  void log();

  FrontContext &front_;
  Stream stream_;
  RequestReader reader_;
  std::unique_ptr<ConnectionGuard::Admission> admission_;
  Clock::time_point ready_;    // accepted, or the previous answer sent
  Clock::time_point deadline_; // max: none
  Clock::time_point started_;  // the request's first byte
  bool request_started_ = false;
  bool head_read_ = false;
  bool continue_sent_ = false;
  bool answering_ = false;
  bool stopping_ = false;
  std::size_t answered_ = 0;
  std::string outgoing_;
  int answer_status_ = 0;
  std::string answer_error_;
  std::array<char, 4096> dropped_{};
  std::size_t lingered_ = 0;
};

template <class Stream> void Connection<Stream>::set_deadline(Clock::time_point deadline) {
  deadline_ = deadline;
  if (deadline == Clock::time_point::max())
    tcp().expires_never();
  else
    tcp().expires_at(deadline);
}

template <class Stream>
void Connection<Stream>::start(std::unique_ptr<ConnectionGuard::Admission> admission) {
  admission_ = std::move(admission);
  ready_ = Clock::now();
  set_deadline(ready_ + front_.guard.limits().head_timeout);
  if constexpr (std::is_same_v<Stream, TlsStream>)
    handshake();
  else
    read();
}

template <class Stream> void Connection<Stream>::handshake() {
  if constexpr (std::is_same_v<Stream, TlsStream>) {
    stream_.async_handshake(asio::ssl::stream_base::server,
                            [self = this->shared_from_this()](beast::error_code error) {
                              if (error)
                                return self->close();
                              self->read();
                            });
  }
}

// The server stops: a connection waiting for its next request gets a few
// seconds more, so that a balancer's health check on a kept connection still
// hears that the server is going; one being answered closes after its answer.
template <class Stream> void Connection<Stream>::on_stop() {
  stopping_ = true;
  if (!answering_ && !head_read_)
    set_deadline(std::min(deadline_, Clock::now() + kLastChance));
}

template <class Stream> void Connection<Stream>::read() {
  auto room = reader_.prepare(kReadBytes);
  stream_.async_read_some(
      room, [self = this->shared_from_this()](beast::error_code error, std::size_t size) {
        self->on_read(error, size);
      });
}

template <class Stream>
void Connection<Stream>::on_read(beast::error_code error, std::size_t size) {
  if (error) {
    // A deadline passed or the client is gone. A client that ended its
    // side in the middle of a body may still read why it gets no answer.
    if (error != beast::error::timeout && reader_.end_of_input() == Step::refused)
      return respond(
          refusal_answer(front_.service, reader_.refusal_status(), reader_.refusal_reason()), true);
    return close();
  }
  reader_.commit(size);
  if (!request_started_) {
    request_started_ = true;
    started_ = Clock::now();
  }
  process();
}

template <class Stream> void Connection<Stream>::process() {
  for (;;) {
    switch (reader_.advance()) {
    case Step::need_more:
      if (head_read_ && reader_.head().expects_continue && !continue_sent_)
        return send_continue();
      return read();
    case Step::head:
      on_head();
      if (answering_)
        return;
      break;
    case Step::complete:
      return on_complete();
    case Step::refused:
      return respond(
          refusal_answer(front_.service, reader_.refusal_status(), reader_.refusal_reason()), true);
    }
  }
}

template <class Stream> void Connection<Stream>::on_head() {
  head_read_ = true;
  set_deadline(std::min(deadline_, ready_ + front_.guard.limits().request_timeout));
  if (auto refused = answer_before_body(front_.service, reader_.head()))
    respond(*refused, true);
}

// The body is in: from here on the request is being answered, with no
// deadline, so a long recognition is never cut off.
template <class Stream> void Connection<Stream>::on_complete() {
  set_deadline(Clock::time_point::max());
  answering_ = true;
  if (!waits_for_worker(reader_.head())) {
    return respond(answer_request(front_.service, reader_.head(), reader_.body()), false);
  }
  auto work = asio::make_work_guard(stream_.get_executor());
  asio::post(front_.answer_threads, [self = this->shared_from_this(), work] {
    FrontAnswer answer =
        answer_request(self->front_.service, self->reader_.head(), self->reader_.body());
    asio::post(work.get_executor(),
               [self, answer = std::move(answer)] { self->respond(answer, false); });
  });
}

template <class Stream> void Connection<Stream>::send_continue() {
  continue_sent_ = true;
  outgoing_ = "HTTP/1.1 100 Continue\r\n\r\n";
  asio::async_write(stream_, asio::buffer(outgoing_),
                    [self = this->shared_from_this()](beast::error_code error, std::size_t) {
                      if (error)
                        return self->close();
                      self->read();
                    });
}

template <class Stream> void Connection<Stream>::respond(const FrontAnswer &answer, bool close) {
  answering_ = true;
  const RequestHead &head = reader_.head();
  close =
      close || answer.close || !head.keep_alive || stopping_ || ++answered_ >= front_.max_requests;
  answer_status_ = answer.status;
  answer_error_ = answer.log_error;
  outgoing_ = wire_answer(answer, head.method != "HEAD", close);
  set_deadline(Clock::now() + kWriteTimeout);
  asio::async_write(stream_, asio::buffer(outgoing_),
                    [self = this->shared_from_this(), close](beast::error_code error, std::size_t) {
                      self->on_written(error, close);
                    });
}

template <class Stream> void Connection<Stream>::log() {
  const RequestHead &head = reader_.head();
  auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started_);
  write_log_line(format_log_line(head.method.empty() ? "-" : head.method,
                                 head.target.empty() ? "-" : path_of(head.target), answer_status_,
                                 answer_error_, static_cast<long>(elapsed.count())));
}

template <class Stream> void Connection<Stream>::on_written(beast::error_code error, bool close) {
  // Logged once sent: the line says the client has its answer.
  log();
  if (error)
    return this->close();
  if (close)
    return linger();
  reader_.next_request();
  answering_ = head_read_ = continue_sent_ = false;
  ready_ = Clock::now();
  // Waiting for a kept-alive connection's next request is no part of it.
  request_started_ = reader_.has_buffered();
  started_ = ready_;
  set_deadline(ready_ + front_.guard.limits().head_timeout);
  if (stopping_)
    set_deadline(std::min(deadline_, ready_ + kLastChance));
  process();
}

template <class Stream> void Connection<Stream>::linger() {
  beast::error_code ignored;
  tcp().socket().shutdown(asio::ip::tcp::socket::shutdown_send, ignored);
  set_deadline(Clock::now() + kLingerTime);
  tcp().async_read_some(asio::buffer(dropped_), [self = this->shared_from_this()](
                                                    beast::error_code error, std::size_t size) {
    self->lingered_ += size;
    if (error || self->lingered_ > kLingerBytes)
      return self->close();
    self->linger();
  });
}

template <class Stream> void Connection<Stream>::close() {
  beast::error_code ignored;
  tcp().socket().shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
  tcp().close();
  admission_.reset();
}

template <class Stream, class... StreamArguments>
void serve(FrontContext &front, asio::ip::tcp::socket socket, StreamArguments &&...arguments) {
  beast::error_code error;
  auto peer = socket.remote_endpoint(error);
  if (error)
    return;
  auto connection = std::make_shared<Connection<Stream>>(
      front, std::move(socket), std::forward<StreamArguments>(arguments)...);
  std::weak_ptr<Connection<Stream>> weak = connection;
  auto executor = connection->executor();
  auto admission = front.guard.admit(peer.address().to_string(), [weak, executor] {
    asio::post(executor, [weak] {
      if (auto alive = weak.lock())
        alive->on_stop();
    });
  });
  // Over a cap the socket closes as the connection goes, unread.
  if (admission)
    connection->start(std::move(admission));
}

} // namespace

void serve_plain(FrontContext &front, asio::ip::tcp::socket socket) {
  serve<PlainStream>(front, std::move(socket));
}

void serve_tls(FrontContext &front, asio::ssl::context &tls, asio::ip::tcp::socket socket) {
  serve<TlsStream>(front, std::move(socket), tls);
}

} // namespace ocr_service
