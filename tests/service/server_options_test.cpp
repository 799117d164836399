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
    int busy_status = 200;
  } cases[] = {
      {{}, true, "127.0.0.1", 8443, 0, "id"},
      {{"--busy-status", "503"}, true, "127.0.0.1", 8443, 0, "id", 503},
      {{"--busy-status=429"}, true, "127.0.0.1", 8443, 0, "id", 429},
      {{"--busy-status", "500"}, false, "", 0, 0, ""},
      {{"--busy-status", "503x"}, false, "", 0, 0, ""},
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
    EXPECT_EQ(parsed.options->busy_status, c.busy_status);
  }
}

} // namespace
} // namespace ocr_service
