// The reading order of lines.
#include <gtest/gtest.h>

#include "service/lines/line_order.h"

namespace ocr_service {
namespace {

TEST(LineOrderTest, RowsTopToBottomThenLeftToRight) {
  // The tops 10 and 14, and 50 and 52, differ by a few pixels, yet each pair should be read as one
  // row and ordered left to right.
  std::vector<RecognizedLine> lines = {
      {400, 52, 600, 70, "value 2", 0}, {10, 50, 200, 70, "label 2", 0},
      {10, 10, 200, 30, "label 1", 0},  {400, 14, 600, 30, "value 1", 0},
      {10, 90, 600, 110, "footer", 0},
  };
  sort_reading_order(lines);
  std::vector<std::string> texts;
  for (const auto &line : lines)
    texts.push_back(line.text);
  EXPECT_EQ(texts,
            (std::vector<std::string>{"label 1", "value 1", "label 2", "value 2", "footer"}));
}

} // namespace
} // namespace ocr_service
