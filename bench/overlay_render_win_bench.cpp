// What one mouse move costs while a selection is dragged out in the capture
// overlay, under Wine at the virtual screen's size: the model's reaction
// carried out in full (the screen-sized composition and blit, the panel with
// its colour readout), and its two drawings alone. The readout reads a screen
// pixel, which waits for the display to have drawn what went before, so each
// move's figure includes the display's own work.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "capture/capture_region.h"
#include "capture/capture_state_win.h"

namespace {

constexpr int kMoves = 200;

double milliseconds_now() {
  LARGE_INTEGER frequency, counter;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&counter);
  return 1000.0 * double(counter.QuadPart) / double(frequency.QuadPart);
}

struct Figures {
  double median = 0, p90 = 0, worst = 0;
};

Figures measure(const std::function<void(int)> &step) {
  for (int i = 0; i < 10; ++i)
    step(i); // warm-up
  std::vector<double> times;
  for (int i = 0; i < kMoves; ++i) {
    double start = milliseconds_now();
    step(i);
    times.push_back(milliseconds_now() - start);
  }
  std::sort(times.begin(), times.end());
  return {times[times.size() / 2], times[times.size() * 9 / 10], times.back()};
}

void print(const char *what, const Figures &figures) {
  std::printf("  %-34s median %7.2f ms   90%% %7.2f ms   worst %7.2f ms\n", what, figures.median,
              figures.p90, figures.worst);
}

} // namespace

int main() {
  OleInit ole;
  init_capture_state();
  Window &overlay = capture_overlay();
  if (!WindowLoad(overlay)) {
    std::printf("overlay_render: the overlay did not load\n");
    return 0;
  }
  ProcessEvents();
  int width = ScreenWidth(), height = ScreenHeight();
  SelectionModel &model = capture_state().model;
  carry_out(handle_left_press(model, 100, 100));
  std::printf("overlay_render: %d x %d screen, %d moves while drawing a selection\n", width, height,
              kMoves);
  // The pointer walks a diagonal, as a drag does; it stays off the panel.
  auto at = [&](int i) {
    return POINT{300 + (i * 7) % (width - 400), 300 + (i * 5) % (height - 400)};
  };
  print("mouse move (reaction carried out)", measure([&](int i) {
          POINT p = at(i);
          SetCursorPos(p.x, p.y);
          carry_out(handle_pointer_move(model, p.x, p.y));
        }));
  print("render_overlay alone", measure([&](int) { render_overlay(); }));
  print("render_panel alone", measure([&](int) { render_panel(); }));
  carry_out(handle_left_release(model, at(kMoves - 1).x, at(kMoves - 1).y));
  WindowDestroy(overlay);
  ProcessEvents();
  return 0;
}
