#include <gtest/gtest.h>

#include "ocr/local_service.h"

namespace {

TEST(LocalService, ParsesTheBuiltInHost) {
  struct Case {
    const char *text;
    bool valid;
    const char *host;
    int port;
  } cases[] = {
      {"127.0.0.1:8443", true, "127.0.0.1", 8443},
      {"127.0.0.1", true, "127.0.0.1", 443},
      {"ocr.example.com", true, "ocr.example.com", 443},
      {"[::1]:8443", true, "::1", 8443},
      {"[::1]", true, "::1", 443},
      {"localhost:1", true, "localhost", 1},
      {"127.0.0.1:", false, "", 0},
      {"127.0.0.1:65536", false, "", 0},
      {"127.0.0.1:0", false, "", 0},
      {"127.0.0.1:84x3", false, "", 0},
      {":8443", false, "", 0},
      {"::1:8443", false, "", 0},
      {"[::1", false, "", 0},
      {"[::1]8443", false, "", 0},
      {"", false, "", 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    ServiceAddress address = parse_service_address(c.text);
    EXPECT_EQ(address.valid, c.valid);
    if (c.valid) {
      EXPECT_EQ(address.host, c.host);
      EXPECT_EQ(address.port, c.port);
    }
  }
}

TEST(LocalService, KnowsWhichHostsAreThisMachine) {
  for (const char *host : {"127.0.0.1", "127.1.2.3", "localhost", "::1"})
    EXPECT_TRUE(is_loopback_host(host)) << host;
  for (const char *host : {"128.0.0.1", "127.0.0", "127.0.0.1.", "127.0.0.1x", "localhost.evil",
                           "ocr.example.com", "", "0.0.0.0"})
    EXPECT_FALSE(is_loopback_host(host)) << host;
}

} // namespace
