// The overlay run by capture_region, with input posted to it while it runs:
// its reactions, what it leaves on the clipboard, and closing it while the
// panel is still sliding in.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>

#include "capture/capture_region.h"
#include "capture/capture_state_win.h"
#include "capture/overlay_drawing_win.h"

namespace {

// Steps run one per timer tick while the overlay runs modally; a step waits
// until its condition holds.
struct Step {
  std::function<bool()> ready;
  std::function<void()> action;
};

std::vector<Step> script;
std::size_t next_step = 0;
ULONGLONG script_deadline = 0;

void CALLBACK run_next_step(HWND, UINT, UINT_PTR, DWORD) {
  if (next_step < script.size() && script[next_step].ready()) {
    script[next_step++].action();
  } else if (GetTickCount64() > script_deadline && capture_overlay().loaded()) {
    // A reaction that never came: end the run rather than hang the suite.
    ADD_FAILURE() << "the script stalled at step " << next_step;
    script_deadline = ~0ull;
    WindowDestroy(capture_overlay());
  }
}

// Runs capture_region with the script played into the overlay.
std::int32_t capture_with(std::vector<Step> steps, std::optional<bool> draw_cursor = {}) {
  script = std::move(steps);
  next_step = 0;
  script_deadline = GetTickCount64() + 60000;
  UINT_PTR timer = SetTimer(nullptr, 0, 20, run_next_step);
  std::int32_t result = capture_region(draw_cursor);
  KillTimer(nullptr, timer);
  // The overlay is the test's only window, so its end posts the quit
  // message, which would end the next run's modal loop at once.
  MSG message;
  while (PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
  }
  return result;
}

HWND overlay() {
  return capture_overlay().loaded() ? static_cast<HWND>(WindowHandle(capture_overlay().self()))
                                    : nullptr;
}

bool overlay_shown() {
  return overlay() && IsWindowVisible(overlay());
}

// The panel has come down to its place.
bool panel_at_rest() {
  return overlay_shown() && capture_panel().visible() && capture_panel().top() == 10;
}

void post(UINT message, WPARAM wparam, int x, int y) {
  PostMessageW(overlay(), message, wparam, MAKELPARAM(x, y));
}

Step when_at_rest(std::function<void()> action) {
  return {panel_at_rest, std::move(action)};
}

class OverlayTest : public testing::Test {
protected:
  void SetUp() override {
    init_capture_state();
    script.clear();
    next_step = 0;
  }
  void TearDown() override {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    }
  }

  // Runs the overlay with the script; the result of capture_region.
  std::int32_t run(std::vector<Step> steps) {
    std::int32_t result = capture_with(std::move(steps));
    EXPECT_EQ(next_step, script.size()) << "the overlay closed before the script ended";
    EXPECT_FALSE(capture_overlay().loaded());
    return result;
  }

  static void put_marker_on_clipboard() {
    WindowDc screen(nullptr);
    HBITMAP marker = CreateCompatibleBitmap(screen.get(), 7, 3);
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    SetClipboardData(CF_BITMAP, marker);
    CloseClipboard();
  }

  static std::pair<int, int> clipboard_size() {
    if (!OpenClipboard(nullptr))
      return {-1, -1};
    BITMAP record{};
    auto bitmap = static_cast<HBITMAP>(GetClipboardData(CF_BITMAP));
    if (!bitmap || !GetObjectW(bitmap, sizeof record, &record))
      record = {};
    CloseClipboard();
    return {record.bmWidth, record.bmHeight};
  }

  OleInit ole_;
};

// The rows of a screen rectangle, 32 bits a pixel, as the file keeps them.
Bytes screen_rows(int left, int top, int width, int height) {
  WindowDc screen(nullptr);
  MemoryDc memory(CreateCompatibleDC(screen.get()));
  GdiBitmap bitmap(CreateCompatibleBitmap(screen.get(), width, height));
  {
    SelectionGuard selected(memory.get(), bitmap.get());
    BitBlt(memory.get(), 0, 0, width, height, screen.get(), left, top, SRCCOPY);
  }
  Bytes file = bitmap_to_bmp_bytes(bitmap.get());
  return Bytes(file.begin() + 58, file.end());
}

TEST_F(OverlayTest, DragThenDoubleClickCopiesTheFrozenRegion) {
  Bytes before = screen_rows(100, 100, 201, 101);
  std::int32_t result = run({
      when_at_rest([] { post(WM_LBUTTONDOWN, MK_LBUTTON, 100, 100); }),
      when_at_rest([] { post(WM_MOUSEMOVE, MK_LBUTTON, 250, 180); }),
      when_at_rest([] { post(WM_MOUSEMOVE, MK_LBUTTON, 300, 200); }),
      when_at_rest([] { post(WM_LBUTTONUP, 0, 300, 200); }),
      when_at_rest([] {
        EXPECT_TRUE(capture_state().model.selection_made);
        EXPECT_EQ(capture_state().model.selection, (Rect{100, 100, 300, 200}));
        post(WM_LBUTTONDBLCLK, MK_LBUTTON, 150, 150);
      }),
  });
  EXPECT_EQ(result, 1);
  EXPECT_EQ(clipboard_size(), std::make_pair(201, 101));
  Bytes copied = clipboard_bitmap_bytes();
  ASSERT_EQ(copied.size(), 81262u);
  EXPECT_EQ(Bytes(copied.begin() + 58, copied.end()), before);
}

TEST_F(OverlayTest, EnterCopiesAReversedDragAndTheCopyIsCutAtTheScreen) {
  std::int32_t result = run({
      when_at_rest([] { post(WM_LBUTTONDOWN, MK_LBUTTON, 300, 200); }),
      when_at_rest([] { post(WM_MOUSEMOVE, MK_LBUTTON, 100, 100); }),
      when_at_rest([] { post(WM_LBUTTONUP, 0, 100, 100); }),
      when_at_rest([] {
        EXPECT_EQ(capture_state().model.selection, (Rect{100, 100, 300, 200}));
        for (int i = 0; i < 110; ++i) // to the left and beyond the screen's edge
          post(WM_KEYDOWN, VK_LEFT, 0, 0);
      }),
      when_at_rest([] {
        EXPECT_EQ(capture_state().model.selection, (Rect{-10, 100, 190, 200}));
        post(WM_KEYDOWN, VK_RETURN, 0, 0);
      }),
  });
  EXPECT_EQ(result, 1);
  EXPECT_EQ(clipboard_size(), std::make_pair(191, 101));
}

TEST_F(OverlayTest, GivingUpLeavesTheClipboardAlone) {
  struct Case {
    const char *what;
    std::vector<Step> steps;
  } cases[] = {
      {"Esc at once", {when_at_rest([] { post(WM_KEYDOWN, VK_ESCAPE, 0, 0); })}},
      {"right click at once", {when_at_rest([] { post(WM_RBUTTONUP, 0, 500, 500); })}},
      {"Esc while drawing, then Esc",
       {when_at_rest([] { post(WM_LBUTTONDOWN, MK_LBUTTON, 10, 10); }),
        when_at_rest([] { post(WM_MOUSEMOVE, MK_LBUTTON, 40, 40); }),
        when_at_rest([] { post(WM_KEYDOWN, VK_ESCAPE, 0, 0); }),
        when_at_rest([] { post(WM_LBUTTONUP, 0, 40, 40); }), when_at_rest([] {
          EXPECT_FALSE(capture_state().model.selection_made);
          post(WM_KEYDOWN, VK_ESCAPE, 0, 0);
        })}},
      {"a close request with a selection clears it, the second closes",
       {when_at_rest([] { post(WM_LBUTTONDOWN, MK_LBUTTON, 10, 10); }),
        when_at_rest([] { post(WM_LBUTTONUP, 0, 40, 40); }),
        when_at_rest([] { PostMessageW(overlay(), WM_CLOSE, 0, 0); }), when_at_rest([] {
          EXPECT_FALSE(capture_state().model.selection_made);
          PostMessageW(overlay(), WM_CLOSE, 0, 0);
        })}},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.what);
    put_marker_on_clipboard();
    EXPECT_EQ(run(std::move(c.steps)), 0);
    EXPECT_EQ(clipboard_size(), std::make_pair(7, 3));
  }
}

// Input handled while the panel slides in may close the overlay; the slide
// must stop there rather than move a panel that is gone.
TEST_F(OverlayTest, EscOrRightClickWhileThePanelSlidesInClosesIt) {
  auto sliding = [] { return overlay_shown() && capture_panel().top() < 10; };
  for (UINT message : {UINT(WM_KEYDOWN), UINT(WM_RBUTTONUP)}) {
    SCOPED_TRACE(message);
    put_marker_on_clipboard();
    EXPECT_EQ(
        run({{sliding, [message] { post(message, message == WM_KEYDOWN ? VK_ESCAPE : 0, 0, 0); }}}),
        0);
    EXPECT_EQ(clipboard_size(), std::make_pair(7, 3));
  }
}

TEST_F(OverlayTest, DrawCursorPutsTheCursorIntoTheFrozenImage) {
  SetCursorPos(600, 400);
  SetCursor(LoadCursorW(nullptr, IDC_ARROW));
  Bytes plain = screen_rows(600, 400, 32, 32);
  EXPECT_EQ(capture_with({when_at_rest([] { post(WM_LBUTTONDOWN, MK_LBUTTON, 590, 390); }),
                          when_at_rest([] { post(WM_MOUSEMOVE, MK_LBUTTON, 640, 440); }),
                          when_at_rest([] { post(WM_LBUTTONUP, 0, 640, 440); }),
                          when_at_rest([] { post(WM_LBUTTONDBLCLK, MK_LBUTTON, 600, 400); })},
                         true),
            1);
  EXPECT_EQ(capture_state().model.copied, 1);
  Bytes copied = clipboard_bitmap_bytes();
  ASSERT_EQ(copied.size(), 58u + 51 * 51 * 4);
  // The arrow's tip (its hot spot) at (600, 400): row 10 from the top of
  // the copy, column 10, somewhere in the 32 x 32 block below and right of
  // it the pixels differ from the plain screen.
  int differing = 0;
  for (int row = 0; row < 32; ++row)
    for (int column = 0; column < 32; ++column) {
      std::size_t at = 58 + std::size_t((50 - (10 + row)) * 51 + 10 + column) * 4;
      std::size_t plain_at = std::size_t((31 - row) * 32 + column) * 4;
      differing += copied[at] != plain[plain_at] || copied[at + 1] != plain[plain_at + 1] ||
                   copied[at + 2] != plain[plain_at + 2];
    }
  EXPECT_GT(differing, 20);
}

} // namespace

namespace {

// The pixels of a device context's rectangle, 32 bits each.
std::vector<std::uint32_t> pixels_of(HDC source, int left, int top, int width, int height) {
  WindowDc screen(nullptr);
  MemoryDc memory(CreateCompatibleDC(screen.get()));
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void *bits = nullptr;
  GdiBitmap bitmap(CreateDIBSection(screen.get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  {
    SelectionGuard selected(memory.get(), bitmap.get());
    BitBlt(memory.get(), 0, 0, width, height, source, left, top, SRCCOPY);
  }
  GdiFlush();
  auto *first = static_cast<std::uint32_t *>(bits);
  std::vector<std::uint32_t> pixels(first, first + std::size_t(width) * std::size_t(height));
  for (auto &pixel : pixels)
    pixel &= 0xFFFFFF;
  return pixels;
}

// Each rendering sends the window only what changed; what it shows must be
// the whole picture all the same.
TEST_F(OverlayTest, RenderingsShowTheSamePixelsAsTheWholePicture) {
  ASSERT_TRUE(WindowLoad(capture_overlay()));
  ProcessEvents();
  CaptureState &state = capture_state();
  int width = ScreenWidth(), height = ScreenHeight();
  auto move_to = [&](int x, int y) {
    SetCursorPos(x, y);
    carry_out(handle_pointer_move(state.model, x, y));
  };
  // Drawing with the label, across and back; then a selection edited by its
  // bottom-right handle, and nudged.
  SetCursorPos(400, 300);
  carry_out(handle_left_press(state.model, 400, 300));
  for (auto [x, y] :
       {std::pair(700, 500), std::pair(900, 650), std::pair(350, 280), std::pair(520, 420)})
    move_to(x, y);
  carry_out(handle_left_release(state.model, 520, 420));
  move_to(520, 420);
  carry_out(handle_left_press(state.model, 520, 420));
  move_to(800, 700);
  carry_out(handle_left_release(state.model, 800, 700));
  carry_out(handle_key_down(state.model, VK_LEFT, 0, {800, 700}, {width, height}));

  // The whole picture composed afresh from the frozen image.
  WindowDc screen(nullptr);
  MemoryDc whole(CreateCompatibleDC(screen.get()));
  GdiBitmap canvas(CreateCompatibleBitmap(screen.get(), width, height));
  SelectionGuard selected(whole.get(), canvas.get());
  BitBlt(whole.get(), 0, 0, width, height, state.snapshot_dc.get(), 0, 0, SRCCOPY);
  SelectionModel copy = state.model;
  draw_selection(whole.get(), overlay_picture(copy), state.frame_colour);
  EXPECT_TRUE(pixels_of(whole.get(), 0, 0, width, height) ==
              pixels_of(state.render_dc.get(), 0, 0, width, height));
  // The window as the screen shows it, below the panel.
  HWND overlay_window = static_cast<HWND>(WindowHandle(capture_overlay().self()));
  WindowDc shown(overlay_window);
  int below_panel = 200;
  EXPECT_TRUE(pixels_of(whole.get(), 0, below_panel, width, height - below_panel) ==
              pixels_of(shown.get(), 0, below_panel, width, height - below_panel));
  WindowDestroy(capture_overlay());
  ProcessEvents();
}

} // namespace
