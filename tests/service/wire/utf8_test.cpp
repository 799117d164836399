#include "service/wire/utf8.h"

#include <gtest/gtest.h>

namespace ocr_service {
namespace {

TEST(Utf8Test, RoundTrip) {
  std::string text = "a\xc3\xa9\xe4\xb8\xad\xf0\x9f\x98\x80";
  EXPECT_EQ(u32_to_utf8(utf8_to_u32(text)), text);
  EXPECT_EQ(utf8_to_u32("\xe4\xb8"), std::u32string(2, 0xFFFD)); // cut short
}

} // namespace
} // namespace ocr_service
