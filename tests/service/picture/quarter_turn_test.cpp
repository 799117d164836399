// Pictures turned by quarter turns, and boxes put back where they were.
#include <gtest/gtest.h>

#include <algorithm>

#include "service/picture/quarter_turn.h"

namespace ocr_service {
namespace {

// A 3x2 picture whose pixels are all different: 0 1 2 / 3 4 5.
GreyImage numbered() {
  GreyImage image(3, 2);
  for (int i = 0; i < 6; ++i)
    image.pixels[i] = static_cast<std::uint8_t>(i);
  return image;
}

TEST(QuarterTurnTest, TurnsClockwise) {
  struct Case {
    int turns, width, height;
    std::vector<std::uint8_t> pixels;
  } cases[] = {
      {0, 3, 2, {0, 1, 2, 3, 4, 5}}, {1, 2, 3, {3, 0, 4, 1, 5, 2}},  {2, 3, 2, {5, 4, 3, 2, 1, 0}},
      {3, 2, 3, {2, 5, 1, 4, 0, 3}}, {-1, 2, 3, {2, 5, 1, 4, 0, 3}}, {5, 2, 3, {3, 0, 4, 1, 5, 2}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.turns);
    GreyImage turned = turn_clockwise(numbered(), c.turns);
    EXPECT_EQ(turned.width, c.width);
    EXPECT_EQ(turned.height, c.height);
    EXPECT_EQ(turned.pixels, c.pixels);
  }
}

// A box drawn on the turned picture covers, put back, the same pixels of the
// original picture.
TEST(QuarterTurnTest, BoxesGoBackOntoTheSamePixels) {
  GreyImage original(7, 4);
  for (int i = 0; i < 28; ++i)
    original.pixels[i] = static_cast<std::uint8_t>(i);
  for (int turns = 0; turns < 4; ++turns) {
    SCOPED_TRACE(turns);
    GreyImage turned = turn_clockwise(original, turns);
    PixelBox box{1, 2, turned.width - 1, turned.height - 1};
    std::vector<int> inside, back;
    for (int y = box.top; y < box.bottom; ++y) {
      for (int x = box.left; x < box.right; ++x)
        inside.push_back(turned.at(x, y));
    }
    PixelBox put = box_before_turn(box, turns, original.width, original.height);
    for (int y = put.top; y < put.bottom; ++y) {
      for (int x = put.left; x < put.right; ++x)
        back.push_back(original.at(x, y));
    }
    std::sort(inside.begin(), inside.end());
    std::sort(back.begin(), back.end());
    EXPECT_EQ(back, inside);
  }
}

} // namespace
} // namespace ocr_service
