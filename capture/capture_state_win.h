// The capture overlay's one state record and the pieces its Windows files
// share. Included by the capture module's _win.cpp files only.
#pragma once

#include <windows.h>

#include <optional>
#include <vector>

#include "capture/overlay_geometry.h"
#include "capture/selection.h"
#include "capture/virtual_screen.h"
#include "runtime/handles/win_handles.h"
#include "runtime/window/window.h"

// Everything one run of the overlay uses, kept for the program's whole run
// (zero at start): the selection model, which decides, and the drawing
// resources of the overlay that is open now, which show its decisions.
struct CaptureState {
  CURSORINFO cursor_info{};
  ICONINFO cursor_icon_info{}; // its two bitmaps are deleted at once; only the hot spot is kept
  bool draw_cursor = false;
  COLORREF frame_colour = 0;
  COLORREF label_frame_colour = 0;
  COLORREF label_text_colour = 0;
  SelectionModel model;     // the selection and its phase
  bool copy_failed = false; // the chosen region never reached the clipboard
  OverlayScreen screen;     // every monitor, as the overlay's coordinates see them

  // The frozen screen image.
  MemoryDc snapshot_dc;
  GdiBitmap snapshot_bitmap;
  std::optional<SelectionGuard> snapshot_selected; // puts snapshot_dc's first bitmap back
  HFONT text_font = nullptr;                       // the stock font, or scaled_font
  GdiFont scaled_font;  // the stock font's face at the overlay's DPI, above 96
  int dpi = kLayoutDpi; // the overlay's: the panel and the size label scale by it
  // The hint panel's background picture.
  MemoryDc panel_dc;
  GdiBitmap panel_bitmap;
  std::optional<SelectionGuard> panel_selected;
  WNDPROC panel_prev_proc = nullptr;
  WNDPROC overlay_prev_proc = nullptr;
  // The screen-sized buffer every rendering composes in, made once a run:
  // the frozen image, with the last rendering's drawing in drawn_areas.
  MemoryDc render_dc;
  GdiBitmap render_bitmap;
  std::optional<SelectionGuard> render_selected;
  std::vector<RECT> drawn_areas;
};

CaptureState &capture_state();
// The pointer in the overlay's coordinates, and the monitor it is on.
Point overlay_mouse();
// The monitors in screen coordinates (monitors_win.cpp).
std::vector<MonitorArea> display_monitors();
MonitorArea monitor_under_mouse();
// The overlay window, made from its form on first use.
Window &capture_overlay();
Widget capture_panel();

// The built-in pointer the overlay shows over no zone of the selection.
const Bytes &overlay_default_pointer();
// The built-in BMP file of the hint panel's background.
const Bytes &overlay_panel_picture();
GdiBitmap panel_bitmap_from_bmp(const Bytes &picture);

// Input (overlay_input_win.cpp): the events bound to the model's reactions,
// and the reactions' effects carried out.
void bind_overlay_input(FormEvents &events);
void carry_out(const Reaction &reaction);

// Drawing (overlay_drawing_win.cpp).
void render_overlay();
void render_panel();
void dodge_panel();
LRESULT CALLBACK overlay_window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT CALLBACK panel_window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

// Output (capture_output_win.cpp).
// False when the clipboard could not be had or would not take the bitmap.
bool put_selection_on_clipboard(const Rect &inclusive);
Bytes bitmap_to_bmp_bytes(HBITMAP bitmap);
