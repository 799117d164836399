// The request log's lines.
#include <gtest/gtest.h>

#include "service/front/request_log.h"

namespace ocr_service {
namespace {

TEST(RequestLogTest, LineNamesRequestAndNothingUnsafe) {
  // Method, target, status, error code and milliseconds are joined by single spaces.
  EXPECT_EQ(format_log_line("POST", "/rest/2.0/ocr/v1/general_basic", 200, "216201", 42),
            "POST /rest/2.0/ocr/v1/general_basic 200 error=216201 42ms");
  // The newline and the space inside the target both become '?', so a target can neither start a
  // second log line nor shift the fields after it.
  EXPECT_EQ(format_log_line("GET", "/a\nFAKE 200", 404, "3", 0), "GET /a?FAKE?200 404 error=3 0ms");
  // A 300-byte target is cut to 200 bytes, and three more bytes follow it.
  EXPECT_EQ(format_log_line("GET", std::string(300, 'x'), 404, "3", 0).size(),
            std::string("GET ").size() + 200 + 3 + std::string(" 404 error=3 0ms").size());
}

} // namespace
} // namespace ocr_service
