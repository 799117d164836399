// The overlay over every monitor, with real layouts: a second monitor left
// of the primary one, one above it, monitors of different sizes and DPIs.
#include "capture/virtual_screen.h"

#include <gtest/gtest.h>

#include "capture/overlay_geometry.h"

namespace {

struct Layout {
  const char *name;
  std::vector<MonitorArea> monitors; // screen coordinates, primary first
  Point origin;
  int width, height;
};

const Layout kLayouts[] = {
    {"one monitor", {{{0, 0, 1920, 1080}, 96}}, {0, 0}, 1920, 1080},
    {"left of the primary",
     {{{0, 0, 1920, 1080}, 96}, {{-1280, 0, 0, 1024}, 96}},
     {-1280, 0},
     3200,
     1080},
    {"above the primary, a high-DPI laptop below",
     {{{0, 0, 2560, 1600}, 192}, {{-320, -1440, 3120, 0}, 120}},
     {-320, -1440},
     3440,
     3040},
    {"right of the primary, taller and offset",
     {{{0, 0, 1920, 1080}, 144}, {{1920, -200, 3000, 1720}, 96}},
     {0, -200},
     3000,
     1920},
};

TEST(VirtualScreen, CoversEveryMonitorAndMovesThemIntoItsCoordinates) {
  for (const Layout &layout : kLayouts) {
    SCOPED_TRACE(layout.name);
    OverlayScreen screen = overlay_screen(layout.monitors, {640, 480});
    EXPECT_EQ(screen.origin, layout.origin);
    EXPECT_EQ(screen.width, layout.width);
    EXPECT_EQ(screen.height, layout.height);
    ASSERT_EQ(screen.monitors.size(), layout.monitors.size());
    for (std::size_t i = 0; i < layout.monitors.size(); ++i) {
      const Rect &was = layout.monitors[i].bounds;
      const Rect &now = screen.monitors[i].bounds;
      // Every monitor lies wholly inside the overlay, at its own DPI.
      EXPECT_GE(now.left, 0);
      EXPECT_GE(now.top, 0);
      EXPECT_LE(now.right, screen.width);
      EXPECT_LE(now.bottom, screen.height);
      EXPECT_EQ(to_screen(screen, {now.left, now.top}), (Point{was.left, was.top}));
      EXPECT_EQ(to_overlay(screen, {was.right, was.bottom}), (Point{now.right, now.bottom}));
      EXPECT_EQ(screen.monitors[i].dpi, layout.monitors[i].dpi);
    }
  }
}

TEST(VirtualScreen, WithoutMonitorsThePrimarySizeStandsIn) {
  OverlayScreen screen = overlay_screen({}, {1024, 768});
  EXPECT_EQ(screen.origin, (Point{0, 0}));
  EXPECT_EQ(screen.width, 1024);
  ASSERT_EQ(screen.monitors.size(), 1u);
  EXPECT_EQ(screen.monitors[0].bounds, (Rect{0, 0, 1024, 768}));
}

TEST(VirtualScreen, TheMonitorUnderThePointerHoldsThePanel) {
  // Primary 1920x1080 at 0,0; a 1280x1024 monitor left of it at 144 DPI.
  OverlayScreen screen =
      overlay_screen({{{0, 0, 1920, 1080}, 96}, {{-1280, 0, 0, 1024}, 144}}, {1920, 1080});
  struct Case {
    const char *what;
    Point on_screen;
    Rect monitor; // overlay coordinates
    Point panel;
  } cases[] = {
      {"on the primary", {100, 100}, {1280, 0, 3200, 1080}, {1290, 10}},
      {"on the left monitor, at negative x", {-5, 500}, {0, 0, 1280, 1024}, {15, 15}},
      {"the left monitor's first column", {-1280, 0}, {0, 0, 1280, 1024}, {15, 15}},
      {"the primary's first column", {0, 0}, {1280, 0, 3200, 1080}, {1290, 10}},
      // Below the shorter monitor lies no screen: the nearest one is taken.
      {"in the gap below the left monitor", {-100, 1050}, {0, 0, 1280, 1024}, {15, 15}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    MonitorArea monitor = monitor_at(screen, to_overlay(screen, c.on_screen));
    EXPECT_EQ(monitor.bounds, c.monitor);
    EXPECT_EQ(panel_home(monitor), c.panel);
  }
}

TEST(VirtualScreen, LabelAndPanelKeepToTheMonitorUnderThePointer) {
  // Overlay coordinates of the layout above: left monitor 0..1280, primary
  // 1280..3200.
  const Rect left_monitor{0, 0, 1280, 1024};
  const Rect primary{1280, 0, 3200, 1080};
  struct Case {
    const char *what;
    Rect monitor;
    Point mouse;
    Point label_origin;
    int panel_left; // a 172-pixel panel dodging the pointer
  } cases[] = {
      // Near the left monitor's right edge (the boundary): the label turns
      // left of the pointer rather than spilling onto the primary.
      {"left monitor, by the boundary", left_monitor, {1250, 40}, {1186, 48}, 8},
      {"primary, by its left edge", primary, {1290, 40}, {1298, 48}, 3200 - 172 - 8},
      {"primary, right half", primary, {3000, 500}, {3008, 500 - 72 - 8}, 1280 + 8},
      {"left monitor, left half", left_monitor, {100, 500}, {108, 420}, 1280 - 172 - 8},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    SizeLabel label = size_label(Rect{0, 0, 9, 9}, c.mouse, c.monitor, kLayoutDpi);
    EXPECT_EQ(label.origin, c.label_origin);
    EXPECT_EQ(dodge_panel_left(c.monitor, c.mouse.x, 172, kLayoutDpi), c.panel_left);
  }
}

TEST(VirtualScreen, AMonitorAboveMovesTheLabelsTopEdge) {
  // A monitor whose top is at overlay y 1440: 84 pixels under that top are
  // needed before the label goes above the pointer.
  const Rect lower{0, 1440, 2560, 3040};
  EXPECT_EQ(size_label(Rect{}, {500, 1500}, lower, kLayoutDpi).origin.y, 1508);
  EXPECT_EQ(size_label(Rect{}, {500, 1524}, lower, kLayoutDpi).origin.y, 1524 - 72 - 8);
}

} // namespace
