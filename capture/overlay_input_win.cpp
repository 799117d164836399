// The overlay's input: each mouse and key event goes to the selection model,
// and the window side carries out the effects it answers with, in order.
#include "capture/capture_state_win.h"

namespace {

HWND overlay_hwnd() {
  return static_cast<HWND>(WindowHandle(capture_overlay().self()));
}

ScreenSize screen_size() {
  const OverlayScreen &screen = capture_state().screen;
  return {screen.width, screen.height};
}

void set_overlay_pointer(int pointer) {
  capture_overlay().self().set_pointer(pointer == kDefaultPointer ? overlay_default_pointer()
                                                                  : ToBytes(pointer));
}

// Frame, handles and label gone at once; the panel, a child window, keeps
// its picture.
void show_frozen_image() {
  CaptureState &state = capture_state();
  WindowDc overlay(overlay_hwnd());
  BitBlt(overlay.get(), 0, 0, state.screen.width, state.screen.height, state.snapshot_dc.get(), 0,
         0, SRCCOPY);
}

void dodge_if_over_panel() {
  POINT at{MouseX(), MouseY()};
  if (WindowFromPoint(at) == static_cast<HWND>(WindowHandle(capture_panel())))
    dodge_panel();
}

void carry_out_effect(const Effect &effect) {
  switch (effect.kind) {
  case EffectKind::CaptureMouse:
    SetCapture(overlay_hwnd());
    break;
  case EffectKind::ReleaseMouse:
    ReleaseCapture();
    break;
  case EffectKind::RenderOverlay:
    render_overlay();
    break;
  case EffectKind::RenderPanel:
    render_panel();
    break;
  case EffectKind::DodgeIfOverPanel:
    dodge_if_over_panel();
    break;
  case EffectKind::SetPointer:
    set_overlay_pointer(effect.pointer);
    break;
  case EffectKind::ShowFrozenImage:
    show_frozen_image();
    break;
  case EffectKind::CopyToClipboard:
    if (!put_selection_on_clipboard(effect.area))
      capture_state().copy_failed = true;
    break;
  case EffectKind::DestroyOverlay:
    WindowDestroy(capture_overlay());
    break;
  }
}

} // namespace

void carry_out(const Reaction &reaction) {
  for (const Effect &effect : reaction.effects) {
    // A reaction runs on a loaded overlay; nothing it does destroys the
    // window before it ends (WindowDestroy only posts the request).
    if (!capture_overlay().loaded())
      return;
    carry_out_effect(effect);
  }
}

void bind_overlay_input(FormEvents &events) {
  events.left_pressed = [](int x, int y, int) {
    carry_out(handle_left_press(capture_state().model, x, y));
  };
  events.mouse_moved = [](int x, int y, int) {
    carry_out(handle_pointer_move(capture_state().model, x, y));
  };
  events.left_released = [](int x, int y, int) {
    carry_out(handle_left_release(capture_state().model, x, y));
  };
  events.right_released = [](int, int, int) { carry_out(cancel_selection(capture_state().model)); };
  events.double_clicked = [](int x, int y, int) {
    carry_out(copy_selection(capture_state().model, x, y, screen_size()));
  };
  events.key_pressed = [](int key, int modifiers) {
    carry_out(
        handle_key_down(capture_state().model, key, modifiers, overlay_mouse(), screen_size()));
  };
}
