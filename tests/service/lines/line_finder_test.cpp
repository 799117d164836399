#include "service/lines/line_finder.h"

#include <gtest/gtest.h>

#include "service/lines/image_prepare.h"

namespace ocr_service {
namespace {

// A picture drawn from primitives: "characters" are boxes of vertical
// strokes, as ink pieces of text height; rules, underlines and icons are
// solid.
class Canvas {
public:
  Canvas(int width, int height, std::uint8_t ground = 245) : image(width, height, ground) {}

  // `count` characters of `height` px from (x, top), 1 px gaps between them.
  Canvas &text(int x, int top, int height, int count) {
    for (int c = 0; c < count; ++c, x += height + 1) {
      for (int stroke = x; stroke < x + height; stroke += 3)
        fill(stroke, top, 1, height);
      fill(x, top, height, 1); // a cross stroke ties each character together
    }
    return *this;
  }
  Canvas &fill(int x, int y, int width, int height, std::uint8_t ink = 20) {
    for (int row = y; row < y + height; ++row) {
      for (int column = x; column < x + width; ++column)
        image.at(column, row) = ink;
    }
    return *this;
  }
  bool any_ink(int x, int y, int width, int height) const {
    for (int row = y; row < y + height; ++row) {
      for (int column = x; column < x + width; ++column) {
        if (image.at(column, row) < 128)
          return true;
      }
    }
    return false;
  }

  GreyImage image;
};

struct Box {
  int left, top, right, bottom;
};

void expect_lines(const LineLayout &layout, const std::vector<Box> &expected) {
  ASSERT_EQ(layout.lines.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(layout.lines[i].left, expected[i].left);
    EXPECT_EQ(layout.lines[i].top, expected[i].top);
    EXPECT_EQ(layout.lines[i].right, expected[i].right);
    EXPECT_EQ(layout.lines[i].bottom, expected[i].bottom);
  }
}

TEST(LineFinderTest, RuledTableOnADarkThemeGivesOneLinePerRowAndNoRules) {
  // Three rows of two cells in a grid of rules, light on dark as a dark
  // theme draws it; the server inverts such a picture before finding lines.
  Canvas canvas(200, 91, 30);
  for (int row = 0; row < 3; ++row) {
    canvas.text(10, 10 + row * 30, 12, 3);
    canvas.text(110, 10 + row * 30, 12, 4);
    canvas.fill(0, row * 30, 200, 1, 220);
  }
  canvas.fill(0, 90, 200, 1, 220).fill(0, 0, 1, 91, 220).fill(100, 0, 1, 91, 220);
  canvas.fill(199, 0, 1, 91, 220);
  for (int row = 0; row < 3; ++row) // the ink of the text, light on dark
    for (int y = 10 + row * 30; y < 22 + row * 30; ++y)
      for (int x = 0; x < 200; ++x)
        if (canvas.image.at(x, y) == 20)
          canvas.image.at(x, y) = 220;
  ASSERT_TRUE(has_dark_background(canvas.image));
  invert(canvas.image);
  LineLayout layout = find_lines(canvas.image);
  EXPECT_TRUE(layout.sure);
  expect_lines(layout, {{10, 10, 161, 22}, {10, 40, 161, 52}, {10, 70, 161, 82}});
  for (const TextLineBox &line : layout.lines) {
    ASSERT_EQ(line.cells().size(), 2u); // the cells are read one by one
    EXPECT_EQ(line.cells()[0].right, 48);
    EXPECT_EQ(line.cells()[1].left, 110);
  }
  // The rules are painted over: nothing is left on them to read as "|".
  EXPECT_FALSE(canvas.any_ink(0, 0, 200, 1));
  EXPECT_FALSE(canvas.any_ink(100, 0, 1, 91));
  EXPECT_FALSE(canvas.any_ink(0, 30, 200, 1));
}

TEST(LineFinderTest, UnderlineIconAndDotsBelongToNoLineOfTheirOwn) {
  Canvas canvas(220, 60);
  // A link: text with its underline two pixels below.
  canvas.text(40, 8, 12, 8).fill(40, 22, 103, 1);
  // An icon left of the second line: a solid rounded square.
  canvas.fill(10, 34, 14, 14).fill(40, 34 - 4, 3, 2); // and a dot above the text
  canvas.text(40, 34, 14, 6);
  LineLayout layout = find_lines(canvas.image);
  EXPECT_TRUE(layout.sure);
  expect_lines(layout, {{40, 8, 143, 20}, {40, 30, 129, 48}});
  EXPECT_FALSE(canvas.any_ink(40, 22, 103, 1)); // the underline
  EXPECT_FALSE(canvas.any_ink(0, 30, 36, 20));  // the icon
  EXPECT_TRUE(canvas.any_ink(40, 30, 3, 2));    // the dot stays with its line
}

TEST(LineFinderTest, LeadingSignsAndDenseCharactersAreNoIcons) {
  struct Case {
    const char *name;
    int width, height; // of the first piece, before a line 11 px high
    int holes;         // one-pixel holes in it
    bool erased;
  } cases[] = {
      {"minus sign", 3, 2, 0, false},
      {"icon's light mark on a dark theme", 9, 9, 0, true},
      {"icon", 11, 11, 0, true},
      {"icon with a light mark", 11, 11, 1, true},
      {"dense Chinese character", 11, 11, 3, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Canvas canvas(120, 30);
    int top = 15 - c.height / 2;
    canvas.fill(10, top, c.width, c.height).text(30, 10, 11, 4);
    for (int hole = 0; hole < c.holes; ++hole)
      canvas.fill(12 + 3 * hole, top + 2 + 3 * hole, 1, 1, 245);
    find_lines(canvas.image);
    EXPECT_EQ(canvas.any_ink(10, 5, c.width, 20), !c.erased);
  }
}

TEST(LineFinderTest, UnsureWhereTheLinesAreNotLevelRows) {
  // Two columns whose lines do not line up.
  Canvas columns(300, 70);
  columns.text(10, 10, 12, 5).text(10, 40, 12, 5).text(200, 20, 12, 5).text(200, 48, 12, 5);
  EXPECT_FALSE(find_lines(columns.image).sure);
  // Text set vertically, one character under the other.
  Canvas vertical(40, 200);
  for (int y = 10; y < 190; y += 16)
    vertical.text(14, y, 14, 1);
  EXPECT_FALSE(find_lines(vertical.image).sure);
  Canvas blank(100, 40);
  LineLayout none = find_lines(blank.image);
  EXPECT_FALSE(none.sure);
  EXPECT_TRUE(none.lines.empty());
}

// A cell longer than the longest cut is read in pieces that end on the
// emptiest column near each limit (between words where it is text); a
// shorter one is one piece.
TEST(LineFinderTest, LongCellsAreCutBetweenWordsIntoShortPieces) {
  Canvas canvas(1000, 20);
  for (int word = 0; word < 20; ++word)
    canvas.text(5 + word * 48, 5, 10, 4); // words of 43 px, 5 px apart
  TextLineBox cell{5, 5, 960, 15, {}};
  std::vector<TextLineBox> pieces = short_pieces(canvas.image, cell, 20); // 200 px at most
  ASSERT_GE(pieces.size(), 5u);
  EXPECT_EQ(pieces.front().left, 5);
  EXPECT_EQ(pieces.back().right, 960);
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_LE(pieces[i].width(), 200);
    EXPECT_EQ(pieces[i].top, 5);
    if (i > 0) {
      EXPECT_EQ(pieces[i].left, pieces[i - 1].right);
      EXPECT_FALSE(canvas.any_ink(pieces[i].left, 5, 1, 10)) << "cut through a word";
    }
  }
  EXPECT_EQ(short_pieces(canvas.image, {5, 5, 150, 15, {}}, 20).size(), 1u);
}

TEST(LineFinderTest, CutLineHasAMarginAndTheTargetHeight) {
  Canvas canvas(120, 40, 250);
  canvas.text(20, 14, 10, 5);
  TextLineBox line{20, 14, 74, 24, {}};
  GreyImage small = cut_line(canvas.image, line, 10);
  EXPECT_EQ(small.width, 54 + 2 * 6);
  EXPECT_EQ(small.height, 10 + 2 * 4);
  EXPECT_EQ(small.at(0, 0), 250); // the margin is the ground's grey
  GreyImage enlarged = cut_line(canvas.image, line, 15);
  EXPECT_EQ(enlarged.height, 27); // 1.5 times
  GreyImage at_most = cut_line(canvas.image, line, 100);
  EXPECT_EQ(at_most.height, 32); // 1.8 times at most
}

TEST(LineFinderTest, TellsTextDrawnWithoutSmoothing) {
  Canvas canvas(120, 40, 250);
  canvas.text(20, 14, 10, 5);
  TextLineBox line{20, 14, 74, 24, {}};
  EXPECT_TRUE(drawn_unsmoothed(canvas.image, line));
  GreyImage softened = soften(canvas.image);
  EXPECT_FALSE(drawn_unsmoothed(softened, line)); // grey edges on every stroke
  EXPECT_LT(softened.at(20, 18), 160);            // a one-pixel stroke stays dark
  EXPECT_EQ(softened.at(5, 5), 250);
  // Faint text (a disabled label) is left as it is.
  Canvas faint(120, 40, 250);
  faint.text(20, 14, 10, 5);
  for (std::uint8_t &v : faint.image.pixels)
    v = v < 128 ? 200 : v;
  EXPECT_FALSE(drawn_unsmoothed(faint.image, line));
}

} // namespace
} // namespace ocr_service
