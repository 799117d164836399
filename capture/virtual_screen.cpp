/*
 * Builds the overlay's coordinate space from monitor rectangles whose right and bottom are
 * exclusive. overlay_screen takes the bounding box of all monitors as the virtual screen and
 * shifts each monitor so that the box's top-left corner becomes (0, 0). to_overlay and to_screen
 * translate points by that origin. monitor_at picks the monitor holding, or nearest to, a point,
 * and panel_home places the panel a DPI-scaled margin inside that monitor.
 */
#include "capture/virtual_screen.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace {

// Squared distance from a point to a rectangle (zero inside).
std::int64_t distance_squared(const Rect &area, Point point) {
  std::int64_t dx = 0, dy = 0;
  // Right is exclusive, so the last column is right - 1; for bounds 0..1920, x = 1925 gives dx =
  // 6.
  if (point.x < area.left)
    dx = std::int64_t(area.left) - point.x;
  else if (point.x >= area.right)
    dx = std::int64_t(point.x) - (area.right - 1);
  if (point.y < area.top)
    dy = std::int64_t(area.top) - point.y;
  else if (point.y >= area.bottom)
    dy = std::int64_t(point.y) - (area.bottom - 1);
  return dx * dx + dy * dy;
}

} // namespace

OverlayScreen overlay_screen(const std::vector<MonitorArea> &monitors, ScreenSize fallback) {
  OverlayScreen screen;
  if (monitors.empty()) {
    screen.width = fallback.width;
    screen.height = fallback.height;
    screen.monitors.push_back({Rect{0, 0, fallback.width, fallback.height}, kLayoutDpi});
    return screen;
  }
  Rect all = monitors.front().bounds;
  for (const MonitorArea &monitor : monitors) {
    all.left = std::min(all.left, monitor.bounds.left);
    all.top = std::min(all.top, monitor.bounds.top);
    all.right = std::max(all.right, monitor.bounds.right);
    all.bottom = std::max(all.bottom, monitor.bounds.bottom);
  }
  // For {0,0,1920,1080} and {-1280,0,0,1024}, all is {-1280,0,1920,1080}: origin (-1280,0), width
  // 3200, and the second monitor becomes {0,0,1280,1024}.
  screen.origin = {all.left, all.top};
  screen.width = all.right - all.left;
  screen.height = all.bottom - all.top;
  for (MonitorArea monitor : monitors) {
    monitor.bounds = {monitor.bounds.left - all.left, monitor.bounds.top - all.top,
                      monitor.bounds.right - all.left, monitor.bounds.bottom - all.top};
    screen.monitors.push_back(monitor);
  }
  return screen;
}

Point to_overlay(const OverlayScreen &screen, Point on_screen) {
  return {on_screen.x - screen.origin.x, on_screen.y - screen.origin.y};
}

Point to_screen(const OverlayScreen &screen, Point in_overlay) {
  return {in_overlay.x + screen.origin.x, in_overlay.y + screen.origin.y};
}

MonitorArea monitor_at(const OverlayScreen &screen, Point point) {
  if (screen.monitors.empty())
    return {Rect{0, 0, screen.width, screen.height}, kLayoutDpi};
  const MonitorArea *nearest = &screen.monitors.front();
  std::int64_t best = std::numeric_limits<std::int64_t>::max();
  for (const MonitorArea &monitor : screen.monitors) {
    std::int64_t distance = distance_squared(monitor.bounds, point);
    // A point inside a monitor scores 0; the strict comparison keeps the earlier monitor on ties.
    if (distance < best) {
      best = distance;
      nearest = &monitor;
    }
  }
  return *nearest;
}

Point panel_home(const MonitorArea &monitor) {
  int margin = scale_to_dpi(kPanelMargin, monitor.dpi);
  return {monitor.bounds.left + margin, monitor.bounds.top + margin};
}
