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

// Every monitor in one blit of the virtual screen, so all of them are
// frozen at the same instant.
void freeze_screen(int width, int height) {
  CaptureState &state = capture_state();
  Point origin = state.screen.origin;
  WindowDc screen(nullptr);
  state.snapshot_dc.reset(CreateCompatibleDC(screen.get()));
  state.snapshot_bitmap.reset(CreateCompatibleBitmap(screen.get(), width, height));
  state.snapshot_selected.emplace(state.snapshot_dc.get(), state.snapshot_bitmap.get());
  BitBlt(state.snapshot_dc.get(), 0, 0, width, height, screen.get(), origin.x, origin.y, SRCCOPY);
  if (state.draw_cursor)
    DrawIcon(state.snapshot_dc.get(),
             state.cursor_info.ptScreenPos.x - origin.x - int(state.cursor_icon_info.xHotspot),
             state.cursor_info.ptScreenPos.y - origin.y - int(state.cursor_icon_info.yHotspot),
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

// The panel comes down from above the monitor under the pointer to its
// place there. Input handled meanwhile may close the overlay; the slide
// stops then. Its path is given at 96 DPI; every step is scaled, so it ends
// where the layout placed it.
void slide_panel_in(const MonitorArea &monitor) {
  Widget panel = capture_panel();
  int dpi = capture_state().dpi;
  int top = monitor.bounds.top;
  panel.set_left(panel_home(monitor).x);
  panel.set_top(top + scale_to_dpi(kPanelStartTop, dpi));
  panel.set_visible(true);
  for (int step = 1; step <= kPanelSlideSteps; ++step) {
    if (!capture_overlay().loaded())
      return;
    panel.set_top(top + scale_to_dpi(kPanelStartTop + step * kPanelSlideStep, dpi));
    ProcessEvents();
    SleepMs(kPanelSlidePauseMs);
  }
}

// The texts' font: the stock one at 96 DPI, as it always was; above, its
// face at a height scaled from the one it has at 96 DPI.
HFONT text_font_at(CaptureState &state, int dpi) {
  auto stock = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  state.scaled_font.reset();
  if (dpi == kLayoutDpi)
    return stock;
  LOGFONTW font{};
  if (!GetObjectW(stock, sizeof font, &font))
    return stock;
  // The stock font is made at the system DPI.
  WindowDc screen(nullptr);
  int system_dpi = GetDeviceCaps(screen.get(), LOGPIXELSY);
  if (system_dpi > 0)
    font.lfHeight = MulDiv(font.lfHeight, kLayoutDpi, system_dpi);
  font.lfHeight = scale_to_dpi(font.lfHeight ? font.lfHeight : -11, dpi);
  state.scaled_font.reset(CreateFontIndirectW(&font));
  return state.scaled_font ? state.scaled_font.get() : stock;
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
  state.screen = overlay_screen(display_monitors(), {ScreenWidth(), ScreenHeight()});
  reset_capture_state(state.model);
  freeze_screen(state.screen.width, state.screen.height);
  overlay.set_pointer(default_pointer());
  // The panel and the size label are drawn for the monitor the user is on.
  MonitorArea monitor = monitor_under_mouse();
  state.dpi = monitor.dpi > 0 ? monitor.dpi : WindowDpi(capture_overlay());
  state.text_font = text_font_at(state, state.dpi);
  state.overlay_prev_proc = replace_procedure(overlay_hwnd(), overlay_window_proc);
  prepare_panel();
  overlay.set_visible(true);
  slide_panel_in(monitor);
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
  state.text_font = nullptr;
  state.scaled_font.reset();
}

ControlForm panel_form() {
  ControlForm panel;
  panel.name = kPanelName;
  panel.kind = ControlKind::PictureBox;
  panel.left = kPanelMargin;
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
  form.placement = WindowPlacement::VirtualScreen;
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
  state.copy_failed = false;
  WindowLoad(capture_overlay(), true);
  return state.copy_failed ? 0 : state.model.copied;
}

bool capture_copy_failed() {
  return capture_state().copy_failed;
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
  state.copy_failed = false;
  state.dpi = kLayoutDpi;
}

void free_capture_state() {
  if (capture_overlay().loaded())
    DestroyWindow(overlay_hwnd());
  release_overlay_resources();
}
