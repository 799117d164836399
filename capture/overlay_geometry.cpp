#include "capture/overlay_geometry.h"

#include <algorithm>

namespace {

// A handle square around a centre given in half pixels (2 c), so that the
// middle of an odd-length edge stays exact. Each side is c -/+ 2 truncated
// toward zero, as a real-number centre would give.
int truncated_side(std::int64_t twice_centre, int offset) {
  std::int64_t twice_side = twice_centre + 2 * offset;
  return static_cast<int>(twice_side / 2); // C++ division truncates toward zero
}

Rect square_around(std::int64_t twice_x, std::int64_t twice_y) {
  return Rect{truncated_side(twice_x, -2), truncated_side(twice_y, -2), truncated_side(twice_x, 2),
              truncated_side(twice_y, 2)};
}

Rect fill_form(const Rect &inclusive) {
  return Rect{inclusive.left, inclusive.top, inclusive.right + 1, inclusive.bottom + 1};
}

// The size label's fixed lines, code page 936.
constexpr const char *kCornerCaption = "\xb6\xa5\xb5\xe3\xce\xbb\xd6\xc3"; // 顶点位置
constexpr const char *kSizeCaption = "\xbe\xd8\xd0\xce\xb4\xf3\xd0\xa1";   // 矩形大小
constexpr const char *kCursorCaption = "\xb9\xe2\xb1\xea\xd7\xf8\xb1\xea"; // 光标坐标

// "(a,b)", whose closing parenthesis is dropped once a has four digits.
Text pair_text(int a, int b, bool closed) {
  Text text = TextConcat("(", ToText(a), ",", ToText(b));
  return closed ? text + ")" : text;
}

// The panel's hints, code page 936; each begins with the middle dot A1 A4.
// clang-format off
constexpr const char *kAdjustHint = // ·用鼠标左键调整截取范围的大小和位置
    "\xa1\xa4\xd3\xc3\xca\xf3\xb1\xea\xd7\xf3\xbc\xfc\xb5\xf7\xd5\xfb\xbd\xd8\xc8\xa1\xb7\xb6"
    "\xce\xa7\xb5\xc4\xb4\xf3\xd0\xa1\xba\xcd\xce\xbb\xd6\xc3";
constexpr const char *kCopyHint = // ·截取范围内双击鼠标左键保存图像，结束操作
    "\xa1\xa4\xbd\xd8\xc8\xa1\xb7\xb6\xce\xa7\xc4\xda\xcb\xab\xbb\xf7\xca\xf3\xb1\xea\xd7\xf3"
    "\xbc\xfc\xb1\xa3\xb4\xe6\xcd\xbc\xcf\xf1\xa3\xac\xbd\xe1\xca\xf8\xb2\xd9\xd7\xf7";
constexpr const char *kReselectHint = // ·点击鼠标右键重新选择
    "\xa1\xa4\xb5\xe3\xbb\xf7\xca\xf3\xb1\xea\xd3\xd2\xbc\xfc\xd6\xd8\xd0\xc2\xd1\xa1\xd4\xf1";
constexpr const char *kReleaseHint = // ·松开鼠标左键确定截取范围
    "\xa1\xa4\xcb\xc9\xbf\xaa\xca\xf3\xb1\xea\xd7\xf3\xbc\xfc\xc8\xb7\xb6\xa8\xbd\xd8\xc8\xa1"
    "\xb7\xb6\xce\xa7";
constexpr const char *kEscHint = // ·按'ESC'键退出
    "\xa1\xa4\xb0\xb4" "'ESC'" "\xbc\xfc\xcd\xcb\xb3\xf6";
constexpr const char *kPressHint = // ·按下鼠标左键不放选择截取范围
    "\xa1\xa4\xb0\xb4\xcf\xc2\xca\xf3\xb1\xea\xd7\xf3\xbc\xfc\xb2\xbb\xb7\xc5\xd1\xa1\xd4\xf1"
    "\xbd\xd8\xc8\xa1\xb7\xb6\xce\xa7";
constexpr const char *kEscOrRightHint = // ·按'ESC'键或鼠标右键退出
    "\xa1\xa4\xb0\xb4" "'ESC'" "\xbc\xfc\xbb\xf2\xca\xf3\xb1\xea\xd3\xd2\xbc\xfc\xcd\xcb\xb3\xf6";
constexpr const char *kReadoutCaption = "\xa1\xa4\xb5\xb1\xc7\xb0\xcf\xf1\xcb\xd8" "RGB("; // ·当前像素RGB(
// clang-format on

// A readout component: blanks on the left up to three characters.
Text padded_component(std::uint32_t value) {
  return TextRight(TextConcat("  ", ToText(static_cast<std::int32_t>(value))), 3);
}

struct Hint {
  const char *text;
  int height; // 24: room for two lines, 12: one
};

} // namespace

std::array<Rect, 8> layout_handles(const Rect &r) {
  std::int64_t left = 2 * std::int64_t(r.left), right = 2 * std::int64_t(r.right);
  std::int64_t top = 2 * std::int64_t(r.top), bottom = 2 * std::int64_t(r.bottom);
  std::int64_t middle_x = (left + right) / 2, middle_y = (top + bottom) / 2;
  return {square_around(left, top),        square_around(middle_x, top),
          square_around(right, top),       square_around(left, middle_y),
          square_around(right, middle_y),  square_around(left, bottom),
          square_around(middle_x, bottom), square_around(right, bottom)};
}

OverlayPicture overlay_picture(SelectionModel &model) {
  Rect r = normalised(model.selection);
  model.handles = layout_handles(r);
  OverlayPicture picture;
  picture.frame = fill_form(r);
  for (int i = 0; i < 8; ++i)
    picture.handle_fills[i] = fill_form(model.handles[i]);
  return picture;
}

SizeLabel size_label(const Rect &selection, Point mouse, int screen_width, int dpi) {
  return size_label(selection, mouse, Rect{0, 0, screen_width, 0}, dpi);
}

SizeLabel size_label(const Rect &selection, Point mouse, const Rect &monitor, int dpi,
                     int text_width) {
  auto at_dpi = [dpi](int value) { return scale_to_dpi(value, dpi); };
  // Text wider than the frame holds (four-digit numbers) widens it by the
  // difference, and the flip near the right edge moves by as much, so the
  // wider label stays on the monitor. A line's advance ends in a blank
  // column of its own, so one more blank before the frame matches the two
  // on the left.
  int wider = std::max(0, text_width + at_dpi(2) - at_dpi(55));
  SizeLabel label;
  label.line_height = at_dpi(kLabelLineHeight);
  label.origin.x = mouse.x > monitor.right - at_dpi(70) - wider ? mouse.x - at_dpi(64) - wider
                                                                : mouse.x + at_dpi(8);
  label.origin.y = mouse.y - monitor.top >= at_dpi(84) ? mouse.y - 6 * label.line_height - at_dpi(8)
                                                       : mouse.y + at_dpi(8);
  Rect r = normalised(selection);
  int width = r.right - r.left + 1;
  int height = r.bottom - r.top + 1;
  label.lines = {kCornerCaption, pair_text(r.left, r.top, true),
                 kSizeCaption,   pair_text(width, height, width < 1000),
                 kCursorCaption, pair_text(mouse.x, mouse.y, mouse.x < 1000)};
  Point o = label.origin;
  label.frame = Rect{o.x - at_dpi(3), o.y - at_dpi(3), o.x + at_dpi(55) + wider,
                     o.y + 6 * label.line_height + at_dpi(3)};
  return label;
}

Text colour_readout_text(std::uint32_t colour) {
  return TextConcat(kReadoutCaption, padded_component(colour & 0xFF), ",",
                    padded_component((colour >> 8) & 0xFF), ",",
                    padded_component((colour >> 16) & 0xFF), ")");
}

std::vector<PanelTextBox> panel_text_boxes(bool selection_made, bool left_down,
                                           std::uint32_t colour, int panel_width, int dpi) {
  std::vector<Hint> hints;
  if (selection_made)
    hints = {{kAdjustHint, 24}, {kCopyHint, 24}, {kReselectHint, 12}};
  else if (left_down)
    hints = {{kReleaseHint, 12}, {kEscHint, 12}};
  else
    hints = {{kPressHint, 24}, {kEscOrRightHint, 12}};
  // Laid out at 96 DPI, the right edge kept 5 scaled pixels inside the panel.
  int right = panel_width - scale_to_dpi(5, dpi);
  auto at_dpi = [dpi, right](Rect box) {
    return Rect{scale_to_dpi(box.left, dpi), scale_to_dpi(box.top, dpi), right,
                scale_to_dpi(box.bottom, dpi)};
  };
  std::vector<PanelTextBox> boxes;
  Rect box{5, 30, 0, 42};
  boxes.push_back({at_dpi(box), colour_readout_text(colour)});
  for (const Hint &hint : hints) {
    box.top = box.bottom + 10;
    box.bottom = box.top + hint.height;
    boxes.push_back({at_dpi(box), hint.text});
  }
  return boxes;
}

int dodge_panel_left(int screen_width, int mouse_x, int panel_width, int dpi) {
  return dodge_panel_left(Rect{0, 0, screen_width, 0}, mouse_x, panel_width, dpi);
}

int dodge_panel_left(const Rect &monitor, int mouse_x, int panel_width, int dpi) {
  int margin = scale_to_dpi(8, dpi);
  // The middle as a real number: on an odd width the boundary is half a pixel.
  std::int64_t from_left = std::int64_t(mouse_x) - monitor.left;
  return 2 * from_left < std::int64_t(monitor.right) - monitor.left
             ? monitor.right - panel_width - margin
             : monitor.left + margin;
}

Rect clamp_to_screen(const Rect &selection, ScreenSize screen) {
  Rect area = normalised(selection);
  area.left = std::max(area.left, 0);
  area.top = std::max(area.top, 0);
  area.right = std::min(area.right, screen.width - 1);
  area.bottom = std::min(area.bottom, screen.height - 1);
  return area;
}

bool has_pixels(const Rect &area) {
  return area.left <= area.right && area.top <= area.bottom;
}

int inclusive_width(const Rect &area) {
  return area.right - area.left + 1;
}

int inclusive_height(const Rect &area) {
  return area.bottom - area.top + 1;
}
