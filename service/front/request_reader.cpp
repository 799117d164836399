#include "service/front/request_reader.h"

#include <boost/beast/core/string.hpp>
#include <boost/beast/http/error.hpp>

#include <algorithm>

#include "service/wire/request_line.h"

namespace ocr_service {
namespace http = boost::beast::http;

namespace {

std::string_view bytes_of(const boost::beast::flat_buffer &buffer) {
  auto data = buffer.data();
  return {static_cast<const char *>(data.data()), data.size()};
}

} // namespace

HeadBytes check_head_bytes(std::string_view bytes, HeadScan &scan, const ReaderLimits &limits) {
  for (std::size_t at = scan.checked; at < bytes.size(); ++at) {
    scan.checked = at + 1;
    char byte = bytes[at];
    // A header line that starts with a space or tab folds into the one
    // before; nothing this server serves sends one.
    if (at == scan.line_start && scan.lines > 0 && (byte == ' ' || byte == '\t'))
      return HeadBytes::malformed;
    if (byte != '\n')
      continue;
    if (at == 0 || bytes[at - 1] != '\r')
      return HeadBytes::malformed;
    std::size_t line_size = at + 1 - scan.line_start;
    if (scan.lines == 0 && line_size > limits.max_request_line)
      return HeadBytes::line_too_long;
    scan.line_start = at + 1;
    if (line_size == 2 && scan.lines > 0)
      return at + 1 > limits.max_head_bytes ? HeadBytes::too_large : HeadBytes::complete;
    if (++scan.lines > limits.max_header_lines + 1)
      return HeadBytes::too_large;
  }
  if (scan.lines == 0 && bytes.size() > limits.max_request_line)
    return HeadBytes::line_too_long;
  if (bytes.size() > limits.max_head_bytes)
    return HeadBytes::too_large;
  return HeadBytes::incomplete;
}

RequestReader::RequestReader(const ReaderLimits &limits) : limits_(limits) {
  next_request();
}

void RequestReader::next_request() {
  parser_.emplace();
  // The bytes were checked against the same limit before the parser sees
  // them; its own limit is only a second fence.
  parser_->header_limit(static_cast<std::uint32_t>(limits_.max_head_bytes + 1));
  // A declared length is judged by the front once the head is in, so that
  // a body too large gets the protocol's answer rather than a parse error.
  parser_->body_limit(boost::none);
  scan_ = {};
  head_ = {};
  head_given_ = false;
}

RequestReader::Step RequestReader::refuse(int status, const char *reason) {
  refusal_status_ = status;
  refusal_reason_ = reason;
  return Step::refused;
}

RequestReader::Step RequestReader::advance() {
  if (refusal_status_)
    return Step::refused;
  if (!head_given_)
    return read_head();
  return parse_body();
}

// Clients of the cloud service send a second '?' in the query, which the
// parser would refuse in a target; mending keeps the line's length.
void RequestReader::mend_first_line() {
  auto data = buffer_.data();
  char *start = static_cast<char *>(data.data());
  std::string line(start, std::min(scan_.checked, data.size()));
  line.resize(line.find('\n') + 1);
  mend_request_line(line);
  std::copy(line.begin(), line.end(), start);
}

RequestReader::Step RequestReader::read_head() {
  // Line ends a client sent after its previous request's body.
  while (scan_.lines == 0 && bytes_of(buffer_).substr(0, 2) == "\r\n") {
    buffer_.consume(2);
    scan_ = {};
  }
  switch (check_head_bytes(bytes_of(buffer_), scan_, limits_)) {
  case HeadBytes::incomplete:
    return Step::need_more;
  case HeadBytes::malformed:
    return refuse(400, "bad_head");
  case HeadBytes::line_too_long:
    return refuse(414, "request_line_too_long");
  case HeadBytes::too_large:
    return refuse(431, "head_too_large");
  case HeadBytes::complete:
    break;
  }
  mend_first_line();
  boost::beast::error_code error;
  std::size_t used = parser_->put(buffer_.data(), error);
  buffer_.consume(used);
  if (error || !parser_->is_header_done())
    return refuse(400, "bad_head");
  return check_head();
}

// What Beast takes but this server does not: a length given twice (even
// the same one), a transfer coding that does not end the body by itself,
// HTTP versions other than 1.0 and 1.1.
RequestReader::Step RequestReader::check_head() {
  const auto &request = parser_->get();
  auto lengths = request.equal_range(http::field::content_length);
  std::size_t length_fields =
      static_cast<std::size_t>(std::distance(lengths.first, lengths.second));
  if (length_fields > 1 ||
      (length_fields == 1 && lengths.first->value().find(',') != std::string_view::npos))
    return refuse(400, "conflicting_length");
  if (request.count(http::field::transfer_encoding) > 0 && !parser_->chunked())
    return refuse(400, "bad_transfer_encoding");
  if (request.version() != 10 && request.version() != 11)
    return refuse(400, "bad_version");
  head_.method = std::string(request.method_string());
  head_.target = std::string(request.target());
  if (auto length = parser_->content_length())
    head_.content_length = *length;
  head_.chunked = parser_->chunked();
  head_.keep_alive = parser_->keep_alive();
  head_.expects_continue = boost::beast::iequals(request[http::field::expect], "100-continue");
  head_.content_type = std::string(request[http::field::content_type]);
  head_.content_encoding = std::string(request[http::field::content_encoding]);
  parser_->body_limit(limits_.max_body_bytes);
  parser_->eager(true);
  head_given_ = true;
  return Step::head;
}

RequestReader::Step RequestReader::parse_body() {
  while (!parser_->is_done() && buffer_.size() > 0) {
    boost::beast::error_code error;
    std::size_t used = parser_->put(buffer_.data(), error);
    buffer_.consume(used);
    if (error == http::error::need_more)
      break;
    if (error == http::error::body_limit)
      return refuse(413, "body_too_large");
    if (error)
      return refuse(400, "bad_body");
    if (used == 0)
      break;
  }
  if (parser_->is_done())
    return Step::complete;
  // What the parser holds back is a chunk-size line or trailer still
  // arriving; one longer than any honest client sends ends the request.
  if (buffer_.size() > limits_.max_pending_bytes)
    return refuse(400, "bad_body");
  return Step::need_more;
}

RequestReader::Step RequestReader::end_of_input() {
  if (refusal_status_)
    return Step::refused;
  if (!head_given_)
    return Step::need_more; // a client that left between requests, or mid-head
  return parser_->is_done() ? Step::complete : refuse(408, "incomplete_body");
}

} // namespace ocr_service
