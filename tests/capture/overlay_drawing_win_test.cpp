// The overlay's drawing steps on a memory bitmap, checked pixel by pixel.
#include <windows.h>

#include <gtest/gtest.h>

#include "capture/capture_state_win.h"
#include "capture/overlay_drawing_win.h"
#include "runtime/text/codepage.h"

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kFrame = RGB(10, 100, 130);

// A white canvas of the screen's format.
class Canvas {
public:
  Canvas(int width, int height) : width_(width), height_(height) {
    WindowDc screen(nullptr);
    dc_.reset(CreateCompatibleDC(screen.get()));
    bitmap_.reset(CreateCompatibleBitmap(screen.get(), width, height));
    selected_.emplace(dc_.get(), bitmap_.get());
    PatBlt(dc_.get(), 0, 0, width, height, WHITENESS);
  }
  HDC dc() const { return dc_.get(); }
  COLORREF at(int x, int y) const { return GetPixel(dc_.get(), x, y); }
  // Whether any pixel of the colour lies in the inclusive rectangle.
  bool any_of(COLORREF colour, int left, int top, int right, int bottom) const {
    return count(left, top, right, bottom, [colour](COLORREF c) { return c == colour; }) > 0;
  }
  template <class Test> int count(int left, int top, int right, int bottom, Test test) const {
    int found = 0;
    for (int y = top; y <= bottom; ++y)
      for (int x = left; x <= right; ++x)
        found += test(at(x, y)) ? 1 : 0;
    return found;
  }
  int width() const { return width_; }
  int height() const { return height_; }

private:
  int width_, height_;
  MemoryDc dc_;
  GdiBitmap bitmap_;
  std::optional<SelectionGuard> selected_;
};

HFONT gui_font() {
  return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

TEST(OverlayDrawing, FrameCoversTheInclusiveBorderAndHandlesAreFiveByFive) {
  Canvas canvas(80, 60);
  SelectionModel model;
  model.selection = {20, 10, 60, 40};
  draw_selection(canvas.dc(), overlay_picture(model), kFrame);
  struct Case {
    int x, y;
    COLORREF expected;
  } cases[] = {
      {30, 10, kFrame}, {30, 40, kFrame}, {20, 25, kFrame}, {60, 18, kFrame}, // the border
      {30, 11, kWhite}, {30, 39, kWhite}, {21, 18, kWhite}, {59, 18, kWhite}, // just inside
      {30, 9, kWhite},  {30, 41, kWhite}, {19, 18, kWhite}, {61, 18, kWhite}, // just outside
      {18, 8, kFrame},  {22, 12, kFrame}, {17, 8, kWhite},  {23, 12, kWhite}, // top-left handle
      {62, 42, kFrame}, {58, 38, kFrame}, {63, 42, kWhite},                   // bottom-right
      {42, 8, kFrame},  {38, 12, kFrame}, {43, 8, kWhite},  {37, 8, kWhite},  // top middle
      {18, 27, kFrame}, {18, 23, kFrame}, {18, 28, kWhite}, {18, 22, kWhite}, // left middle
      {40, 25, kWhite},                                                       // the interior
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    EXPECT_EQ(canvas.at(c.x, c.y), c.expected);
  }
}

TEST(OverlayDrawing, CancelledSelectionLeavesATwoByTwoBlockAtTheCorner) {
  Canvas canvas(8, 8);
  SelectionModel model;
  model.selection = {-1, -1, -1, -1};
  draw_selection(canvas.dc(), overlay_picture(model), kFrame);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      SCOPED_TRACE(testing::Message() << x << "," << y);
      EXPECT_EQ(canvas.at(x, y), x < 2 && y < 2 ? kFrame : kWhite);
    }
}

TEST(OverlayDrawing, SizeLabelIsFramedWithItsLinesTwelvePixelsApart) {
  Canvas canvas(200, 160);
  COLORREF label_frame = RGB(200, 0, 0);
  COLORREF text = RGB(0, 0, 200);
  SizeLabel label = size_label({100, 100, 300, 200}, {40, 30}, 1920);
  ASSERT_EQ(label.origin, (Point{48, 38}));
  draw_size_label(canvas.dc(), label, gui_font(), text, label_frame);
  int x0 = label.origin.x, y0 = label.origin.y;
  // The frame: columns x0-3 .. x0+54 and rows y0-3 .. y0+74.
  for (int y = y0 - 3; y <= y0 + 74; y += 7) {
    EXPECT_EQ(canvas.at(x0 - 3, y), label_frame) << y;
    EXPECT_EQ(canvas.at(x0 + 54, y), label_frame) << y;
  }
  for (int x = x0 - 3; x <= x0 + 54; x += 5) {
    EXPECT_EQ(canvas.at(x, y0 - 3), label_frame) << x;
    EXPECT_EQ(canvas.at(x, y0 + 74), label_frame) << x;
  }
  EXPECT_FALSE(canvas.any_of(label_frame, x0 - 2, y0 - 2, x0 + 53, y0 + 73));
  EXPECT_FALSE(canvas.any_of(label_frame, 0, 0, x0 - 4, canvas.height() - 1));
  EXPECT_FALSE(canvas.any_of(label_frame, x0 + 55, 0, canvas.width() - 1, canvas.height() - 1));
  // Each of the six lines has text in its own 12 rows; the background
  // shows between the letters.
  // (Letters may be smoothed: any pixel that is neither the background nor
  // the frame is text.)
  auto is_text = [&](COLORREF c) { return c != kWhite && c != label_frame; };
  for (int k = 0; k < 6; ++k) {
    SCOPED_TRACE(k);
    EXPECT_GT(canvas.count(x0, y0 + 12 * k, x0 + 53, y0 + 12 * k + 11, is_text), 6);
  }
  EXPECT_TRUE(canvas.any_of(text, x0, y0, x0 + 53, y0 + 71));
  EXPECT_EQ(canvas.count(0, 0, canvas.width() - 1, y0 - 4, is_text), 0);
  EXPECT_EQ(canvas.count(0, 0, x0 - 4, canvas.height() - 1, is_text), 0);
  EXPECT_TRUE(canvas.any_of(kWhite, x0, y0, x0 + 10, y0 + 10));
}

// Four-digit numbers (a corner or cursor past x 1000, on a second monitor
// say) are wider than the frame drawn round three-digit ones: the frame
// grows to hold every line, and stays as it was for numbers that fit.
TEST(OverlayDrawing, SizeLabelFrameHoldsItsWidestLine) {
  const Rect monitor{0, 0, 1920, 1080};
  Canvas small(200, 160);
  EXPECT_EQ(
      fitted_size_label(small.dc(), gui_font(), {100, 100, 300, 200}, {40, 30}, monitor, kLayoutDpi)
          .frame,
      size_label({100, 100, 300, 200}, {40, 30}, 1920).frame);

  Canvas canvas(260, 160);
  COLORREF label_frame = RGB(200, 0, 0);
  SizeLabel label = fitted_size_label(canvas.dc(), gui_font(), {1000, 2000, 9000, 9000}, {40, 30},
                                      monitor, kLayoutDpi);
  ASSERT_EQ(label.lines[1], "(1000,2000)");
  EXPECT_GT(label.frame.right, label.origin.x + 55);
  draw_size_label(canvas.dc(), label, gui_font(), RGB(0, 0, 200), label_frame);
  const Rect &f = label.frame; // right and bottom exclusive
  auto is_text = [&](COLORREF c) { return c != kWhite && c != label_frame; };
  // The frame's right side is whole, and no text reaches it or past it.
  for (int y = f.top; y < f.bottom; ++y)
    EXPECT_EQ(canvas.at(f.right - 1, y), label_frame) << y;
  EXPECT_EQ(canvas.count(f.right - 1, 0, canvas.width() - 1, canvas.height() - 1, is_text), 0);
  EXPECT_GT(canvas.count(f.left + 1, f.top + 1, f.right - 2, f.bottom - 2, is_text), 50);
}

// The panel as the built-in picture with the expected texts drawn by hand.
TEST(OverlayDrawing, PanelShowsTheReadoutAndHintsOverItsPicture) {
  GdiBitmap picture = panel_bitmap_from_bmp(overlay_panel_picture());
  ASSERT_TRUE(picture);
  BITMAP record{};
  GetObjectW(picture.get(), sizeof record, &record);
  EXPECT_EQ(record.bmWidth, 174);
  EXPECT_EQ(record.bmHeight, 147);
  WindowDc screen(nullptr);
  MemoryDc background(CreateCompatibleDC(screen.get()));
  SelectionGuard selected(background.get(), picture.get());

  Canvas drawn(172, 146), expected(172, 146), plain(172, 146);
  auto boxes = panel_text_boxes(false, false, RGB(5, 64, 255), 172);
  draw_panel(drawn.dc(), background.get(), 172, 146, gui_font(), boxes);
  BitBlt(plain.dc(), 0, 0, 172, 146, background.get(), 0, 0, SRCCOPY);
  BitBlt(expected.dc(), 0, 0, 172, 146, background.get(), 0, 0, SRCCOPY);
  SetBkMode(expected.dc(), TRANSPARENT);
  SetTextColor(expected.dc(), kWhite);
  SelectionGuard font(expected.dc(), gui_font());
  const wchar_t *texts[] = {L"·当前像素RGB(  5, 64,255)", L"·按下鼠标左键不放选择截取范围",
                            L"·按'ESC'键或鼠标右键退出"};
  RECT places[] = {{5, 30, 167, 42}, {5, 52, 167, 76}, {5, 86, 167, 98}};
  for (int i = 0; i < 3; ++i)
    DrawTextW(expected.dc(), texts[i], -1, &places[i], DT_WORDBREAK | DT_EDITCONTROL);

  int differing = 0, text_pixels = 0, title_changed = 0;
  for (int y = 0; y < 146; ++y)
    for (int x = 0; x < 172; ++x) {
      differing += drawn.at(x, y) != expected.at(x, y);
      text_pixels += drawn.at(x, y) != plain.at(x, y);
      title_changed += y < 30 && drawn.at(x, y) != plain.at(x, y);
    }
  EXPECT_EQ(differing, 0);
  EXPECT_GT(text_pixels, 200);
  EXPECT_EQ(title_changed, 0);
}

// Above 96 DPI the background is the panel's part of the picture stretched
// over the scaled panel: a corner of the picture lands in the scaled corner.
TEST(OverlayDrawing, PanelBackgroundStretchesToTheScaledPanel) {
  constexpr COLORREF kCorner = RGB(200, 30, 40);
  Canvas background(174, 147);
  GdiBrush corner(CreateSolidBrush(kCorner));
  RECT corner_area{142, 116, 174, 147}; // the panel's own part ends at 172 x 146
  FillRect(background.dc(), &corner_area, corner.get());
  for (int dpi : {144, 192}) {
    SCOPED_TRACE(dpi);
    int width = scale_to_dpi(172, dpi), height = scale_to_dpi(146, dpi);
    Canvas drawn(width, height);
    draw_panel(drawn.dc(), background.dc(), width, height, gui_font(), {}, dpi);
    EXPECT_EQ(drawn.at(scale_to_dpi(100, dpi), scale_to_dpi(100, dpi)), kWhite);
    EXPECT_EQ(drawn.at(scale_to_dpi(150, dpi), scale_to_dpi(125, dpi)), kCorner);
    EXPECT_EQ(drawn.at(width - 1, height - 1), kCorner);
    EXPECT_EQ(drawn.count(0, 0, width - 1, height - 1, [](COLORREF c) { return c == kCorner; }),
              drawn.count(scale_to_dpi(142, dpi) - 1, scale_to_dpi(116, dpi) - 1, width - 1,
                          height - 1, [](COLORREF c) { return c == kCorner; }));
  }
}

TEST(OverlayDrawing, BuiltInPointerIsOneThirtyTwoPixelImageWithItsHotSpotAtTheTip) {
  const Bytes &pointer = overlay_default_pointer();
  ASSERT_EQ(pointer.size(), 2238u);
  EXPECT_EQ(Bytes(pointer.begin(), pointer.begin() + 14),
            (Bytes{0, 0, 2, 0, 1, 0, 32, 32, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(pointer[22 + 14], 8); // bits per pixel
  EXPECT_EQ(overlay_panel_picture().size(), 77082u);
}

} // namespace
