// Requests made to cost the server more than they are worth: heads that never
// end, encoded and multipart bodies, forms of endless fields, chunk-size lines
// longer than any body, several requests in one write, and connections held
// open without a word. Each must be refused cheaply, over TLS and over plain
// HTTP alike, and a normal client must be served right after.
#include <gtest/gtest.h>

#include <csignal>

#include "service/access/connection_guard.h"
#include "tests/service/hostile/raw_connection.h"
#include "tests/service/support/fake_engines.h"
#include "tests/service/support/test_server.h"

namespace ocr_service::testing {
namespace {

const std::string kTokenPath = "/oauth/2.0/token";
const std::string kGeneralPath = "/rest/2.0/ocr/v1/general_basic";

std::string status_line(const std::string &answer) {
  return answer.substr(0, answer.find("\r\n"));
}

std::string body_of(const std::string &answer) {
  std::size_t head_end = answer.find("\r\n\r\n");
  return head_end == std::string::npos ? "" : answer.substr(head_end + 4);
}

std::string head_of(const std::string &answer) {
  return answer.substr(0, answer.find("\r\n\r\n"));
}

std::string post_head(const std::string &target, std::size_t length,
                      const std::string &extra_headers = "") {
  return "POST " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" +
         "Content-Type: application/x-www-form-urlencoded\r\n" + extra_headers +
         "Content-Length: " + std::to_string(length) + "\r\n\r\n";
}

std::string transport_name(const ::testing::TestParamInfo<RawTransport> &transport) {
  return transport.param == RawTransport::tls ? "tls" : "plain";
}

class HostileRequestTest : public ::testing::TestWithParam<RawTransport> {
protected:
  void SetUp() override {
    std::signal(SIGPIPE, SIG_IGN);
    server_ = std::make_unique<TestServer>(
        1, 4, [] { return std::make_unique<EchoEngine>(); }, limits(), transport());
  }

  virtual ConnectionLimits limits() { return {}; }
  TestServer::Transport transport() const {
    return GetParam() == RawTransport::tls ? TestServer::Transport::tls
                                           : TestServer::Transport::plain;
  }

  RawConnection connect(int read_timeout_ms = 30000) {
    return RawConnection(server_->port(), GetParam(), read_timeout_ms);
  }

  // One answer to bytes sent on a new connection.
  std::string exchange(const std::string &request) {
    RawConnection connection = connect();
    EXPECT_TRUE(connection.connected());
    connection.send(request);
    return connection.receive();
  }

  // A normal client is served after whatever the test did.
  void expect_served() {
    Reply health = server_->get("/healthz");
    EXPECT_EQ(health.status, 200) << health.body;
    EXPECT_NE(server_->token(), "");
  }

  std::unique_ptr<TestServer> server_;
};

TEST_P(HostileRequestTest, HeadsBeyondTheirLimitsAreRefusedBeforeTheyEnd) {
  std::string many_headers;
  for (int i = 0; i < 101; ++i)
    many_headers += "a" + std::to_string(i) + ": b\r\n";
  struct Case {
    const char *name;
    std::string request; // never finished: the server must answer before it ends
    const char *status;
  } cases[] = {
      {"request line of 9 KiB", "GET /" + std::string(9000, 'a'), "HTTP/1.1 414 "},
      {"request line of 2 MiB", "GET /" + std::string(2 << 20, 'a'), "HTTP/1.1 414 "},
      {"101 header lines", "GET /healthz HTTP/1.1\r\n" + many_headers, "HTTP/1.1 431 "},
      {"one header of 70 KiB", "GET /healthz HTTP/1.1\r\nX: " + std::string(70 << 10, 'b'),
       "HTTP/1.1 431 "},
      {"70 KiB of short headers",
       "GET /healthz HTTP/1.1\r\n" +
           [] {
             std::string lines;
             while (lines.size() < (70 << 10))
               lines += "x: " + std::string(1000, 'c') + "\r\n";
             return lines;
           }(),
       "HTTP/1.1 431 "},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::string answer = exchange(c.request);
    EXPECT_EQ(status_line(answer).substr(0, 13), c.status) << status_line(answer);
    EXPECT_NE(body_of(answer).find("\"error_code\":216100"), std::string::npos) << answer;
    EXPECT_NE(head_of(answer).find("Connection: close"), std::string::npos);
  }
  // A head over 64 KiB sent whole, in one write, is held to the same limit
  // as one that trickles in.
  std::string whole =
      exchange("GET /healthz HTTP/1.1\r\nX: " + std::string(70 << 10, 'b') + "\r\n\r\n");
  EXPECT_EQ(status_line(whole).substr(0, 13), "HTTP/1.1 431 ") << status_line(whole);
  // A head just inside the limits is served.
  std::string hundred_headers;
  for (int i = 0; i < 100; ++i)
    hundred_headers += "a" + std::to_string(i) + ": b\r\n";
  std::string answer = exchange("GET /healthz HTTP/1.1\r\n" + hundred_headers + "\r\n");
  EXPECT_EQ(status_line(answer), "HTTP/1.1 200 OK");
  expect_served();
}

TEST_P(HostileRequestTest, EncodedAndMultipartBodiesAreRefusedUnread) {
  // A real gzip stream would inflate to megabytes; the server must not look.
  const std::string gzip_magic("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03", 10);
  std::string credentials = std::string("grant_type=client_credentials&client_id=") + kClientId +
                            "&client_secret=" + kClientSecret;
  struct Case {
    const char *name;
    std::string request;
  } cases[] = {
      {"gzip", post_head(kTokenPath, gzip_magic.size(), "Content-Encoding: gzip\r\n") + gzip_magic},
      {"br", post_head(kTokenPath, 4, "Content-Encoding: br\r\n") + "abcd"},
      {"deflate on a recognition",
       post_head(kGeneralPath, 4, "Content-Encoding: deflate\r\n") + "abcd"},
      {"multipart", "POST " + kTokenPath +
                        " HTTP/1.1\r\nHost: x\r\nContent-Type: multipart/form-data; boundary=B\r\n"
                        "Content-Length: 60\r\n\r\n--B\r\nContent-Disposition: form-data; "
                        "name=\"a\"\r\n\r\nb\r\n--B--\r\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::string answer = exchange(c.request);
    EXPECT_EQ(status_line(answer).substr(0, 13), "HTTP/1.1 415 ") << answer;
    EXPECT_NE(body_of(answer).find("\"error_code\":216100"), std::string::npos) << answer;
    EXPECT_EQ(head_of(answer).find("EXCEPTION"), std::string::npos) << answer;
  }
  // Identity is no encoding at all.
  std::string plain_answer = exchange(
      post_head(kTokenPath, credentials.size(), "Content-Encoding: identity\r\n") + credentials);
  EXPECT_EQ(status_line(plain_answer), "HTTP/1.1 200 OK");
  expect_served();
}

TEST_P(HostileRequestTest, FormsOfMoreFieldsThanTheProtocolHasAreRefused) {
  std::string token = server_->token();
  std::string endless;
  for (int i = 0; i < 100000; ++i)
    endless += "a&";
  std::string image = "image=" + percent_encode(base64_of(png_header(120, 40)));
  Reply token_reply = server_->post(kTokenPath, endless + "grant_type=client_credentials");
  EXPECT_EQ(token_reply.status, 400);
  EXPECT_NE(token_reply.body.find("invalid_request"), std::string::npos) << token_reply.body;
  Reply recognition = server_->post(kGeneralPath + "?access_token=" + token, endless + image);
  EXPECT_NE(recognition.body.find("\"error_code\":216100"), std::string::npos)
      << recognition.body.substr(0, 200);
  // As many fields as a client may send are read.
  std::string sixty_three;
  for (int i = 0; i < 63; ++i)
    sixty_three += "x" + std::to_string(i) + "=1&";
  Reply taken = server_->post(kGeneralPath + "?access_token=" + token, sixty_three + image);
  EXPECT_NE(taken.body.find("\"words_result_num\""), std::string::npos) << taken.body;
}

TEST_P(HostileRequestTest, ChunkSizeLineLongerThanAnyBodyEndsTheConnection) {
  RawConnection connection = connect();
  ASSERT_TRUE(connection.connected());
  std::string head = "POST " + kTokenPath +
                     " HTTP/1.1\r\nHost: x\r\nContent-Type: application/x-www-form-urlencoded\r\n"
                     "Transfer-Encoding: chunked\r\n\r\n";
  bool sent_all = connection.send(head);
  // 40 MiB of a chunk-size line that never ends: the server stops reading
  // long before, so the sending fails.
  std::string digits(1 << 20, '0');
  for (int i = 0; i < 40 && sent_all; ++i)
    sent_all = connection.send(digits);
  EXPECT_FALSE(sent_all);
  expect_served();
}

TEST_P(HostileRequestTest, PipelinedRequestsAreEachAnswered) {
  RawConnection connection = connect();
  ASSERT_TRUE(connection.connected());
  std::string credentials = std::string("grant_type=client_credentials&client_id=") + kClientId +
                            "&client_secret=" + kClientSecret;
  std::string three = "GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n" +
                      post_head(kTokenPath, credentials.size()) + credentials +
                      "GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n";
  ASSERT_TRUE(connection.send(three));
  std::string answers = connection.receive(3);
  EXPECT_EQ(whole_responses(answers), 3) << answers;
  EXPECT_NE(answers.find("access_token"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Transports, HostileRequestTest,
                         ::testing::Values(RawTransport::tls, RawTransport::plain), transport_name);

// The connection guard over either transport: a small per-address cap and
// short deadlines, so that the test sees them act.
class GuardedConnectionTest : public HostileRequestTest {
protected:
  ConnectionLimits limits() override {
    ConnectionLimits limits;
    limits.max_per_address = 4;
    limits.head_timeout = std::chrono::seconds(2);
    limits.request_timeout = std::chrono::seconds(3);
    return limits;
  }
};

TEST_P(GuardedConnectionTest, ConnectionsBeyondTheAddressCapAreClosedAndSlowHeadsCut) {
  // Idle connections from 127.0.0.1: four are let in, the rest are closed at
  // once.
  std::vector<std::unique_ptr<RawConnection>> idle;
  for (int i = 0; i < 6; ++i)
    idle.push_back(std::make_unique<RawConnection>(server_->port(), GetParam(), 100));
  int closed = 0;
  for (auto &connection : idle)
    closed += !connection->connected() || connection->wait_state() == RawConnection::State::closed;
  EXPECT_EQ(closed, 2);
  // Once they go, a new connection is let in, and cut when its head stays
  // unfinished past its time.
  idle.clear();
  RawConnection late(server_->port(), GetParam(), 10000);
  ASSERT_TRUE(late.connected());
  late.send("POST " + kTokenPath + " HTTP/1.1\r\nHost: x\r\n");
  EXPECT_EQ(late.wait_state(), RawConnection::State::closed);
  expect_served();
}

TEST_P(GuardedConnectionTest, TheBalancersAddressIsNotCapped) {
  server_.reset();
  ConnectionLimits uncapped = limits();
  uncapped.uncapped_addresses = {"127.0.0.1"};
  server_ = std::make_unique<TestServer>(
      1, 4, [] { return std::make_unique<EchoEngine>(); }, uncapped, transport());
  std::vector<std::unique_ptr<RawConnection>> held;
  for (int i = 0; i < 8; ++i)
    held.push_back(std::make_unique<RawConnection>(server_->port(), GetParam(), 100));
  int open = 0;
  for (auto &connection : held)
    open += connection->connected() && connection->wait_state() == RawConnection::State::open;
  EXPECT_EQ(open, 8);
}

INSTANTIATE_TEST_SUITE_P(Transports, GuardedConnectionTest,
                         ::testing::Values(RawTransport::tls, RawTransport::plain), transport_name);

// A client that offers only what the server no longer takes, an old
// protocol, a static RSA key exchange or a CBC suite, gets no session; one
// that offers a forward-secret AEAD suite does.
TEST(TlsOfferTest, OnlyForwardSecretAeadSuitesAreTaken) {
  std::signal(SIGPIPE, SIG_IGN);
  TestServer server(1, 4, [] { return std::make_unique<EchoEngine>(); });
  struct Case {
    const char *name;
    TlsOffer offer;
    bool taken;
  } cases[] = {
      {"TLS 1.1", {TLS1_1_VERSION, "ALL:@SECLEVEL=0"}, false},
      {"static RSA, GCM", {TLS1_2_VERSION, "AES128-GCM-SHA256:AES256-GCM-SHA384"}, false},
      {"static RSA, CBC", {TLS1_2_VERSION, "AES128-SHA:AES256-SHA:AES128-SHA256"}, false},
      {"ECDHE, CBC", {TLS1_2_VERSION, "ECDHE-RSA-AES128-SHA:ECDHE-RSA-AES256-SHA384"}, false},
      {"ECDHE, GCM", {TLS1_2_VERSION, "ECDHE-RSA-AES128-GCM-SHA256"}, true},
      {"ECDHE, ChaCha20-Poly1305", {TLS1_2_VERSION, "ECDHE-RSA-CHACHA20-POLY1305"}, true},
      {"TLS 1.3", {TLS1_3_VERSION, nullptr}, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    RawConnection connection(server.port(), RawTransport::tls, 5000, c.offer);
    EXPECT_EQ(connection.connected(), c.taken);
  }
  EXPECT_EQ(server.get("/healthz").status, 200);
}

TEST(AddressGroupTest, OneClientsAddressesCountAsOne) {
  struct Case {
    const char *address, *group;
  } cases[] = {
      {"127.0.0.1", "loopback"},
      {"127.0.1.16", "loopback"},
      {"::1", "loopback"},
      {"::ffff:127.0.0.9", "loopback"},
      {"::ffff:10.1.2.3", "10.1.2.3"},
      {"10.1.2.3", "10.1.2.3"},
      {"2001:db8:1:2:aaaa::1", "2001:db8:1:2::/64"},
      {"2001:db8:1:2:bbbb:cccc:dddd:eeee", "2001:db8:1:2::/64"},
      {"2001:0DB8:0001:0002::9", "2001:db8:1:2::/64"},
      {"2001:db8::5", "2001:db8::/64"},
      // Groups left out before the fourth: the /64 is not the text's start.
      {"1::2:3:4:5:6:7", "1:0:2:3::/64"},
      {"::1:2:3:4:5:6:7", "0:1:2:3::/64"},
      {"fe80::1", "fe80::/64"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.address);
    EXPECT_EQ(address_group(c.address), c.group);
  }
}

// --balancer names an address or the range an ingress controller's pods
// take their addresses from.
TEST(AddressRangeTest, TheBalancersRangeHoldsItsAddressesAlone) {
  struct Case {
    const char *address, *range;
    bool inside;
  } cases[] = {
      {"127.0.0.2", "127.0.0.2", true},
      {"127.0.0.3", "127.0.0.2", false},
      {"::ffff:127.0.0.2", "127.0.0.2", true},
      {"10.244.7.9", "10.244.0.0/16", true},
      {"10.245.0.1", "10.244.0.0/16", false},
      {"10.244.255.255", "10.244.0.0/16", true},
      // A prefix that ends inside a byte.
      {"192.168.1.130", "192.168.1.128/25", true},
      {"192.168.1.127", "192.168.1.128/25", false},
      {"10.1.2.3", "0.0.0.0/0", true},
      {"2001:db8::1", "0.0.0.0/0", false},
      {"fd00:10::7", "fd00:10::/56", true},
      {"fd00:10:0:100::7", "fd00:10::/56", false},
      {"FD00:0010::7", "fd00:10::7", true},
      {"not an address", "0.0.0.0/0", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.address) + " in " + c.range);
    EXPECT_EQ(address_in_range(c.address, c.range), c.inside);
  }
  for (const char *bad : {"10.0.0.0/33", "fd00::/129", "10.0.0.0/", "10.0.0.0/8x", "10.0.0/8", "/8",
                          "host.example", "10.0.0.0/-1", "::ffff:10.0.0.0/104"})
    EXPECT_FALSE(valid_address_range(bad)) << bad;
}

} // namespace
} // namespace ocr_service::testing
