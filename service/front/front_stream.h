// A connection as the HTTP library reads and writes it, over TLS or plain
// TCP alike. Each request's head is read here, whole, before the library sees
// it: the library checks a line's length only once its newline has arrived and
// never counts header lines, so a client could make it hold hundreds of
// megabytes with a request that never ends its first line or sends millions of
// tiny headers. Here the head is bounded as it arrives, and what follows it (a
// body, or a pipelined next request) is kept for the library to read.
#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace ocr_service {

// What a connection reads and writes through: a TLS session or a socket.
class Transport {
public:
  virtual ~Transport() = default;
  // Bytes read or written, or 0 or less once the connection is over.
  virtual long receive(char *data, std::size_t size) = 0;
  virtual long transmit(const char *data, std::size_t size) = 0;
  // Bytes already received and not yet read (TLS holds whole records).
  virtual bool has_pending() const = 0;
  virtual std::intptr_t socket() const = 0;
};

struct HeadLimits {
  std::size_t max_request_line = 8192; // with its line end
  std::size_t max_header_lines = 100;
  std::size_t max_head_bytes = 64 * 1024;
  // What may follow a head as the request's body, chunk framing included.
  std::size_t max_body_bytes = 13 * 1024 * 1024;
};

// How reading a head ended: a head ready for the library, a connection over,
// or an HTTP status that refuses the request.
enum class HeadRead { ready, closed, line_too_long = 414, head_too_large = 431 };

class FrontStream final : public httplib::Stream {
public:
  FrontStream(Transport &transport, const HeadLimits &limits)
      : transport_(transport), limits_(limits) {}

  // Reads the next request's head; bytes read beyond it stay for its body
  // and for the requests after it.
  HeadRead read_head();
  // Whether bytes of a next request have already arrived.
  bool has_buffered() const { return read_offset_ < buffer_.size(); }
  // Whether the last answer said it closes the connection: whatever the
  // client sent after its head (a body nobody read) is no next request.
  bool answer_closes() const { return answer_closes_; }
  // Sends an answer's head that still waits for its body. False when the
  // connection failed.
  bool send_held_head();

  bool is_readable() const override { return has_buffered() || transport_.has_pending(); }
  bool is_writable() const override { return true; }
  ssize_t read(char *ptr, size_t size) override;
  ssize_t write(const char *ptr, size_t size) override;
  void get_remote_ip_and_port(std::string &ip, int &port) const override;
  void get_local_ip_and_port(std::string &ip, int &port) const override;
  socket_t socket() const override { return static_cast<socket_t>(transport_.socket()); }

private:
  HeadRead scan_head();
  bool receive_more();
  void mend_first_line();
  bool transmit_all(std::string_view bytes);

  Transport &transport_;
  HeadLimits limits_;
  std::string buffer_;
  std::size_t read_offset_ = 0; // what the library has read of buffer_
  std::size_t scan_offset_ = 0; // where the next unchecked head line starts
  std::size_t head_lines_ = 0;
  std::size_t head_end_ = 0;
  std::size_t body_read_ = 0; // bytes handed out after the head
  bool answer_closes_ = false;
  bool request_is_head_method_ = false;
  // An answer's head, sent with the first bytes of its body (see write).
  std::string held_head_;
};

// When the first byte of the request that the calling thread last read a
// head for arrived: what its time in the request log counts from.
std::chrono::steady_clock::time_point request_started_at();

// What the connection loop asks of the HTTP library: one request, read from
// the stream and answered.
using ProcessRequest =
    std::function<bool(httplib::Stream &stream, bool close_connection, bool &connection_closed)>;
// The answer to a head that is refused before the library sees it.
using RefuseHead = std::function<void(httplib::Stream &stream, HeadRead why)>;

// Serves requests on one connection until it closes, the listening socket
// closes, or max_requests have been answered. False when no request was
// served in full.
bool serve_requests(FrontStream &stream, std::size_t max_requests,
                    const std::atomic<socket_t> &listening, const ProcessRequest &process,
                    const RefuseHead &refuse);

} // namespace ocr_service
