// Message boxes, owned by a loaded window.
#include "runtime/window/window_state_win.h"

void MessageBoxShow(Widget owner, const Text &text, const Text &caption) {
  HWND window = GetAncestor(widget_hwnd(owner), GA_ROOT);
  MessageBoxW(window, to_wide(text).c_str(), to_wide(caption).c_str(),
              MB_OK | MB_ICONERROR | MB_APPLMODAL);
}
