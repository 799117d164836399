// How answers leave a connection: a head with a body to follow goes out in
// the same send as that body, so a server that dies between the library's
// two writes leaves its client no half answer.
#include "service/front/front_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

namespace ocr_service {
namespace {

// A connection that hands out one request and records every send.
class RecordingTransport final : public Transport {
public:
  explicit RecordingTransport(std::string request, bool sends_fail = false)
      : incoming_(std::move(request)), sends_fail_(sends_fail) {}

  long receive(char *data, std::size_t size) override {
    std::size_t given = std::min(size, incoming_.size());
    incoming_.copy(data, given);
    incoming_.erase(0, given);
    return static_cast<long>(given);
  }
  long transmit(const char *data, std::size_t size) override {
    if (sends_fail_)
      return -1;
    sends.emplace_back(data, size);
    return static_cast<long>(size);
  }
  bool has_pending() const override { return false; }
  std::intptr_t socket() const override { return -1; }

  std::vector<std::string> sends;

private:
  std::string incoming_;
  bool sends_fail_;
};

// Answers the way the HTTP library does: the head in one write, then the
// body, if any, in another.
struct Answer {
  std::string head;
  std::string body;
};

// Serves the transport's one request with the answer; how many sends had
// been made once the head was written goes to sends_before_body.
bool serve_one(RecordingTransport &transport, const Answer &answer,
               std::size_t &sends_before_body) {
  FrontStream stream(transport, HeadLimits{});
  const std::atomic<socket_t> listening{0};
  auto process = [&](httplib::Stream &strm, bool, bool &) {
    bool written = strm.write(answer.head.data(), answer.head.size()) > 0;
    sends_before_body = transport.sends.size();
    if (written && !answer.body.empty())
      written = strm.write(answer.body.data(), answer.body.size()) > 0;
    return written;
  };
  return serve_requests(stream, 1, listening, process, [](httplib::Stream &, HeadRead) {});
}

TEST(FrontStreamTest, AnAnswerLeavesWholeInOneSendUnlessNoBodyFollows) {
  const std::string post = "POST /x HTTP/1.1\r\nHost: a\r\nContent-Length: 0\r\n\r\n";
  const std::string head_request = "HEAD /healthz HTTP/1.1\r\nHost: a\r\n\r\n";
  struct Case {
    const char *name;
    std::string request;
    Answer answer;
    std::size_t sends_before_body; // sends made once the head was written
    std::vector<std::string> sends;
  } cases[] = {
      {"answer with a body",
       post,
       {"HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\n", "{ok}"},
       0,
       {"HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\n{ok}"}},
      {"chunked answer",
       post,
       {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n", "2\r\nok\r\n0\r\n\r\n"},
       0,
       {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nok\r\n0\r\n\r\n"}},
      {"empty answer",
       post,
       {"HTTP/1.1 204 No Content\r\nContent-Length: 0\r\n\r\n", ""},
       1,
       {"HTTP/1.1 204 No Content\r\nContent-Length: 0\r\n\r\n"}},
      {"answer to HEAD",
       head_request,
       {"HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\n", ""},
       1,
       {"HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\n"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    RecordingTransport transport(c.request);
    std::size_t sends_before_body = 0;
    bool served = serve_one(transport, c.answer, sends_before_body);
    EXPECT_TRUE(served);
    EXPECT_EQ(sends_before_body, c.sends_before_body);
    EXPECT_EQ(transport.sends, c.sends);
  }
}

TEST(FrontStreamTest, AFailedSendOfAHeldHeadFailsTheAnswer) {
  RecordingTransport transport("POST /x HTTP/1.1\r\nContent-Length: 0\r\n\r\n", true);
  std::size_t sends_before_body = 0;
  EXPECT_FALSE(serve_one(transport, {"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n", "ok"},
                         sends_before_body));
  EXPECT_EQ(sends_before_body, 0u);
}

} // namespace
} // namespace ocr_service
