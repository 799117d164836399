// The request reader gives the same requests, or the same refusal, whether
// the bytes arrive in one piece or one byte at a time: a head's limits are
// checked as it trickles in, not only once it is whole.
#include "service/front/request_reader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace ocr_service {
namespace {

// What the reader made of the bytes: "METHOD target body" per request, then
// the refusal's status if there was one.
std::vector<std::string> read_all(const std::string &bytes, std::size_t piece) {
  RequestReader reader(ReaderLimits{});
  std::vector<std::string> read;
  for (std::size_t at = 0; at < bytes.size(); at += piece) {
    std::size_t size = std::min(piece, bytes.size() - at);
    std::memcpy(reader.prepare(size).data(), bytes.data() + at, size);
    reader.commit(size);
    for (RequestReader::Step step; (step = reader.advance()) != RequestReader::Step::need_more;) {
      if (step == RequestReader::Step::refused) {
        read.push_back(std::to_string(reader.refusal_status()));
        return read;
      }
      if (step == RequestReader::Step::complete) {
        read.push_back(reader.head().method + " " + reader.head().target + " " + reader.body());
        reader.next_request();
      }
    }
  }
  return read;
}

TEST(RequestReaderTest, PiecesAndWholeReadAlike) {
  std::string hundred_and_one;
  for (int i = 0; i < 101; ++i)
    hundred_and_one += "a" + std::to_string(i) + ": b\r\n";
  struct Case {
    const char *name;
    std::string bytes;
    std::vector<std::string> read;
  } cases[] = {
      {"two pipelined, the first with a body",
       "POST /a HTTP/1.1\r\nContent-Length: 3\r\n\r\nxyzGET /b HTTP/1.1\r\n\r\n",
       {"POST /a xyz", "GET /b "}},
      {"chunked",
       "POST /a HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n2\r\nde\r\n0\r\n\r\n",
       {"POST /a abcde"}},
      {"line ends left after a body", "\r\n\r\nGET /b HTTP/1.1\r\n\r\n", {"GET /b "}},
      {"a second question mark", "GET /a?x=1?y=2 HTTP/1.1\r\n\r\n", {"GET /a?x=1&y=2 "}},
      {"request line of 9 KiB", "GET /" + std::string(9000, 'a'), {"414"}},
      {"101 header lines", "GET / HTTP/1.1\r\n" + hundred_and_one, {"431"}},
      {"70 KiB header", "GET / HTTP/1.1\r\nX: " + std::string(70 << 10, 'b'), {"431"}},
      {"bare LF", "GET / HTTP/1.1\nHost: x\n\n", {"400"}},
      {"folded line", "GET / HTTP/1.1\r\nA: b\r\n\tc\r\n\r\n", {"400"}},
      {"HTTP/2.0", "GET / HTTP/2.0\r\n\r\n", {"400"}},
      {"chunk-size line of 70 KiB",
       "POST /a HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n" + std::string(70 << 10, '0'),
       {"400"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(read_all(c.bytes, c.bytes.size()), c.read);
    EXPECT_EQ(read_all(c.bytes, 1), c.read);
  }
}

} // namespace
} // namespace ocr_service
