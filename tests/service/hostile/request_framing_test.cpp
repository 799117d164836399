// Where a request's head and body end, as the one parser of the front reads
// them: a body on any method is read and never runs as a request of its own;
// heads that two readers could take differently (bare LF, folded lines, two
// lengths, escaped values, odd chunk sizes) are refused with 400 and close; a
// POST with no length has an empty body; every pipelined request is answered.
// Each row sends its bytes on a new connection, over TLS and plain HTTP.
#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <csignal>

#include "tests/service/hostile/raw_connection.h"
#include "tests/service/support/fake_engines.h"
#include "tests/service/support/slow_clients.h"
#include "tests/service/support/test_server.h"

namespace ocr_service::testing {
namespace {

const std::string kGeneral = "/rest/2.0/ocr/v1/general_basic";
// Ends a row whose connection stays open, so that its last answer comes.
const std::string kClosingHealth = "GET /healthz HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";

// The status codes of the answers, in order.
std::vector<int> statuses_of(const std::string &answers) {
  std::vector<int> statuses;
  for (std::size_t at = answers.find("HTTP/1.1 "); at != std::string::npos;
       at = answers.find("HTTP/1.1 ", at + 1)) {
    if (at == 0 || answers.compare(at - 2, 2, "\r\n") == 0 || answers[at - 1] == '}')
      statuses.push_back(std::atoi(answers.c_str() + at + 9));
  }
  return statuses;
}

std::string with_body(const std::string &request_line, const std::string &body,
                      const std::string &extra = "") {
  return request_line + "\r\nHost: x\r\n" + extra +
         "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

std::string chunked(const std::string &body) {
  char size[16];
  std::snprintf(size, sizeof size, "%zx", body.size());
  return std::string(size) + "\r\n" + body + "\r\n0\r\n\r\n";
}

class RequestFramingTest : public ::testing::TestWithParam<RawTransport> {
protected:
  void SetUp() override {
    std::signal(SIGPIPE, SIG_IGN);
    server_ = std::make_unique<TestServer>(
        1, 4, [this] { return std::make_unique<EchoEngine>(&recognitions_); }, ConnectionLimits{},
        GetParam() == RawTransport::tls ? TestServer::Transport::tls
                                        : TestServer::Transport::plain);
  }

  // Everything the server answers to the bytes, until it closes.
  std::string exchange(const std::string &request) {
    RawConnection connection(server_->port(), GetParam(), 30000);
    EXPECT_TRUE(connection.connected());
    connection.send(request);
    return connection.receive(INT_MAX);
  }

  std::unique_ptr<TestServer> server_;
  std::atomic<int> recognitions_{0};
};

struct Row {
  const char *name;
  std::string request;
  std::vector<int> statuses; // the answers, in order; the server closes after the last
  int recognitions;          // what reached the engine
  bool was_a_hang;           // answered at once where a reader once waited 30 s
};

TEST_P(RequestFramingTest, EveryRequestEndsWhereTheParserSays) {
  std::string token = server_->token();
  std::string picture = "image=" + percent_encode(base64_of(png_header(77, 40)));
  std::string smuggled = with_body("POST " + kGeneral + "?access_token=" + token + " HTTP/1.1",
                                   picture, "Content-Type: application/x-www-form-urlencoded\r\n");
  std::string credentials = std::string("grant_type=client_credentials&client_id=") + kClientId +
                            "&client_secret=" + kClientSecret;
  std::string pipelined;
  for (int i = 0; i < 149; ++i)
    pipelined += "GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n";
  pipelined += kClosingHealth;
  std::string header_flood;
  while (header_flood.size() < (256 << 10))
    header_flood += "X-Pad: " + std::string(100, 'p') + "\r\n";
  const Row rows[] = {
      {"body on GET",
       with_body("GET /healthz HTTP/1.1", smuggled) + kClosingHealth,
       {200, 200},
       0,
       false},
      {"body on HEAD",
       with_body("HEAD /healthz HTTP/1.1", smuggled) + kClosingHealth,
       {200, 200},
       0,
       false},
      {"body on OPTIONS",
       with_body("OPTIONS * HTTP/1.1", smuggled) + kClosingHealth,
       {404, 200},
       0,
       false},
      {"body on an unknown method",
       with_body("BREW /pot HTTP/1.1", smuggled) + kClosingHealth,
       {404, 200},
       0,
       false},
      {"chunked body on GET",
       "GET /healthz HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n" +
           chunked(smuggled) + kClosingHealth,
       {200, 200},
       0,
       false},
      {"chunked recognition, then more",
       "POST " + kGeneral + "?access_token=" + token +
           " HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n" + chunked(picture) +
           kClosingHealth,
       {200, 200},
       1,
       false},
      {"bare LF line ends", "GET /healthz HTTP/1.1\nHost: x\n\n" + smuggled, {400}, 0, false},
      {"bare LF blank line, then header lines",
       "GET /healthz HTTP/1.1\r\nHost: x\r\n\n" + header_flood,
       {400},
       0,
       false},
      {"POST without a length",
       "POST /oauth/2.0/token?" + credentials + " HTTP/1.1\r\nHost: x\r\n\r\n" + kClosingHealth,
       {200, 200},
       0,
       true},
      {"two different lengths",
       with_body("POST /oauth/2.0/token HTTP/1.1", credentials, "Content-Length: 3\r\n"),
       {400},
       0,
       false},
      {"the same length twice",
       with_body("POST /oauth/2.0/token HTTP/1.1", credentials,
                 "Content-Length: " + std::to_string(credentials.size()) + "\r\n"),
       {400},
       0,
       false},
      {"a length and chunked",
       "POST /oauth/2.0/token HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\n"
       "Transfer-Encoding: chunked\r\n\r\n" +
           chunked(smuggled),
       {400},
       0,
       false},
      {"chunked twice",
       "GET /healthz HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked, chunked\r\n\r\n" +
           chunked(smuggled),
       {400},
       0,
       false},
      {"folded header line",
       "GET /healthz HTTP/1.1\r\nHost: x\r\nX-A: b\r\n c\r\n\r\n",
       {400},
       0,
       false},
      {"escaped length",
       "POST /oauth/2.0/token HTTP/1.1\r\nHost: x\r\nContent-Length: %31%30\r\n\r\n" + smuggled,
       {400},
       0,
       false},
      {"escaped chunked",
       "POST /oauth/2.0/token HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: %63hunked\r\n\r\n" +
           chunked(smuggled),
       {400},
       0,
       false},
      {"space before the colon",
       "POST /oauth/2.0/token HTTP/1.1\r\nHost: x\r\nContent-Length : 5\r\n\r\n" + smuggled,
       {400},
       0,
       false},
      {"chunk size 0x5",
       "POST /oauth/2.0/token HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: "
       "chunked\r\n\r\n0x5\r\nabcde\r\n0\r\n\r\n" +
           smuggled,
       {400},
       0,
       false},
      {"150 pipelined requests", pipelined, std::vector<int>(150, 200), 0, false},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    int recognitions_before = recognitions_;
    double memory_before = resident_megabytes();
    auto start = std::chrono::steady_clock::now();
    std::string answers = exchange(row.request);
    auto taken = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(statuses_of(answers), row.statuses) << answers.substr(0, 600);
    EXPECT_NE(answers.rfind("Connection: close"), std::string::npos);
    EXPECT_EQ(recognitions_ - recognitions_before, row.recognitions);
    EXPECT_LT(resident_megabytes() - memory_before, 60.0);
    if (row.was_a_hang) {
      EXPECT_LT(taken, std::chrono::seconds(10));
    }
    // The next client is served.
    EXPECT_EQ(server_->get("/healthz").status, 200);
  }
}

INSTANTIATE_TEST_SUITE_P(Transports, RequestFramingTest,
                         ::testing::Values(RawTransport::tls, RawTransport::plain),
                         [](const ::testing::TestParamInfo<RawTransport> &transport) {
                           return transport.param == RawTransport::tls ? std::string("tls")
                                                                       : std::string("plain");
                         });

} // namespace
} // namespace ocr_service::testing
