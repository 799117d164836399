// Reads requests off a connection's bytes, one after another, with no I/O of
// its own: the connection hands it what arrived and asks what it makes of
// it. Boost.Beast's request parser reads every byte; before it sees a head,
// the head's bytes are held to limits of line length, line count and line
// ends, since Beast waits for a whole head before judging any of it.
#pragma once

#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ocr_service {

struct ReaderLimits {
  std::size_t max_request_line = 8192; // with its line end
  std::size_t max_header_lines = 100;
  std::size_t max_head_bytes = 64 * 1024;
  std::size_t max_body_bytes = 12u << 20;
  // Bytes held unparsed while the body arrives: a chunk-size line, or the
  // start of a pipelined request.
  std::size_t max_pending_bytes = 64 * 1024;
};

// What a head says that the front acts on before any of the body is read.
struct RequestHead {
  std::string method;
  std::string target;
  std::optional<std::uint64_t> content_length;
  bool chunked = false;
  bool keep_alive = true;
  bool expects_continue = false;
  std::string content_type;
  std::string content_encoding;
};

// How a head's bytes stand against the limits. Complete: its blank line is
// in, with no fault before it.
enum class HeadBytes {
  incomplete,
  complete,
  malformed = 400,
  line_too_long = 414,
  too_large = 431
};

// How far the bytes of a head have been checked, so that a head trickling in
// is not checked again from its start with every read.
struct HeadScan {
  std::size_t checked = 0;    // bytes checked
  std::size_t line_start = 0; // where the line being read starts
  std::size_t lines = 0;      // whole lines, the request line included
};

// Checks the bytes of a head as they arrive (they start at the request
// line; `bytes` holds at least what the last call saw): a request line over
// its limit, more header lines or bytes than allowed, a line end that is not
// CRLF, a folded header line.
HeadBytes check_head_bytes(std::string_view bytes, HeadScan &scan, const ReaderLimits &limits);

class RequestReader {
public:
  explicit RequestReader(const ReaderLimits &limits);

  // Room for bytes to arrive in, then how many did.
  boost::asio::mutable_buffer prepare(std::size_t size) { return buffer_.prepare(size); }
  void commit(std::size_t size) { buffer_.commit(size); }
  bool has_buffered() const { return buffer_.size() > 0; }

  // head: the head is in (once per request; head() says what it holds).
  // complete: the body too (body() holds it). refused: the request cannot be
  // read; refusal() is the HTTP status and why, and the connection ends.
  enum class Step { need_more, head, complete, refused };
  Step advance();
  // The peer ended its side: a request cut short is refused.
  Step end_of_input();

  const RequestHead &head() const { return head_; }
  std::string &body() { return parser_->get().body(); }
  int refusal_status() const { return refusal_status_; }
  const char *refusal_reason() const { return refusal_reason_; }

  // Ready for the next request; bytes already received stay for it.
  void next_request();

private:
  Step refuse(int status, const char *reason);
  Step read_head();
  void mend_first_line();
  Step check_head();
  Step parse_body();

  ReaderLimits limits_;
  boost::beast::flat_buffer buffer_;
  std::optional<boost::beast::http::request_parser<boost::beast::http::string_body>> parser_;
  HeadScan scan_;
  RequestHead head_;
  bool head_given_ = false;
  int refusal_status_ = 0;
  const char *refusal_reason_ = "";
};

} // namespace ocr_service
