// The server's command line.
#include <gtest/gtest.h>

#include "service/server_options.h"

namespace ocr_service {
namespace {

TEST(ServerOptionsTest, Table) {
  ServerOptions defaults;
  defaults.client_id = "id";
  defaults.client_secret = "secret";
  struct Case {
    std::vector<std::string> arguments;
    bool ok;
    std::string host;
    int port, workers;
    std::string client_id;
  } cases[] = {
      {{}, true, "127.0.0.1", 8443, 0, "id"},
      {{"--listen", "0.0.0.0:9000", "--workers", "3"}, true, "0.0.0.0", 9000, 3, "id"},
      {{"--listen=9443", "--client-id=other"}, true, "127.0.0.1", 9443, 0, "other"},
      {{"--listen", "[::1]:8443"}, true, "::1", 8443, 0, "id"},
      {{"--listen", "host:99999"}, false, "", 0, 0, ""},
      {{"--workers", "many"}, false, "", 0, 0, ""},
      {{"--key", "k.pem"}, false, "", 0, 0, ""},
      {{"--state-dir"}, false, "", 0, 0, ""},
      {{"stray"}, false, "", 0, 0, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    ParsedOptions parsed = parse_server_options(c.arguments, defaults);
    ASSERT_EQ(parsed.options.has_value(), c.ok) << parsed.error;
    if (!c.ok) {
      EXPECT_FALSE(parsed.error.empty());
      continue;
    }
    EXPECT_EQ(parsed.options->host, c.host);
    EXPECT_EQ(parsed.options->port, c.port);
    EXPECT_EQ(parsed.options->workers, c.workers);
    EXPECT_EQ(parsed.options->client_id, c.client_id);
  }
}

} // namespace
} // namespace ocr_service
