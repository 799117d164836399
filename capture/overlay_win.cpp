// The capture overlay's window and its life: the form, the creation steps
// (frozen screen, pointer, replaced procedures, panel sliding in), the close
// request and the release of everything one run made; and capture_region,
// which runs it.
#include <windows.h>

#include "capture/capture_region.h"
#include "capture/capture_state_win.h"

extern const unsigned char capture_pointer_cur[];
extern const unsigned long capture_pointer_cur_size;
extern const unsigned char capture_panel_bmp[];
extern const unsigned long capture_panel_bmp_size;

namespace {

constexpr COLORREF kDefaultFrameColour = RGB(10, 100, 130);
constexpr int kPanelLeft = 10;
constexpr int kPanelStartTop = -160;
constexpr int kPanelSlideSteps = 34;
constexpr int kPanelSlideStep = 5;
constexpr int kPanelSlidePauseMs = 8;

// "图片框1" in code page 936.
const Text kPanelName = "\xCD\xBC\xC6\xAC\xBF\xF2\x31";

const Bytes &default_pointer() {
  static const Bytes pointer(capture_pointer_cur, capture_pointer_cur + capture_pointer_cur_size);
  return pointer;
}

const Bytes &panel_picture() {
  static const Bytes picture(capture_panel_bmp, capture_panel_bmp + capture_panel_bmp_size);
  return picture;
}

HWND overlay_hwnd() {
  return static_cast<HWND>(WindowHandle(capture_overlay().self()));
}

HWND panel_hwnd() {
  return static_cast<HWND>(WindowHandle(capture_panel()));
}

WNDPROC replace_procedure(HWND hwnd, WNDPROC procedure) {
  return reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(procedure)));
}

void freeze_screen(int width, int height) {
  CaptureState &state = capture_state();
  WindowDc screen(nullptr);
  state.snapshot_dc.reset(CreateCompatibleDC(screen.get()));
  state.snapshot_bitmap.reset(CreateCompatibleBitmap(screen.get(), width, height));
  state.snapshot_selected.emplace(state.snapshot_dc.get(), state.snapshot_bitmap.get());
  BitBlt(state.snapshot_dc.get(), 0, 0, width, height, screen.get(), 0, 0, SRCCOPY);
  if (state.draw_cursor)
    DrawIcon(state.snapshot_dc.get(),
             state.cursor_info.ptScreenPos.x - int(state.cursor_icon_info.xHotspot),
             state.cursor_info.ptScreenPos.y - int(state.cursor_icon_info.yHotspot),
             state.cursor_info.hCursor);
  // The buffer every rendering composes in.
  state.render_dc.reset(CreateCompatibleDC(screen.get()));
  state.render_bitmap.reset(CreateCompatibleBitmap(screen.get(), width, height));
  state.render_selected.emplace(state.render_dc.get(), state.render_bitmap.get());
  BitBlt(state.render_dc.get(), 0, 0, width, height, state.snapshot_dc.get(), 0, 0, SRCCOPY);
  state.drawn_areas.clear();
}

void prepare_panel() {
  CaptureState &state = capture_state();
  {
    WindowDc screen(nullptr);
    state.panel_dc.reset(CreateCompatibleDC(screen.get()));
  }
  state.panel_bitmap = panel_bitmap_from_bmp(panel_picture());
  state.panel_selected.emplace(state.panel_dc.get(), state.panel_bitmap.get());
  state.panel_prev_proc = replace_procedure(panel_hwnd(), panel_window_proc);
}

// The panel comes down from above the screen to its place. Input handled
// meanwhile may close the overlay; the slide stops then.
void slide_panel_in() {
  Widget panel = capture_panel();
  panel.set_top(kPanelStartTop);
  panel.set_visible(true);
  for (int step = 0; step < kPanelSlideSteps; ++step) {
    if (!capture_overlay().loaded())
      return;
    panel.set_top(panel.top() + kPanelSlideStep);
    ProcessEvents();
    SleepMs(kPanelSlidePauseMs);
  }
}

// The cursor as it is now, before the overlay exists: its handle, position
// and hot spot. The icon's bitmaps are not needed past the hot spot.
void record_cursor(CaptureState &state) {
  state.cursor_info.cbSize = sizeof state.cursor_info;
  GetCursorInfo(&state.cursor_info);
  ICONINFO icon{};
  if (GetIconInfo(state.cursor_info.hCursor, &icon)) {
    GdiBitmap mask(icon.hbmMask);
    GdiBitmap colour(icon.hbmColor);
    icon.hbmMask = nullptr;
    icon.hbmColor = nullptr;
    state.cursor_icon_info = icon;
  }
}

void overlay_created() {
  CaptureState &state = capture_state();
  Widget overlay = capture_overlay().self();
  int width = ScreenWidth();
  int height = ScreenHeight();
  overlay.set_left(0);
  overlay.set_top(0);
  overlay.set_width(width);
  overlay.set_height(height);
  reset_capture_state(state.model);
  freeze_screen(width, height);
  overlay.set_pointer(default_pointer());
  state.text_font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  state.overlay_prev_proc = replace_procedure(overlay_hwnd(), overlay_window_proc);
  prepare_panel();
  overlay.set_visible(true);
  slide_panel_in();
}

// The first close request clears a selection; only one with nothing
// selected closes the overlay.
bool close_requested() {
  Reaction reaction = handle_close_request(capture_state().model);
  carry_out(reaction);
  return reaction.close_allowed;
}

// Procedures first, so no replacement runs on what is released next.
void release_overlay_resources() {
  CaptureState &state = capture_state();
  if (state.panel_prev_proc)
    replace_procedure(panel_hwnd(), std::exchange(state.panel_prev_proc, nullptr));
  if (state.overlay_prev_proc)
    replace_procedure(overlay_hwnd(), std::exchange(state.overlay_prev_proc, nullptr));
  state.snapshot_selected.reset();
  state.panel_selected.reset();
  state.render_selected.reset();
  state.snapshot_bitmap.reset();
  state.snapshot_dc.reset();
  state.panel_bitmap.reset();
  state.panel_dc.reset();
  state.render_bitmap.reset();
  state.render_dc.reset();
  state.drawn_areas.clear();
}

ControlForm panel_form() {
  ControlForm panel;
  panel.name = kPanelName;
  panel.kind = ControlKind::PictureBox;
  panel.left = kPanelLeft;
  panel.top = 10;
  panel.width = 172;
  panel.height = 146;
  panel.visible = false;
  panel.border = false;
  panel.display_mode = PictureMode::Natural;
  panel.events.mouse_moved = [](int, int, int) { dodge_panel(); };
  return panel;
}

WindowForm overlay_form() {
  WindowForm form;
  form.left = 50;
  form.top = 50;
  form.width = 380;
  form.height = 250;
  form.border = WindowBorder::None;
  form.always_on_top = true;
  form.show_in_taskbar = false;
  form.esc_closes = false;
  form.keyboard_navigation = false;
  form.erase_background = false; // every pixel is the frozen screen's
  form.placement = WindowPlacement::Maximized;
  form.controls.push_back(panel_form());
  bind_overlay_input(form.events);
  form.events.created = overlay_created;
  form.events.close_requested = close_requested;
  form.events.destroying = release_overlay_resources;
  return form;
}

} // namespace

CaptureState &capture_state() {
  static CaptureState state;
  return state;
}

Window &capture_overlay() {
  static Window window(overlay_form());
  return window;
}

Widget capture_panel() {
  return capture_overlay().control(kPanelName);
}

const Bytes &overlay_default_pointer() {
  return default_pointer();
}

const Bytes &overlay_panel_picture() {
  return panel_picture();
}

GdiBitmap panel_bitmap_from_bmp(const Bytes &picture) {
  constexpr std::size_t kInfoAt = 14;
  constexpr std::size_t kPixelsAt = 54;
  if (picture.size() < kPixelsAt)
    return GdiBitmap();
  const auto *info = reinterpret_cast<const BITMAPINFO *>(picture.data() + kInfoAt);
  WindowDc screen(nullptr);
  return GdiBitmap(CreateDIBitmap(screen.get(), &info->bmiHeader, CBM_INIT,
                                  picture.data() + kPixelsAt, info, DIB_RGB_COLORS));
}

std::int32_t capture_region(std::optional<bool> draw_cursor,
                            std::optional<std::uint32_t> frame_colour,
                            std::optional<std::uint32_t> label_frame_colour,
                            std::optional<std::uint32_t> label_text_colour) {
  CaptureState &state = capture_state();
  state.draw_cursor = draw_cursor.value_or(false);
  if (state.draw_cursor)
    record_cursor(state);
  state.frame_colour = frame_colour.value_or(kDefaultFrameColour);
  state.label_frame_colour = label_frame_colour.value_or(0);
  state.label_text_colour = label_text_colour.value_or(0);
  WindowLoad(capture_overlay(), true);
  return state.model.copied;
}

void init_capture_state() {
  CaptureState &state = capture_state();
  release_overlay_resources();
  state.cursor_info = {};
  state.cursor_icon_info = {};
  state.draw_cursor = false;
  state.frame_colour = 0;
  state.label_frame_colour = 0;
  state.label_text_colour = 0;
  state.model = SelectionModel();
  state.text_font = nullptr;
}

void free_capture_state() {
  if (capture_overlay().loaded())
    DestroyWindow(overlay_hwnd());
  release_overlay_resources();
}
