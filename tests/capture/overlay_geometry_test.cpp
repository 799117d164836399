/*
 * Tests the overlay's pure geometry with plain numbers, needing no window or device context.
 * Covered are the eight handle squares around a selection, and the frame and fills overlay_picture
 * derives from a SelectionModel. Also covered are the six-line size label and its placement beside
 * the cursor, the hint panel's boxes, readout and side, and clamping a selection to the screen.
 * Selections and handles are inclusive; frames and fills end one past on the right and bottom.
 */
#include "capture/overlay_geometry.h"

#include <gtest/gtest.h>

#include "runtime/text/codepage.h"

namespace {

// Handles run top-left, top-middle, top-right, left-middle, right-middle, bottom-left,
// bottom-middle, bottom-right. Each spans two pixels either side of its point inclusively, so the
// ordinary top middle at x 200 gives 198..202.
TEST(OverlayGeometry, HandleSquaresAroundCornersAndMiddles) {
  struct Case {
    const char *name;
    Rect selection;
    std::array<Rect, 8> handles;
  } cases[] = {
      {"ordinary",
       {100, 100, 300, 200},
       {{{98, 98, 102, 102},
         {198, 98, 202, 102},
         {298, 98, 302, 102},
         {98, 148, 102, 152},
         {298, 148, 302, 152},
         {98, 198, 102, 202},
         {198, 198, 202, 202},
         {298, 198, 302, 202}}}},
      // Half-integral middles (200.5, 150.5): both sides truncate the same way.
      {"odd lengths",
       {100, 100, 301, 201},
       {{{98, 98, 102, 102},
         {198, 98, 202, 102},
         {299, 98, 303, 102},
         {98, 148, 102, 152},
         {299, 148, 303, 152},
         {98, 199, 102, 203},
         {198, 199, 202, 203},
         {299, 199, 303, 203}}}},
      // A fresh overlay's selection: every square within -7..-3, off the screen.
      {"fresh", {-5, -5, -5, -5}, {}},
      // Truncation toward zero around a middle of -0.5: -2.5..1.5 gives -2..1.
      {"straddling zero",
       {-1, -1, 0, 0},
       {{{-3, -3, 1, 1},
         {-2, -3, 1, 1},
         {-2, -3, 2, 1},
         {-3, -2, 1, 1},
         {-2, -2, 2, 1},
         {-3, -2, 1, 2},
         {-2, -2, 1, 2},
         {-2, -2, 2, 2}}}},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.name);
    // An empty initializer gives all-zero squares, so the fresh case's handles are filled in here;
    // that is why the loop takes cases by non-const reference.
    if (c.selection.left == -5)
      c.handles.fill(Rect{-7, -7, -3, -3});
    EXPECT_EQ(layout_handles(c.selection), c.handles);
  }
}

// The frame and squares in FrameRect/FillRect form (one past the inclusive
// edges); a crossed selection is drawn as its normalised form; the squares
// become the hit-test's handles.
TEST(OverlayGeometry, PictureOfACrossedSelectionIsItsNormalisedForm) {
  SelectionModel model;
  model.selection = Rect{300, 200, 100, 100};
  OverlayPicture picture = overlay_picture(model);
  // Normalising {300,200,100,100} gives {100,100,300,200}, and the frame adds one on the right and
  // bottom. The top-left fill is 98..102 made exclusive: 98..103.
  EXPECT_EQ(picture.frame, (Rect{100, 100, 301, 201}));
  EXPECT_EQ(picture.handle_fills[0], (Rect{98, 98, 103, 103}));
  EXPECT_EQ(picture.handle_fills[7], (Rect{298, 198, 303, 203}));
  EXPECT_EQ(model.handles, layout_handles(Rect{100, 100, 300, 200}));
  EXPECT_EQ(model.selection, (Rect{300, 200, 100, 100})); // the stored one is left alone

  // The cancelled selection leaves a 2 x 2 block at the screen's corner.
  model.selection = Rect{-1, -1, -1, -1};
  // With every edge at -1 each handle centres on -1, so all eight fills span -3..2 and only pixels
  // 0 and 1 fall on the screen.
  picture = overlay_picture(model);
  EXPECT_EQ(picture.frame, (Rect{-1, -1, 0, 0}));
  for (const Rect &fill : picture.handle_fills)
    EXPECT_EQ(fill, (Rect{-3, -3, 2, 2}));
}

// "顶点位置", "矩形大小", "光标坐标" in code page 936.
const Text kCorner = "\xb6\xa5\xb5\xe3\xce\xbb\xd6\xc3";
const Text kSize = "\xbe\xd8\xd0\xce\xb4\xf3\xd0\xa1";
const Text kCursor = "\xb9\xe2\xb1\xea\xd7\xf8\xb1\xea";

// Each case lists the corner (the normalised top-left), the inclusive size and the cursor; a
// crossed selection gives 201 by 101 just as the uncrossed one does. Texts that would run to ten
// characters, such as (1200,101), lose their closing parenthesis, while nine-character ones like
// (10,2000) keep it.
TEST(OverlayGeometry, SizeLabelLines) {
  struct Case {
    const char *name;
    Rect selection;
    Point mouse;
    const char *corner, *size, *cursor;
  } cases[] = {
      {"drag", {100, 100, 300, 200}, {300, 200}, "(100,100)", "(201,101)", "(300,200)"},
      {"crossed", {300, 200, 100, 100}, {100, 100}, "(100,100)", "(201,101)", "(100,100)"},
      {"one pixel", {5, 6, 5, 6}, {5, 6}, "(5,6)", "(1,1)", "(5,6)"},
      {"999 wide", {0, 0, 998, 0}, {999, 0}, "(0,0)", "(999,1)", "(999,0)"},
      // Four digits: the closing parenthesis is left out.
      {"1200 wide", {100, 0, 1299, 100}, {1000, 100}, "(100,0)", "(1200,101", "(1000,100"},
      {"tall", {0, 0, 9, 1999}, {5, 1999}, "(0,0)", "(10,2000)", "(5,1999)"},
      {"negative", {-10, -20, 10, 20}, {-3, -4}, "(-10,-20)", "(21,41)", "(-3,-4)"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    SizeLabel label = size_label(c.selection, c.mouse, 1920);
    std::array<Text, 6> lines{kCorner, c.corner, kSize, c.size, kCursor, c.cursor};
    EXPECT_EQ(label.lines, lines);
  }
}

TEST(OverlayGeometry, SizeLabelFlipsNearTheRightAndBelowTheTop) {
  constexpr int kWidth = 1920;
  struct Case {
    Point mouse;
    Point origin;
  } cases[] = {
      {{kWidth - 70, 50}, {kWidth - 62, 58}},
      {{kWidth - 69, 50}, {kWidth - 133, 58}},
      {{100, 83}, {108, 91}},
      {{100, 84}, {108, 4}},
      {{kWidth - 1, 1079}, {kWidth - 65, 999}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.mouse.x << "," << c.mouse.y);
    // At 96 DPI the label sits 8 right of and 8 below the cursor. It moves to 64 left once its
    // frame would end past 1913, seven short of the width: 1850 gives 1858, 1851 gives 1787. It
    // moves to 80 above once the cursor reaches y 84: 83 gives 91, 84 gives 4.
    SizeLabel label = size_label(Rect{0, 0, 10, 10}, c.mouse, kWidth);
    EXPECT_EQ(label.origin, c.origin);
    // The frame reaches 3 outside the origin on the left and top, 55 to the right, and 75 down:
    // six 12-pixel lines plus 3.
    EXPECT_EQ(label.frame,
              (Rect{c.origin.x - 3, c.origin.y - 3, c.origin.x + 55, c.origin.y + 75}));
  }
}

// Lines wider than the frame holds widen it, and near the right edge the
// label moves left by as much, so it never leaves the monitor.
TEST(OverlayGeometry, SizeLabelFrameWidensForWideText) {
  const Rect monitor{0, 0, 1920, 1080};
  struct Case {
    const char *what;
    Point mouse;
    int dpi;
    int text_width;
    int origin_x;
    int frame_right; // exclusive
  } cases[] = {
      {"no width given", {100, 50}, 96, 0, 108, 163},
      {"text that fits", {100, 50}, 96, 53, 108, 163},
      {"one pixel more", {100, 50}, 96, 54, 108, 164},
      {"four-digit text", {100, 50}, 96, 70, 108, 180},
      {"still right of the cursor", {1920 - 87, 50}, 96, 70, 1841, 1913},
      {"flipped earlier", {1920 - 86, 50}, 96, 70, 1753, 1825},
      {"at the right edge", {1919, 50}, 96, 70, 1838, 1910},
      {"at 192 DPI", {100, 50}, 192, 140, 116, 260},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // The frame's right edge is the larger of origin plus 55 and origin plus text width plus 2, so
    // 53 fits, 54 gives 164 and 70 gives 180. The flipped offset grows by the same 17, from 64 to
    // 81, so a cursor at 1834 gives 1753 and the frame still ends by 1913.
    SizeLabel label = size_label(Rect{0, 0, 1999, 9}, c.mouse, monitor, c.dpi, c.text_width);
    EXPECT_EQ(label.origin.x, c.origin_x);
    EXPECT_EQ(label.frame.right, c.frame_right);
    EXPECT_EQ(label.frame.left, c.origin_x - scale_to_dpi(3, c.dpi));
    EXPECT_LE(label.frame.right, monitor.right);
    EXPECT_GE(label.frame.right, label.origin.x + c.text_width + scale_to_dpi(2, c.dpi));
  }
}

// Above 96 DPI the label's offsets, lines and frame scale; the numbers in
// it stay the screen's pixels.
TEST(OverlayGeometry, SizeLabelScalesWithTheDpi) {
  struct Case {
    int dpi;
    Point mouse;
    Point origin;
  } cases[] = {
      {144, {100, 125}, {112, 137}}, // less than 84 * 1.5 above: below the cursor
      {144, {100, 126}, {112, 6}},
      {192, {1780, 500}, {1796, 340}}, // 140 from the right edge: still right of it
      {192, {1781, 500}, {1653, 340}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.dpi << " " << c.mouse.x << "," << c.mouse.y);
    auto at = [&c](int value) { return scale_to_dpi(value, c.dpi); };
    SizeLabel label = size_label(Rect{0, 0, 1499, 9}, c.mouse, 1920, c.dpi);
    // At 144 DPI the offsets 8 and 80 become 12 and 120, so a cursor at y 126 puts the origin at
    // 6. At 192 DPI 64 becomes 128 and the right-edge margin 14, so 1781 flips to 1653.
    EXPECT_EQ(label.line_height, 12 * c.dpi / 96);
    EXPECT_EQ(label.origin, c.origin);
    EXPECT_EQ(label.frame, (Rect{c.origin.x - at(3), c.origin.y - at(3), c.origin.x + at(55),
                                 c.origin.y + 6 * label.line_height + at(3)}));
    EXPECT_EQ(label.lines, size_label(Rect{0, 0, 1499, 9}, c.mouse, 1920).lines);
  }
}

TEST(HintPanel, BoxesAndMarginScaleWithTheDpi) {
  for (int dpi : {144, 192}) {
    SCOPED_TRACE(dpi);
    auto at = [dpi](int value) { return scale_to_dpi(value, dpi); };
    auto boxes = panel_text_boxes(true, false, 0, at(172), dpi);
    auto boxes96 = panel_text_boxes(true, false, 0, 172);
    ASSERT_EQ(boxes.size(), boxes96.size());
    for (std::size_t i = 0; i < boxes.size(); ++i) {
      // The right edge stays 5 scaled pixels inside the scaled panel.
      EXPECT_EQ(boxes[i].box, (Rect{at(boxes96[i].box.left), at(boxes96[i].box.top),
                                    at(172) - at(5), at(boxes96[i].box.bottom)}));
      EXPECT_EQ(boxes[i].text, boxes96[i].text);
    }
    EXPECT_EQ(dodge_panel_left(1920, 1800, at(172), dpi), at(8));
    EXPECT_EQ(dodge_panel_left(1920, 100, at(172), dpi), 1920 - at(172) - at(8));
  }
}

// "·当前像素RGB(" in code page 936.
const Text kReadout = "\xa1\xa4\xb5\xb1\xc7\xb0\xcf\xf1\xcb\xd8RGB(";

// Red is read from the low byte, then green, then blue, each right-aligned in three characters:
// 0xFF4005 gives 5, 64, 255. The high byte is ignored, so 0xFFFFFFFF reads as white.
TEST(HintPanel, ReadoutPadsEachComponentToThreeCharacters) {
  struct Case {
    std::uint32_t colour;
    const char *numbers;
  } cases[] = {
      {0xFF4005, "  5, 64,255)"},   {0xFFFFFF, "255,255,255)"}, {0x000000, "  0,  0,  0)"},
      {0xFFFFFFFF, "255,255,255)"}, // the invalid colour of an unreadable pixel
      {0x0082640A, " 10,100,130)"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.colour);
    EXPECT_EQ(colour_readout_text(c.colour), kReadout + c.numbers);
  }
}

TEST(HintPanel, BoxesFollowThePhase) {
  struct Case {
    const char *name;
    bool selection_made, left_down;
    std::vector<Rect> boxes;
    std::vector<const char *> hints; // UTF-8 here, code page 936 on the panel
  } cases[] = {
      {"idle",
       false,
       false,
       {{5, 30, 167, 42}, {5, 52, 167, 76}, {5, 86, 167, 98}},
       {"·按下鼠标左键不放选择截取范围", "·按'ESC'键或鼠标右键退出"}},
      {"drawing",
       false,
       true,
       {{5, 30, 167, 42}, {5, 52, 167, 64}, {5, 74, 167, 86}},
       {"·松开鼠标左键确定截取范围", "·按'ESC'键退出"}},
      {"adjusting",
       true,
       false,
       {{5, 30, 167, 42}, {5, 52, 167, 76}, {5, 86, 167, 110}, {5, 120, 167, 132}},
       {"·用鼠标左键调整截取范围的大小和位置", "·截取范围内双击鼠标左键保存图像，结束操作",
        "·点击鼠标右键重新选择"}},
      {"editing",
       true,
       true,
       {{5, 30, 167, 42}, {5, 52, 167, 76}, {5, 86, 167, 110}, {5, 120, 167, 132}},
       {"·用鼠标左键调整截取范围的大小和位置", "·截取范围内双击鼠标左键保存图像，结束操作",
        "·点击鼠标右键重新选择"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The first box always holds the readout at 5..167 by 30..42. Each hint box starts 10 below
    // the one before and takes 12 pixels a line, so a hint that wraps to two lines takes 24. Once
    // a selection exists, the hints are the same whether or not the left button is down.
    auto boxes = panel_text_boxes(c.selection_made, c.left_down, 0xFFFFFF, 172);
    ASSERT_EQ(boxes.size(), c.boxes.size());
    EXPECT_EQ(boxes[0].text, colour_readout_text(0xFFFFFF));
    for (std::size_t i = 0; i < boxes.size(); ++i) {
      EXPECT_EQ(boxes[i].box, c.boxes[i]);
      if (i > 0) {
        // Hints are held in code page 936, so the UTF-8 expectations pass through UTF-16 before
        // the comparison.
        EXPECT_EQ(boxes[i].text, utf16_to_cp936(utf8_to_utf16(c.hints[i - 1])));
      }
    }
  }
  // The boxes span the panel's width, whatever it is.
  EXPECT_EQ(panel_text_boxes(true, false, 0, 100)[3].box, (Rect{5, 120, 95, 132}));
}

TEST(HintPanel, DodgesToTheOtherSide) {
  struct Case {
    int screen_width, mouse_x, left;
  } cases[] = {
      {1920, 100, 1740}, {1920, 1800, 8}, {1920, 959, 1740}, {1920, 960, 8},
      {1365, 682, 1185}, {1365, 683, 8},  {1365, -5, 1185},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.screen_width << " " << c.mouse_x);
    // The panel sits on the right, at screen width minus 172 minus 8, while the cursor is left of
    // the exact middle, and at 8 otherwise. 682 of 1365 is short of 682.5 but 683 is not, and a
    // negative x stays on the right.
    EXPECT_EQ(dodge_panel_left(c.screen_width, c.mouse_x, 172), c.left);
  }
}

TEST(CopyArea, ClampedToTheScreenWithInclusiveSize) {
  struct Case {
    Rect selection;
    Rect area;
    int width, height;
  } cases[] = {
      {{100, 100, 300, 200}, {100, 100, 300, 200}, 201, 101},
      {{-10, -10, 50, 50}, {0, 0, 50, 50}, 51, 51},
      {{50, 50, -10, -10}, {0, 0, 50, 50}, 51, 51},
      {{1000, 500, 4000, 3000}, {1000, 500, 1919, 1079}, 920, 580},
      {{7, 8, 7, 8}, {7, 8, 7, 8}, 1, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.selection.left << "," << c.selection.top);
    // Clamping normalises a crossed selection and cuts it to 0..1919 by 0..1079. Inclusive sizes
    // add one, so 1000..1919 is 920 wide.
    Rect area = clamp_to_screen(c.selection, ScreenSize{1920, 1080});
    EXPECT_EQ(area, c.area);
    EXPECT_TRUE(has_pixels(area));
    EXPECT_EQ(inclusive_width(area), c.width);
    EXPECT_EQ(inclusive_height(area), c.height);
  }
  // A selection wholly left of the screen or below it clamps to a rectangle with no pixels; 1080
  // is already one past the last row.
  EXPECT_FALSE(has_pixels(clamp_to_screen(Rect{-5, 0, -1, 10}, ScreenSize{1920, 1080})));
  EXPECT_FALSE(has_pixels(clamp_to_screen(Rect{0, 1080, 10, 1090}, ScreenSize{1920, 1080})));
}

} // namespace
