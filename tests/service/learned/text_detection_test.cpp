// The detector's input and what its probability map becomes: boxes in the
// picture's pixels, grown back to the text's edges, specks and faint regions
// left out.
#include <gtest/gtest.h>

#include "service/learned/text_detection.h"

namespace ocr_service::testing {
namespace {

void paint(std::vector<float> &map, int width, int left, int top, int right, int bottom,
           float value) {
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x)
      map[static_cast<std::size_t>(y) * width + x] = value;
}

TEST(DetectorInputTest, SidesAreMultiplesOf32AndTheLongestSideIsLimited) {
  struct Case {
    int width, height, longest, input_width, input_height;
  } cases[] = {
      {100, 20, 960, 96, 32},     // short sides never go below 32
      {300, 50, 960, 288, 64},    // rounded to the nearest multiple
      {1920, 480, 960, 960, 256}, // scaled down to the limit first
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    DetectorInput input = detector_input(GreyImage(c.width, c.height, 255), c.longest);
    EXPECT_EQ(input.width, c.input_width);
    EXPECT_EQ(input.height, c.input_height);
    EXPECT_EQ(input.tensor.size(), 3u * c.input_width * c.input_height);
    EXPECT_DOUBLE_EQ(input.scale_x, static_cast<double>(c.width) / c.input_width);
  }
}

TEST(DetectorInputTest, GreyIsNormalisedPerChannelAsTheModelLearnt) {
  GreyImage image(32, 32, 255);
  image.at(0, 0) = 0;
  DetectorInput input = detector_input(image, 960);
  std::size_t plane = 32 * 32;
  EXPECT_NEAR(input.tensor[0], -0.485f / 0.229f, 1e-4);
  EXPECT_NEAR(input.tensor[plane + 5], (1 - 0.456f) / 0.224f, 1e-4);
  EXPECT_NEAR(input.tensor[2 * plane + 5], (1 - 0.406f) / 0.225f, 1e-4);
}

TEST(TextBoxesTest, EachRegionBecomesABoxGrownBackToTheTextInPicturePixels) {
  DetectorInput input;
  input.width = 64, input.height = 32, input.scale_x = 2, input.scale_y = 1;
  std::vector<float> map(64 * 32, 0);
  paint(map, 64, 4, 4, 24, 10, 0.9f);   // a line of 20×6
  paint(map, 64, 30, 20, 60, 26, 0.8f); // a second, lower
  paint(map, 64, 40, 2, 60, 4, 0.9f);   // two rows: a rule's trace
  paint(map, 64, 4, 14, 24, 24, 0.4f);  // above the pixel threshold, too faint as a whole
  std::vector<TextBox> boxes = boxes_from_probability(map, input, 128, 32, DetectionSettings{});
  ASSERT_EQ(boxes.size(), 2u);
  // 20×6 grows by 20·6·1.5 / (2·26) ≈ 3.5 map pixels each way.
  EXPECT_EQ(boxes[0].left, 1);
  EXPECT_EQ(boxes[0].top, 0);
  EXPECT_EQ(boxes[0].right, 55);
  EXPECT_EQ(boxes[0].bottom, 14);
  EXPECT_NEAR(boxes[0].score, 0.9f, 1e-5);
  EXPECT_LT(boxes[0].top, boxes[1].top);
  EXPECT_EQ(boxes[1].right, 128); // clipped to the picture
}

TEST(TextBoxesTest, AMapOfTheWrongSizeGivesNoBoxes) {
  DetectorInput input;
  input.width = 64, input.height = 32;
  EXPECT_TRUE(
      boxes_from_probability(std::vector<float>(10, 1.0f), input, 64, 32, DetectionSettings{})
          .empty());
}

TEST(DetectorTilesTest, ALargePictureIsCoveredByOverlappingTiles) {
  EXPECT_EQ(detector_tiles(1920, 1080, 1920, 160).size(), 1u);
  // A 4K screen: three tiles across, two down, each 1920 square at most.
  std::vector<TextBox> tiles = detector_tiles(3840, 2160, 1920, 160);
  ASSERT_EQ(tiles.size(), 6u);
  for (const TextBox &t : tiles) {
    EXPECT_LE(t.right - t.left, 1920);
    EXPECT_LE(t.bottom - t.top, 1920);
  }
  EXPECT_EQ(tiles[0].left, 0);
  EXPECT_EQ(tiles[2].right, 3840);
  EXPECT_EQ(tiles[5].bottom, 2160);
  EXPECT_GE(tiles[0].right - tiles[1].left, 160);
  EXPECT_GE(tiles[0].bottom - tiles[3].top, 160);
  EXPECT_TRUE(detector_tiles(0, 100, 1920, 160).empty());
}

TEST(DetectorTilesTest, ALineSeenByTwoTilesIsOneBox) {
  // Tiles 0 and 1 side by side, tile 2 below tile 0.
  std::vector<TextBox> boxes = {
      {100, 500, 1920, 530, 0.8f},  // tile 0: a line cut by its right edge
      {1760, 501, 2400, 531, 0.9f}, // tile 1: the same line from the overlap on
      {1800, 600, 1910, 630, 0.8f}, // tile 0: a word
      {1905, 600, 2000, 630, 0.8f}, // tile 0: the next word, its box touching
      {100, 1750, 600, 1760, 0.7f}, // tile 0: the top half of a line cut by its bottom edge
      {90, 1750, 610, 1780, 0.8f},  // tile 2: that line whole
  };
  std::vector<TextBox> merged = merge_tiled_boxes(boxes, {0, 1, 0, 0, 0, 2});
  ASSERT_EQ(merged.size(), 4u);
  EXPECT_EQ(merged[0].left, 100);
  EXPECT_EQ(merged[0].right, 2400);
  EXPECT_EQ(merged[0].bottom, 531);
  EXPECT_EQ(merged[1].right, 1910); // overlapping words of one tile stay apart
  EXPECT_EQ(merged[2].left, 1905);
  EXPECT_EQ(merged[3].left, 90);
  EXPECT_EQ(merged[3].top, 1750);
  EXPECT_EQ(merged[3].bottom, 1780);
}

TEST(DetectorTilesTest, ABoxMostlyInsideALargerOneGoes) {
  std::vector<TextBox> boxes = {
      {39, 37, 293, 61, 0.9f}, // "Error 404: page not found"
      {41, 45, 47, 52, 0.7f},  // its "E" found again
      {280, 40, 320, 60, 0.8f}, // the next word, its box overlapping the end
      {10, 80, 100, 100, 0.8f},
  };
  std::vector<TextBox> kept = without_nested_boxes(boxes);
  ASSERT_EQ(kept.size(), 3u);
  EXPECT_EQ(kept[0].left, 39);
  EXPECT_EQ(kept[1].left, 280);
  EXPECT_EQ(kept[2].left, 10);
}

} // namespace
} // namespace ocr_service::testing
