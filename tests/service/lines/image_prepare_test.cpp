#include "service/lines/image_prepare.h"

#include <gtest/gtest.h>

namespace ocr_service {
namespace {

// Dark bars of the given heights, 10 px apart, on white (or the reverse).
GreyImage lines_of(std::vector<int> heights, bool dark_ground = false) {
  int total = 10;
  for (int h : heights)
    total += h + 10;
  std::uint8_t ground = dark_ground ? 20 : 240, ink = dark_ground ? 230 : 10;
  GreyImage image(200, total, ground);
  int y = 10;
  for (int h : heights) {
    for (int row = y; row < y + h; ++row) {
      for (int x = 10; x < 150; x += 3)
        image.at(x, row) = ink; // strokes, not a solid bar
    }
    y += h + 10;
  }
  return image;
}

TEST(ImagePrepareTest, FindsTheGroundAndTheLineHeight) {
  EXPECT_FALSE(has_dark_background(lines_of({12, 12})));
  EXPECT_TRUE(has_dark_background(lines_of({12, 12}, true)));
  EXPECT_EQ(typical_line_height(lines_of({12, 14, 13})), 13);
  EXPECT_EQ(typical_line_height(lines_of({})), 0);
  // Rules and filled bars are not text lines.
  GreyImage with_bar = lines_of({16, 16});
  for (int x = 0; x < 200; ++x)
    with_bar.at(x, 0) = with_bar.at(x, 1) = 10;
  EXPECT_EQ(typical_line_height(with_bar), 16);
}

TEST(ImagePrepareTest, SmallTextIsEnlargedSoCapitalsReachTwentyPixels) {
  struct Case {
    int line_height, width, height;
    double factor;
  } cases[] = {
      {0, 100, 100, 1.0},  // no text found
      {40, 100, 100, 1.0}, // large enough already
      {14, 800, 70, 20.0 / (0.7 * 14)},
      {2, 100, 100, 4.0},    // at most four times
      {10, 8000, 8000, 1.0}, // never beyond the pixel budget
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line_height);
    double factor = upscale_factor(c.line_height, c.width, c.height);
    EXPECT_NEAR(factor, c.factor, 1e-9);
    EXPECT_LE(factor * factor * c.width * c.height,
              std::max(kMaxPreparedPixels, 1.0 * c.width * c.height));
  }
}

TEST(ImagePrepareTest, AccuratePreparationMakesDarkTextOnLightLargerWithMargin) {
  GreyImage dark = lines_of({12}, true);
  GreyImage prepared = prepare_accurate(dark);
  EXPECT_GT(prepared.width, dark.width * 2);
  EXPECT_FALSE(has_dark_background(prepared));
  EXPECT_EQ(prepared.at(0, 0), 255);
  GreyImage general = prepare_general(dark);
  EXPECT_EQ(general.width, dark.width + 24);
  EXPECT_EQ(general.at(12 + 10, 12 + 10), 255 - 230) << "ink turned dark";
}

// Strokes of `ink`, 1 px wide every 3 px, in a box of the picture.
void strokes(GreyImage &image, int left, int top, int width, int height, std::uint8_t ink) {
  for (int y = top; y < top + height; ++y) {
    for (int x = left; x < left + width; x += 3)
      image.at(x, y) = ink;
  }
}

void fill(GreyImage &image, int left, int top, int width, int height, std::uint8_t value) {
  for (int y = top; y < top + height; ++y) {
    for (int x = left; x < left + width; ++x)
      image.at(x, y) = value;
  }
}

TEST(ImagePrepareTest, EachPanelOfTheOtherPolarityIsTurnedOnItsOwn) {
  // A light window with dark text, and a dark panel (a tooltip, a sidebar)
  // with light text in it; then the same in a dark window.
  for (bool dark_window : {false, true}) {
    SCOPED_TRACE(dark_window ? "dark window, light panel" : "light window, dark panel");
    std::uint8_t ground = dark_window ? 20 : 240, ink = dark_window ? 230 : 10;
    GreyImage image(300, 120, ground);
    strokes(image, 10, 10, 120, 12, ink);
    fill(image, 150, 40, 120, 50, ink);      // the panel
    strokes(image, 160, 55, 90, 12, ground); // its text
    make_dark_on_light(image);
    EXPECT_GT(image.at(11, 5), 128) << "the window's ground is light";
    EXPECT_LT(image.at(10, 10), 128) << "the window's text is dark";
    EXPECT_GT(image.at(151, 41), 128) << "the panel's ground is light";
    EXPECT_LT(image.at(160, 55), 128) << "the panel's text is dark";
  }
}

TEST(ImagePrepareTest, InkThatIsNoPanelKeepsItsPolarity) {
  struct Case {
    const char *what;
    int left, top, width, height;
    bool solid; // else a comb: one piece of ink filling about half its box
  } cases[] = {
      {"a rule", 10, 60, 250, 2, true},
      {"a small filled icon", 10, 60, 16, 16, true},
      {"a filled icon drawn large", 10, 40, 48, 48, true},
      {"a large bold character", 10, 40, 48, 48, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    GreyImage image(300, 120, 240);
    if (c.solid) {
      fill(image, c.left, c.top, c.width, c.height, 10);
    } else {
      fill(image, c.left, c.top, c.width, 3, 10);
      for (int x = c.left; x < c.left + c.width; x += 4)
        fill(image, x, c.top, 2, c.height, 10);
    }
    GreyImage before = image;
    make_dark_on_light(image);
    EXPECT_EQ(image.pixels, before.pixels);
  }
}

TEST(ImagePrepareTest, ScalingKeepsFlatAreasAndSizes) {
  GreyImage image(3, 2, 77);
  GreyImage scaled = scale_bilinear(image, 2.5);
  EXPECT_EQ(scaled.width, 8);
  EXPECT_EQ(scaled.height, 5);
  for (std::uint8_t value : scaled.pixels)
    EXPECT_EQ(value, 77);
  GreyImage padded = pad(image, 2, 255);
  EXPECT_EQ(padded.width, 7);
  EXPECT_EQ(padded.at(2, 2), 77);
  EXPECT_EQ(padded.at(1, 2), 255);
}

} // namespace
} // namespace ocr_service
