#include "service/front/front_stream.h"

#include <algorithm>
#include <string_view>

#include "service/platform/connection_socket.h"
#include "service/wire/request_line.h"

namespace ocr_service {
namespace {

constexpr std::size_t kReceiveBytes = 16 * 1024;

// Whether the library writes a body after this answer's head.
bool body_follows(std::string_view head, bool request_is_head_method) {
  if (request_is_head_method)
    return false;
  if (head.find("\r\nTransfer-Encoding: chunked\r\n") != std::string_view::npos)
    return true;
  constexpr std::string_view length_field = "\r\nContent-Length: ";
  std::size_t at = head.find(length_field);
  if (at == std::string_view::npos)
    return false;
  std::string_view length = head.substr(at + length_field.size());
  return !length.empty() && length.front() >= '1' && length.front() <= '9';
}

thread_local std::chrono::steady_clock::time_point request_start = std::chrono::steady_clock::now();

} // namespace

std::chrono::steady_clock::time_point request_started_at() {
  return request_start;
}

bool FrontStream::receive_more() {
  std::size_t size = buffer_.size();
  buffer_.resize(size + kReceiveBytes);
  long n = transport_.receive(buffer_.data() + size, kReceiveBytes);
  buffer_.resize(size + static_cast<std::size_t>(std::max(n, 0L)));
  return n > 0;
}

// Checks the head's complete lines as they arrive; ready once its empty line
// is in.
HeadRead FrontStream::scan_head() {
  for (;;) {
    std::size_t newline = buffer_.find('\n', scan_offset_);
    if (newline == std::string::npos)
      break;
    std::size_t line_size = newline + 1 - scan_offset_;
    bool empty_line = line_size == 1 || (line_size == 2 && buffer_[scan_offset_] == '\r');
    if (head_lines_ == 0 && empty_line) {
      // Line ends a client sent after its previous request's body.
      buffer_.erase(scan_offset_, line_size);
      continue;
    }
    if (head_lines_ == 0 && line_size > limits_.max_request_line)
      return HeadRead::line_too_long;
    scan_offset_ = newline + 1;
    if (empty_line) {
      head_end_ = scan_offset_;
      // A head that arrived whole in one read is held to the same size as
      // one still arriving.
      return head_end_ - read_offset_ > limits_.max_head_bytes ? HeadRead::head_too_large
                                                               : HeadRead::ready;
    }
    if (++head_lines_ > limits_.max_header_lines + 1)
      return HeadRead::head_too_large;
  }
  std::size_t partial = buffer_.size() - scan_offset_;
  if (head_lines_ == 0 && partial > limits_.max_request_line)
    return HeadRead::line_too_long;
  if (buffer_.size() - read_offset_ > limits_.max_head_bytes)
    return HeadRead::head_too_large;
  return HeadRead::closed; // not yet complete
}

void FrontStream::mend_first_line() {
  std::size_t end = buffer_.find('\n', read_offset_) + 1;
  std::string line = buffer_.substr(read_offset_, end - read_offset_);
  mend_request_line(line);
  buffer_.replace(read_offset_, end - read_offset_, line);
}

HeadRead FrontStream::read_head() {
  if (!send_held_head())
    return HeadRead::closed;
  // What earlier requests left unread goes; a pipelined request stays.
  buffer_.erase(0, read_offset_);
  read_offset_ = scan_offset_ = head_lines_ = head_end_ = body_read_ = 0;
  answer_closes_ = false;
  bool started = !buffer_.empty();
  request_start = std::chrono::steady_clock::now();
  for (;;) {
    HeadRead read = scan_head();
    if (read == HeadRead::ready)
      break;
    if (read != HeadRead::closed)
      return read;
    if (!receive_more())
      return HeadRead::closed;
    if (!started) {
      // Waiting for a kept-alive connection's next request is no part of it.
      started = true;
      request_start = std::chrono::steady_clock::now();
    }
  }
  // Mending keeps the line's length, so the head ends where it did.
  mend_first_line();
  request_is_head_method_ = buffer_.compare(read_offset_, 5, "HEAD ") == 0;
  return HeadRead::ready;
}

ssize_t FrontStream::read(char *ptr, size_t size) {
  if (read_offset_ >= buffer_.size()) {
    // The library reads line by line a byte at a time; a buffer of our own
    // spares a system call per byte. What is read beyond this request stays
    // for the next one.
    buffer_.clear();
    read_offset_ = head_end_ = 0;
    if (!receive_more())
      return -1;
  }
  std::size_t given = std::min(size, buffer_.size() - read_offset_);
  buffer_.copy(ptr, given, read_offset_);
  std::size_t end = read_offset_ + given;
  if (end > head_end_)
    body_read_ += end - std::max(read_offset_, head_end_);
  read_offset_ = end;
  // A body (or a chunk-size line) longer than any body taken ends the
  // connection rather than grow the library's buffers.
  if (body_read_ > limits_.max_body_bytes)
    return -1;
  return static_cast<ssize_t>(given);
}

// The library writes an answer's head and its body separately. An instance
// killed between the two would leave a balancer holding a head with no body:
// too late to send the request elsewhere, so the client would lose it. The
// head therefore waits and goes out with the body in one send, and an answer
// arrives whole or not at all.
ssize_t FrontStream::write(const char *ptr, size_t size) {
  std::string_view written(ptr, size);
  if (written.substr(0, 5) == "HTTP/") {
    std::string_view head = written.substr(0, written.find("\r\n\r\n") + 2);
    answer_closes_ = head.find("\r\nConnection: close\r\n") != std::string_view::npos;
    if (held_head_.empty() && body_follows(head, request_is_head_method_)) {
      held_head_.assign(written);
      return static_cast<ssize_t>(size);
    }
  }
  if (!held_head_.empty()) {
    held_head_.append(written);
    bool sent = send_held_head();
    return sent ? static_cast<ssize_t>(size) : -1;
  }
  long n = transport_.transmit(ptr, size);
  return n > 0 ? n : -1;
}

bool FrontStream::transmit_all(std::string_view bytes) {
  while (!bytes.empty()) {
    long n = transport_.transmit(bytes.data(), bytes.size());
    if (n <= 0)
      return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool FrontStream::send_held_head() {
  if (held_head_.empty())
    return true;
  bool sent = transmit_all(held_head_);
  held_head_.clear();
  return sent;
}

void FrontStream::get_remote_ip_and_port(std::string &ip, int &port) const {
  ip = peer_address(transport_.socket());
  port = 0;
}

void FrontStream::get_local_ip_and_port(std::string &ip, int &port) const {
  ip.clear();
  port = 0;
}

bool serve_requests(FrontStream &stream, std::size_t max_requests,
                    const std::atomic<socket_t> &listening, const ProcessRequest &process,
                    const RefuseHead &refuse) {
  bool served = false;
  for (std::size_t left = max_requests; listening != INVALID_SOCKET && left > 0; --left) {
    HeadRead head = stream.read_head();
    if (head == HeadRead::closed)
      break;
    if (head != HeadRead::ready) {
      refuse(stream, head);
      stream.send_held_head();
      return false;
    }
    bool closed = false;
    served = process(stream, left == 1, closed) && stream.send_held_head();
    if (!served || closed || stream.answer_closes())
      break;
  }
  return served;
}

} // namespace ocr_service
