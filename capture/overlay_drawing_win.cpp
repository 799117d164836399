// Drawing the overlay and its hint panel. Every picture is composed
// off-screen and shown with one blit, so neither window ever shows a half
// drawn picture; the replacement window procedures paint the same way.
#include "capture/overlay_drawing_win.h"

#include <algorithm>

#include "capture/capture_state_win.h"
#include "runtime/text/codepage.h"
#include "runtime/text/fatal.h"

namespace {

RECT platform_rect(const Rect &rect) {
  return {rect.left, rect.top, rect.right, rect.bottom};
}

std::wstring wide(const Text &text) {
  std::u16string converted = cp936_to_utf16(text);
  return std::wstring(converted.begin(), converted.end());
}

HWND overlay_hwnd() {
  return static_cast<HWND>(WindowHandle(capture_overlay().self()));
}

HWND panel_hwnd() {
  return static_cast<HWND>(WindowHandle(capture_panel()));
}

bool cursor_over(HWND hwnd) {
  return WindowFromPoint(POINT{MouseX(), MouseY()}) == hwnd;
}

// BeginPaint and EndPaint only mark the window painted; the drawing goes
// through the window's own device context. No exception may leave a window
// procedure: the drawing's only one is exhausted memory, which is fatal.
void paint_with(HWND hwnd, void (*render)()) {
  PaintDc paint(hwnd);
  try {
    render();
  } catch (...) {
    FatalError("out of memory");
  }
}

} // namespace

void draw_selection(HDC dc, const OverlayPicture &picture, COLORREF colour) {
  GdiBrush brush(CreateSolidBrush(colour));
  RECT frame = platform_rect(picture.frame);
  FrameRect(dc, &frame, brush.get());
  for (const Rect &fill : picture.handle_fills) {
    RECT square = platform_rect(fill);
    FillRect(dc, &square, brush.get());
  }
}

void draw_size_label(HDC dc, const SizeLabel &label, HFONT font, COLORREF text_colour,
                     COLORREF frame_colour) {
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, text_colour);
  {
    SelectionGuard selected(dc, font);
    for (std::size_t k = 0; k < label.lines.size(); ++k) {
      std::wstring line = wide(label.lines[k]);
      TextOutW(dc, label.origin.x, label.origin.y + label.line_height * int(k), line.c_str(),
               int(line.size()));
    }
  }
  GdiBrush brush(CreateSolidBrush(frame_colour));
  RECT frame = platform_rect(label.frame);
  FrameRect(dc, &frame, brush.get());
}

void draw_panel(HDC dc, HDC background, int width, int height, HFONT font,
                const std::vector<PanelTextBox> &boxes, int dpi) {
  if (dpi == kLayoutDpi) {
    BitBlt(dc, 0, 0, width, height, background, 0, 0, SRCCOPY);
  } else {
    SetStretchBltMode(dc, HALFTONE);
    SetBrushOrgEx(dc, 0, 0, nullptr);
    StretchBlt(dc, 0, 0, width, height, background, 0, 0, MulDiv(width, kLayoutDpi, dpi),
               MulDiv(height, kLayoutDpi, dpi), SRCCOPY);
  }
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, COLORREF(kPanelTextColour));
  SelectionGuard selected(dc, font);
  for (const PanelTextBox &box : boxes) {
    RECT place = platform_rect(box.box);
    DrawTextW(dc, wide(box.text).c_str(), -1, &place, UINT(kPanelTextFormat));
  }
}

std::vector<RECT> selection_areas(const OverlayPicture &picture) {
  const Rect &frame = picture.frame; // right and bottom exclusive
  std::vector<RECT> areas = {{frame.left, frame.top, frame.right, frame.top + 1},
                             {frame.left, frame.bottom - 1, frame.right, frame.bottom},
                             {frame.left, frame.top, frame.left + 1, frame.bottom},
                             {frame.right - 1, frame.top, frame.right, frame.bottom}};
  for (const Rect &fill : picture.handle_fills)
    areas.push_back(platform_rect(fill));
  return areas;
}

int widest_line(HDC dc, const SizeLabel &label, HFONT font) {
  SelectionGuard selected(dc, font);
  int widest = 0;
  for (const Text &text : label.lines) {
    std::wstring line = wide(text);
    SIZE extent{};
    GetTextExtentPoint32W(dc, line.c_str(), int(line.size()), &extent);
    widest = std::max(widest, int(extent.cx));
  }
  return widest;
}

SizeLabel fitted_size_label(HDC dc, HFONT font, const Rect &selection, Point mouse,
                            const Rect &monitor, int dpi) {
  SizeLabel label = size_label(selection, mouse, monitor, dpi);
  return size_label(selection, mouse, monitor, dpi, widest_line(dc, label, font));
}

RECT size_label_area(HDC dc, const SizeLabel &label, HFONT font) {
  RECT area = platform_rect(label.frame);
  SelectionGuard selected(dc, font);
  for (std::size_t k = 0; k < label.lines.size(); ++k) {
    std::wstring line = wide(label.lines[k]);
    SIZE extent{};
    GetTextExtentPoint32W(dc, line.c_str(), int(line.size()), &extent);
    int top = label.origin.y + label.line_height * int(k);
    RECT text{label.origin.x, top, label.origin.x + extent.cx, top + extent.cy};
    UnionRect(&area, &area, &text);
  }
  // Smoothed letters may reach a pixel or two past their advance.
  InflateRect(&area, 2, 2);
  return area;
}

namespace {

// A copy of one area between two screen-sized pictures, cut at the screen.
void copy_area(HDC target, HDC source, const RECT &area, int width, int height) {
  RECT screen{0, 0, width, height}, part;
  if (IntersectRect(&part, &area, &screen))
    BitBlt(target, part.left, part.top, part.right - part.left, part.bottom - part.top, source,
           part.left, part.top, SRCCOPY);
}

// Brings the run's buffer to the picture the selection calls for: the areas
// the last composition drew on get the frozen image back, then the frame,
// the handles and, while the left button is down over the overlay, the size
// label are drawn. Returns the areas drawn on. Everywhere else the buffer
// already holds the frozen image.
std::vector<RECT> compose_overlay(CaptureState &state, int width, int height) {
  HDC buffer = state.render_dc.get();
  for (const RECT &area : state.drawn_areas)
    copy_area(buffer, state.snapshot_dc.get(), area, width, height);
  OverlayPicture picture = overlay_picture(state.model);
  draw_selection(buffer, picture, state.frame_colour);
  std::vector<RECT> drawn = selection_areas(picture);
  if (state.model.left_down && cursor_over(overlay_hwnd())) {
    SizeLabel label = fitted_size_label(buffer, state.text_font, state.model.selection,
                                        overlay_mouse(), monitor_under_mouse().bounds, state.dpi);
    draw_size_label(buffer, label, state.text_font, state.label_text_colour,
                    state.label_frame_colour);
    drawn.push_back(size_label_area(buffer, label, state.text_font));
  }
  return drawn;
}

// WM_PAINT: the whole composed picture onto the window in one blit.
void paint_overlay() {
  CaptureState &state = capture_state();
  int width = state.screen.width, height = state.screen.height;
  std::vector<RECT> drawn = compose_overlay(state, width, height);
  WindowDc window(overlay_hwnd());
  BitBlt(window.get(), 0, 0, width, height, state.render_dc.get(), 0, 0, SRCCOPY);
  state.drawn_areas = std::move(drawn);
}

} // namespace

// The frozen image with the selection's frame and handles, and the size
// label while the left button is down over the overlay. The window already
// shows the last composition, so only what changed goes to it: the areas
// drawn on last time and this time. Its pixels are those of the whole
// picture shown with one blit, without moving a screen's worth of them on
// every mouse move.
void render_overlay() {
  CaptureState &state = capture_state();
  int width = state.screen.width, height = state.screen.height;
  std::vector<RECT> drawn = compose_overlay(state, width, height);
  WindowDc window(overlay_hwnd());
  for (const auto *areas : {&state.drawn_areas, &drawn})
    for (const RECT &area : *areas)
      copy_area(window.get(), state.render_dc.get(), area, width, height);
  state.drawn_areas = std::move(drawn);
}

// The panel's background with the colour under the cursor (as the screen
// shows it now, overlay included) and the hints of the phase.
void render_panel() {
  CaptureState &state = capture_state();
  Widget panel = capture_panel();
  int width = panel.width();
  int height = panel.height();
  WindowDc screen(nullptr);
  COLORREF colour = GetPixel(screen.get(), MouseX(), MouseY());
  MemoryDc memory(CreateCompatibleDC(screen.get()));
  GdiBitmap canvas(CreateCompatibleBitmap(screen.get(), width, height));
  SelectionGuard selected(memory.get(), canvas.get());
  draw_panel(
      memory.get(), state.panel_dc.get(), width, height, state.text_font,
      panel_text_boxes(state.model.selection_made, state.model.left_down, colour, width, state.dpi),
      state.dpi);
  WindowDc window(panel_hwnd());
  BitBlt(window.get(), 0, 0, width, height, memory.get(), 0, 0, SRCCOPY);
}

void dodge_panel() {
  Widget panel = capture_panel();
  panel.set_left(dodge_panel_left(monitor_under_mouse().bounds, overlay_mouse().x, panel.width(),
                                  capture_state().dpi));
}

// Both procedures paint the whole window themselves on WM_PAINT and then
// pass every message on, WM_PAINT included; the region is painted by then,
// so the previous procedure's own drawing never shows.
LRESULT CALLBACK overlay_window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_PAINT)
    paint_with(hwnd, paint_overlay);
  return CallWindowProcW(capture_state().overlay_prev_proc, hwnd, message, wparam, lparam);
}

LRESULT CALLBACK panel_window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_PAINT)
    paint_with(hwnd, render_panel);
  return CallWindowProcW(capture_state().panel_prev_proc, hwnd, message, wparam, lparam);
}
