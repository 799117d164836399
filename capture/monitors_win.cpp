// The monitors the overlay covers, as the platform lists them, each with its
// own DPI; and the pointer in the overlay's coordinates.
#include "capture/capture_state_win.h"

namespace {

using DpiForMonitorFunction = HRESULT(WINAPI *)(HMONITOR, int, UINT *, UINT *);

// GetDpiForMonitor lives in shcore.dll, which systems before Windows 8.1
// lack; the screen's DPI stands in there.
int dpi_of(HMONITOR monitor) {
  static const auto dpi_for_monitor = [] {
    HMODULE shcore = LoadLibraryW(L"shcore.dll");
    return shcore ? reinterpret_cast<DpiForMonitorFunction>(
                        reinterpret_cast<void *>(GetProcAddress(shcore, "GetDpiForMonitor")))
                  : nullptr;
  }();
  UINT x = 0, y = 0;
  constexpr int kEffectiveDpi = 0; // MDT_EFFECTIVE_DPI
  if (dpi_for_monitor && SUCCEEDED(dpi_for_monitor(monitor, kEffectiveDpi, &x, &y)) && x > 0)
    return int(x);
  WindowDc screen(nullptr);
  int dpi = GetDeviceCaps(screen.get(), LOGPIXELSX);
  return dpi > 0 ? dpi : kLayoutDpi;
}

BOOL CALLBACK add_monitor(HMONITOR monitor, HDC, LPRECT bounds, LPARAM list) {
  auto &monitors = *reinterpret_cast<std::vector<MonitorArea> *>(list);
  monitors.push_back(
      {Rect{bounds->left, bounds->top, bounds->right, bounds->bottom}, dpi_of(monitor)});
  return TRUE;
}

} // namespace

std::vector<MonitorArea> display_monitors() {
  std::vector<MonitorArea> monitors;
  EnumDisplayMonitors(nullptr, nullptr, add_monitor, reinterpret_cast<LPARAM>(&monitors));
  return monitors;
}

Point overlay_mouse() {
  return to_overlay(capture_state().screen, {MouseX(), MouseY()});
}

MonitorArea monitor_under_mouse() {
  return monitor_at(capture_state().screen, overlay_mouse());
}
