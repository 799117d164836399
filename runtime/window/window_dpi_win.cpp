// Laying a window out at its DPI. Forms give positions, sizes and the font in
// pixels at 96 DPI; the program declares itself per-monitor DPI aware, so the
// platform stretches nothing and each window scales its own layout: when it
// is created, and again when it moves to a monitor of another DPI.
//
// The DPI functions arrived in later versions of Windows than the program
// runs on; where they are missing, the system DPI serves.
#include <algorithm>
#include <optional>

#include "runtime/window/window_state_win.h"

namespace {

template <class Function> Function user32_function(const char *name) {
  HMODULE user32 = GetModuleHandleW(L"user32.dll");
  return user32 ? reinterpret_cast<Function>(
                      reinterpret_cast<void (*)()>(GetProcAddress(user32, name)))
                : nullptr;
}

using DpiForWindowFunction = UINT(WINAPI *)(HWND);
using AdjustForDpiFunction = BOOL(WINAPI *)(RECT *, DWORD, BOOL, DWORD, UINT);
using ParametersForDpiFunction = BOOL(WINAPI *)(UINT, UINT, void *, UINT, UINT);

int system_dpi() {
  WindowDc screen(nullptr);
  int dpi = screen ? GetDeviceCaps(screen.get(), LOGPIXELSY) : 0;
  return dpi > 0 ? dpi : kLayoutDpi;
}

// The frame around a client area of a window of this style at `dpi`.
RECT frame_at(DWORD style, DWORD ex_style, int dpi) {
  static const auto adjust_for_dpi =
      user32_function<AdjustForDpiFunction>("AdjustWindowRectExForDpi");
  RECT frame{};
  if (!adjust_for_dpi || !adjust_for_dpi(&frame, style, FALSE, ex_style, UINT(dpi)))
    AdjustWindowRectEx(&frame, style, FALSE, ex_style);
  return frame;
}

// The form gives the outer size at 96 DPI. Its client area is what scales;
// the frame is the platform's at the new DPI.
SIZE client_size_at(const WindowForm &form, HWND hwnd, int dpi) {
  int width = form.width, height = form.height;
  if (form.border != WindowBorder::None) {
    RECT frame = frame_at(DWORD(GetWindowLongPtrW(hwnd, GWL_STYLE)),
                          DWORD(GetWindowLongPtrW(hwnd, GWL_EXSTYLE)), kLayoutDpi);
    width -= frame.right - frame.left;
    height -= frame.bottom - frame.top;
  }
  return {scale_to_dpi(std::max(width, 0), dpi), scale_to_dpi(std::max(height, 0), dpi)};
}

// The message font at 96 DPI: the system's font for dialogs and controls,
// which carries Chinese as well as Latin text.
LOGFONTW layout_font() {
  static const auto parameters_for_dpi =
      user32_function<ParametersForDpiFunction>("SystemParametersInfoForDpi");
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  if (parameters_for_dpi &&
      parameters_for_dpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, kLayoutDpi))
    return metrics.lfMessageFont;
  LOGFONTW font{};
  if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0))
    font = metrics.lfMessageFont;
  else
    GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof font, &font);
  // Given at the system DPI: back to 96.
  font.lfHeight = MulDiv(font.lfHeight, kLayoutDpi, system_dpi());
  return font;
}

GdiFont font_at(int dpi) {
  LOGFONTW font = layout_font();
  // A height left to the font mapper would not scale: 9 points at 96 DPI.
  if (font.lfHeight == 0)
    font.lfHeight = -12;
  font.lfHeight = scale_to_dpi(font.lfHeight, dpi);
  return GdiFont(CreateFontIndirectW(&font));
}

void place_controls(Window &window, int dpi, HFONT font) {
  const auto &forms = window.form().controls;
  auto &controls = window.state().controls;
  for (std::size_t i = 0; i < forms.size() && i < controls.size(); ++i) {
    HWND hwnd = controls[i].hwnd;
    if (!hwnd)
      continue;
    PixelRun across = scale_run_to_dpi(forms[i].left, forms[i].width, dpi);
    PixelRun down = scale_run_to_dpi(forms[i].top, forms[i].height, dpi);
    SetWindowPos(hwnd, nullptr, across.start, down.start, across.length, down.length,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  }
}

// Sizes the window so that its client area is exactly the scaled one,
// whatever frame the platform draws, with its top-left corner at `at`, or
// centred on the screen.
void place_window(Window &window, int dpi, std::optional<POINT> at) {
  const WindowForm &form = window.form();
  HWND hwnd = window.state().hwnd;
  SIZE client = client_size_at(form, hwnd, dpi);
  RECT outer{0, 0, client.cx, client.cy};
  if (form.border != WindowBorder::None) {
    RECT frame = frame_at(DWORD(GetWindowLongPtrW(hwnd, GWL_STYLE)),
                          DWORD(GetWindowLongPtrW(hwnd, GWL_EXSTYLE)), dpi);
    outer = {frame.left, frame.top, client.cx + frame.right, client.cy + frame.bottom};
  }
  int width = outer.right - outer.left, height = outer.bottom - outer.top;
  window.state().layout_size = {width, height};
  if (!at)
    at = POINT{(GetSystemMetrics(SM_CXSCREEN) - width) / 2,
               (GetSystemMetrics(SM_CYSCREEN) - height) / 2};
  UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
  SetWindowPos(hwnd, nullptr, at->x, at->y, width, height, flags);
  RECT actual{};
  GetClientRect(hwnd, &actual);
  int more_x = client.cx - actual.right, more_y = client.cy - actual.bottom;
  if (more_x || more_y) {
    window.state().layout_size = {width + more_x, height + more_y};
    SetWindowPos(hwnd, nullptr, 0, 0, width + more_x, height + more_y, flags | SWP_NOMOVE);
  }
}

void cover_work_area(HWND hwnd) {
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  if (!GetMonitorInfoW(MonitorFromWindow(hwnd, MONITOR_DEFAULTTOPRIMARY), &monitor))
    return;
  const RECT &work = monitor.rcWork;
  SetWindowPos(hwnd, nullptr, work.left, work.top, work.right - work.left, work.bottom - work.top,
               SWP_NOZORDER | SWP_NOACTIVATE);
}

} // namespace

void cover_virtual_screen(HWND hwnd) {
  SetWindowPos(hwnd, nullptr, GetSystemMetrics(SM_XVIRTUALSCREEN),
               GetSystemMetrics(SM_YVIRTUALSCREEN), GetSystemMetrics(SM_CXVIRTUALSCREEN),
               GetSystemMetrics(SM_CYVIRTUALSCREEN), SWP_NOZORDER | SWP_NOACTIVATE);
}

int platform_window_dpi(HWND hwnd) {
  static const auto dpi_for_window = user32_function<DpiForWindowFunction>("GetDpiForWindow");
  int dpi = dpi_for_window ? int(dpi_for_window(hwnd)) : 0;
  return dpi > 0 ? dpi : system_dpi();
}

void lay_out_at_dpi(Window &window, int dpi, const RECT *suggested) {
  WindowState &state = window.state();
  const WindowForm &form = window.form();
  GdiFont font = font_at(dpi);
  place_controls(window, dpi,
                 font ? font.get() : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)));
  // The controls no longer use the old font: it can go.
  state.font = std::move(font);
  state.dpi = dpi;
  if (form.placement == WindowPlacement::Maximized && IsWindowVisible(state.hwnd)) {
    cover_work_area(state.hwnd);
    return;
  }
  if (form.placement == WindowPlacement::VirtualScreen) {
    cover_virtual_screen(state.hwnd);
    return;
  }
  // Moved to another monitor: where the platform suggests. Created: where
  // the form says, a centred window in the middle of the screen.
  std::optional<POINT> at;
  if (suggested)
    at = POINT{suggested->left, suggested->top};
  else if (form.placement != WindowPlacement::Centred)
    at = POINT{scale_to_dpi(form.left, dpi), scale_to_dpi(form.top, dpi)};
  place_window(window, dpi, at);
}

int WindowDpi(Window &window) {
  widget_hwnd(window.self()); // fatal when it is not loaded
  return window.state().dpi;
}

void allow_layout_size(const WindowState &state, MINMAXINFO &limits) {
  // At a high DPI the layout may be larger than the screen; the platform
  // would otherwise cut the window down to the screen's size.
  limits.ptMaxTrackSize.x = std::max<LONG>(limits.ptMaxTrackSize.x, state.layout_size.cx);
  limits.ptMaxTrackSize.y = std::max<LONG>(limits.ptMaxTrackSize.y, state.layout_size.cy);
}
