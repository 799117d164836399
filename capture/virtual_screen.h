// The screens the capture overlay covers. It spans the virtual screen, the
// bounding rectangle of every monitor, whose top-left corner is negative when
// a monitor sits left of or above the primary one; the overlay's own
// coordinates start at that corner. The hint panel and the size label keep
// to the monitor under the pointer, at that monitor's DPI.
#pragma once

#include <vector>

#include "capture/selection.h"
#include "runtime/window/window.h"

// One monitor: its rectangle (right and bottom exclusive) and its DPI.
struct MonitorArea {
  Rect bounds;
  int dpi = kLayoutDpi;
  bool operator==(const MonitorArea &) const = default;
};

struct OverlayScreen {
  Point origin; // the virtual screen's top-left corner, in screen coordinates
  int width = 0;
  int height = 0;
  std::vector<MonitorArea> monitors; // in the overlay's coordinates
};

// The overlay's view of monitors given in screen coordinates: the bounding
// rectangle of them all, and each monitor moved into it. Without monitors,
// `fallback` (the primary screen's size) is the one monitor.
OverlayScreen overlay_screen(const std::vector<MonitorArea> &monitors, ScreenSize fallback);

// A point of the screen in the overlay's coordinates, and back.
Point to_overlay(const OverlayScreen &screen, Point on_screen);
Point to_screen(const OverlayScreen &screen, Point in_overlay);

// The monitor under `point` (overlay coordinates); in a gap between
// monitors of different sizes, the nearest one.
MonitorArea monitor_at(const OverlayScreen &screen, Point point);

// Where the hint panel rests at the top-left of `monitor`: kPanelMargin
// (at 96 DPI) in from its left and top edges.
inline constexpr int kPanelMargin = 10;
Point panel_home(const MonitorArea &monitor);
