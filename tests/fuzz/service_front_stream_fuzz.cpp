// The front of every connection: request heads read and bounded before the
// HTTP library sees them, the first line mended, and what follows a head
// (its body, pipelined requests) handed on. The input is what a client
// sends; its first byte sets how many bytes each read of the connection
// gives, so that heads, line ends and bodies are cut at every place. Small
// limits let the fuzzer reach each of them. A head handed on must keep
// within every limit, its first line's target may hold one '?' only, and
// no more body may be handed on than a request may have.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "service/front/front_stream.h"

namespace {

using namespace ocr_service;

void check(bool condition) {
  if (!condition)
    std::abort();
}

class FakeTransport final : public Transport {
public:
  FakeTransport(std::string_view sent, std::size_t piece) : sent_(sent), piece_(piece) {}

  long receive(char *data, std::size_t size) override {
    std::size_t given = std::min({size, piece_, sent_.size()});
    sent_.copy(data, given);
    sent_.remove_prefix(given);
    return static_cast<long>(given);
  }
  long transmit(const char *, std::size_t size) override { return static_cast<long>(size); }
  bool has_pending() const override { return false; }
  std::intptr_t socket() const override { return -1; }

private:
  std::string_view sent_;
  std::size_t piece_;
};

constexpr HeadLimits kLimits{64, 6, 256, 512};

// One line as the library reads it, a byte at a time; empty at the end.
std::string read_line(FrontStream &stream) {
  std::string line;
  char c = 0;
  while (line.size() < 4096 && stream.read(&c, 1) == 1) {
    line.push_back(c);
    if (c == '\n')
      break;
  }
  return line;
}

// Reads a head as the library would and checks it; the body's declared
// length, or -1 when the head ended early.
long read_checked_head(FrontStream &stream) {
  std::string first = read_line(stream);
  check(first.size() <= kLimits.max_request_line);
  std::size_t target = first.find(' ');
  std::size_t version = first.find(' ', target == std::string::npos ? 0 : target + 1);
  if (target != std::string::npos && version != std::string::npos) {
    std::string_view path(first.data() + target + 1, version - target - 1);
    std::size_t question = path.find('?');
    check(question == std::string_view::npos || path.find('?', question + 1) == path.npos);
  }
  std::size_t head_bytes = first.size(), lines = 1;
  long length = 0;
  for (;;) {
    std::string line = read_line(stream);
    if (line.empty() || line.back() != '\n')
      return -1;
    head_bytes += line.size();
    if (line == "\r\n" || line == "\n")
      break;
    check(++lines <= kLimits.max_header_lines + 1);
    if (line.rfind("Content-Length:", 0) == 0)
      length = std::strtol(line.c_str() + 15, nullptr, 10);
  }
  check(head_bytes <= kLimits.max_head_bytes);
  return length;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  if (size == 0)
    return 0;
  std::string_view sent(reinterpret_cast<const char *>(data) + 1, size - 1);
  FakeTransport transport(sent, 1 + data[0] % 64);
  FrontStream stream(transport, kLimits);
  for (int request = 0; request < 8; ++request) {
    if (stream.read_head() != HeadRead::ready)
      break;
    long length = read_checked_head(stream);
    if (length < 0)
      break;
    // The body as the library reads it, in pieces; a body longer than any
    // request may have ends the connection.
    std::size_t body = 0;
    char buffer[100];
    while (body < static_cast<std::size_t>(std::min(length, 4096L))) {
      ssize_t got = stream.read(buffer, sizeof buffer);
      if (got <= 0)
        break;
      body += static_cast<std::size_t>(got);
      check(body <= kLimits.max_body_bytes);
    }
  }
  return 0;
}
