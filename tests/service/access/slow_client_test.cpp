// Slow clients against the server in process: connections that dribble their
// request must not keep a normal client from being served, must be dropped
// when their time is up, and must not take more than their share.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>

#include "tests/service/support/fake_engines.h"
#include "tests/service/support/slow_clients.h"
#include "tests/service/support/test_server.h"

namespace ocr_service::testing {
namespace {

std::vector<std::string> loopback_sources(int first, int count) {
  std::vector<std::string> sources;
  for (int i = 0; i < count; ++i)
    sources.push_back("127.0.0." + std::to_string(first + i));
  return sources;
}

class SlowClientTest : public ::testing::Test {
protected:
  // Slow clients write to connections the server has closed, and the server
  // in this process answers on connections it has cut off; the program
  // ignores SIGPIPE as well.
  void SetUp() override { std::signal(SIGPIPE, SIG_IGN); }

  static std::vector<std::uint8_t> picture() { return png_header(120, 40); }

  // A token request and a recognition, as a normal client sends them; both
  // must be answered in full.
  static std::pair<double, double> normal_client(int port) {
    TimedReply token = timed_token(port);
    EXPECT_EQ(token.reply.status, 200) << token.reply.body;
    std::string access_token = json_field(token.reply.body, "access_token");
    TimedReply recognition = timed_recognition(port, access_token, picture());
    EXPECT_EQ(recognition.reply.status, 200);
    EXPECT_NE(recognition.reply.body.find("\"words_result_num\":4"), std::string::npos)
        << recognition.reply.body;
    return {token.seconds, recognition.seconds};
  }
};

TEST_F(SlowClientTest, NormalClientIsServedBesideSixtyFourSlowClients) {
  // Deadlines far off, so that every slow client is still there when the
  // normal one comes, however loaded the machine.
  ConnectionLimits limits;
  limits.head_timeout = std::chrono::minutes(5);
  limits.request_timeout = std::chrono::minutes(10);
  // The normal client comes from 127.0.0.1 as a balancer on this host
  // would; every other loopback address counts as one client.
  limits.uncapped_addresses = {"127.0.0.1"};
  TestServer server(
      2, 8, [] { return std::make_unique<EchoEngine>(); }, limits);
  double memory_before = resident_megabytes();
  auto [idle_token, idle_recognition] = normal_client(server.port());
  std::printf("idle server: token %.3f s, recognition %.3f s\n", idle_token, idle_recognition);
  // Loopback addresses are all one client, which gets its share of
  // connections and no more.
  const int share = ConnectionLimits().max_per_address;
  struct Case {
    const char *name;
    SlowKind kind;
    std::vector<std::string> sources;
    int let_in;
  } cases[] = {
      {"slow heads from 64 loopback addresses", SlowKind::head, loopback_sources(2, 64), share},
      {"slow bodies from 64 loopback addresses", SlowKind::body, loopback_sources(2, 64), share},
      {"slow heads from one address", SlowKind::head, loopback_sources(70, 1), share},
      {"slow bodies from one address", SlowKind::body, loopback_sources(70, 1), share},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    SlowClients slow(server.port(), c.kind, 64, c.sources);
    auto [token, recognition] = normal_client(server.port());
    int open = slow.still_open();
    EXPECT_EQ(slow.opened(), c.let_in);
    EXPECT_EQ(open, c.let_in);
    EXPECT_EQ(slow.timed_out(), 0);
    std::printf("%s (%d held, %d refused): token %.3f s, recognition %.3f s, %.0f MB resident\n",
                c.name, open, slow.refused(), token, recognition, resident_megabytes());
  }
  std::printf("resident memory: %.0f MB before, %.0f MB after\n", memory_before,
              resident_megabytes());
}

// Short deadlines, so that the test sees them pass.
ConnectionLimits short_deadlines() {
  ConnectionLimits limits;
  limits.head_timeout = std::chrono::milliseconds(3000);
  limits.request_timeout = std::chrono::milliseconds(5000);
  return limits;
}

// Polls until no slow connection is left open, for at most a minute.
int open_after_waiting(SlowClients &slow) {
  auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  int open = slow.still_open();
  while (open > 0 && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    open = slow.still_open();
  }
  return open;
}

TEST_F(SlowClientTest, SlowClientsAreCutOffAtTheirDeadlineWhateverTheyStillSend) {
  TestServer server(
      1, 4, [] { return std::make_unique<EchoEngine>(); }, short_deadlines());
  for (SlowKind kind : {SlowKind::silent, SlowKind::head, SlowKind::body}) {
    SCOPED_TRACE(static_cast<int>(kind));
    SlowClients slow(server.port(), kind, 8, loopback_sources(2, 8));
    // On a machine slow enough, a deadline may pass before a client is in.
    EXPECT_GT(slow.opened(), 0);
    EXPECT_EQ(open_after_waiting(slow), 0);
  }
  normal_client(server.port());
}

TEST_F(SlowClientTest, RecognitionLongerThanTheDeadlinesIsAnsweredInFull) {
  TestServer server(
      1, 4, [] { return std::make_unique<EchoEngine>(nullptr, 7000); }, short_deadlines());
  normal_client(server.port());
}

TEST_F(SlowClientTest, OneAddressHoldsAtMostItsShareAndStopCutsItOff) {
  ConnectionLimits limits;
  limits.max_per_address = 4;
  limits.uncapped_addresses = {"127.0.0.1"};
  auto server = std::make_unique<TestServer>(
      1, 4, [] { return std::make_unique<EchoEngine>(); }, limits);
  SlowClients slow(server->port(), SlowKind::head, 10, loopback_sources(9, 1));
  EXPECT_EQ(slow.opened(), 4);
  EXPECT_EQ(slow.refused(), 6);
  EXPECT_EQ(slow.timed_out(), 0);
  normal_client(server->port());
  // Stopping does not wait for the slow clients' deadlines.
  server.reset();
  EXPECT_EQ(open_after_waiting(slow), 0);
}

TEST_F(SlowClientTest, SaturatedServerRefusesAtOnceAndServesAgainWhenFreed) {
  ConnectionLimits limits;
  limits.max_connections = 6;
  TestServer server(
      1, 4, [] { return std::make_unique<EchoEngine>(); }, limits);
  {
    SlowClients slow(server.port(), SlowKind::head, 7, loopback_sources(20, 7));
    EXPECT_EQ(slow.opened(), 6);
    // Closed by the server, not left to wait until the client gives up.
    EXPECT_EQ(slow.refused(), 1);
    EXPECT_EQ(slow.timed_out(), 0);
  }
  // The slow clients are gone; their threads come free as the server sees it.
  Reply reply;
  auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (reply.status != 200 && std::chrono::steady_clock::now() < give_up)
    reply = timed_token(server.port()).reply;
  EXPECT_EQ(reply.status, 200);
}

} // namespace
} // namespace ocr_service::testing
